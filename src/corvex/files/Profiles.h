#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include <tinyxml2.h>

#include "corvex/foundation/Result.h"
#include "corvex/foundation/Singleton.h"
#include "platform/win32/File.h"

namespace file {

class UserDataFileContainerWin32;

// Set when "profiles.xml" could not be read; the main menu tells the player once and clears it.
extern bool gProfilesCorrupt;
// Set by the first save of a run that could not write "profiles.xml" (or by a load that found
// it closed to us); the game tells the player once and clears it.
extern bool gProfilesNotSaved;

inline constexpr char16_t kProfilesFileName[] = u"profiles.xml";
inline constexpr char16_t kDefaultProfileName[] = u"Player01234567890123456789";

// All player profiles in one XML document in the per-user folder: a root "Profiles" naming
// the current profile, one "Profile" element per player. The content of a "Profile"
// element belongs to the game.
//
// Saving never writes the file in place: the document goes to a new temporary file of a
// fresh name ("profiles.xml.tmp" and a random suffix) in the same folder, reaches the disk,
// and is renamed over "profiles.xml". A file that could not be read is moved aside to
// "profiles.xml.bad" (earlier copies kept as ".bad.1" ... ".bad.4") before anything can
// overwrite it. A "profiles.xml" that is a link is read through and replaced by the saved
// file: nothing outside the per-user folder is ever written.
class ProfileStore {
 public:
  explicit ProfileStore(UserDataFileContainerWin32* folder) : mFolder(folder) {}
  ProfileStore(const ProfileStore&) = delete;
  ProfileStore& operator=(const ProfileStore&) = delete;
  virtual ~ProfileStore();

  void Load();
  // Makes the first profile of that name current, creating it when there is none.
  void Select(const std::u16string& name);
  void RenameCurrentProfile(const std::u16string& name);
  // After deleting the current profile the first remaining one becomes current, or a new
  // default profile when none remains.
  void DeleteProfile(const std::u16string& name);
  std::u16string GetCurrentProfileName() const;
  std::vector<std::u16string> GetProfileNames() const;

  // tinyxml2's result code: 0 on success; XML_ERROR_FILE_COULD_NOT_BE_OPENED when the file
  // could not be written (the previous file is then untouched), XML_ERROR_EMPTY_DOCUMENT
  // when nothing is loaded. The first failure of a run is logged with its reason and sets
  // gProfilesNotSaved. A run whose display went is ended through the loss before anything
  // is written: its teardown's save is the one that follows.
  int Save();

  // Saves asked for while one of these lives become one save when the last of them ends:
  // for one step of the game that makes many small changes at once, each of which would
  // write the whole file again.
  class HeldSaves {
   public:
    explicit HeldSaves(ProfileStore& store);
    ~HeldSaves();
    HeldSaves(const HeldSaves&) = delete;
    HeldSaves& operator=(const HeldSaves&) = delete;

   private:
    ProfileStore& mStore;
  };

  // How many times this store has written the file.
  uint64_t FilesWritten() const { return mFilesWritten; }

  // The steps of a save, for tests that make one of them fail as the system would.
  enum class SaveStep { kOpen, kWrite, kSync, kRename };
  void FailNextSaveAt(SaveStep step);

  // The save made when the process ends: only with a document, never in a second instance.
  void SaveAtExit();

  // Sets up the document from file bytes; false when they are not a usable profiles file
  // (the store then holds a fresh document with the default profile).
  bool LoadFromMemory(const char* data, size_t size);

  tinyxml2::XMLDocument* GetDocument() { return mDocument; }
  tinyxml2::XMLElement* GetRoot() { return mRoot; }
  tinyxml2::XMLElement* GetCurrentProfile() { return mCurrent; }
  bool IsLoaded() const { return mDocument != nullptr; }

 private:
  void StartFresh();
  std::u16string PathOf(const std::u16string& name) const;
  void KeepAside(const std::u16string& path);
  int SaveNow();
  int WriteAndReplace(std::u16string* reason);
  void ReportSaveFailure(const std::u16string& reason);
  void SweepTemporaries(const std::u16string& keep);
  bool Faulted(SaveStep step);

  UserDataFileContainerWin32* mFolder;  // not owned
  tinyxml2::XMLDocument* mDocument = nullptr;
  tinyxml2::XMLElement* mRoot = nullptr;
  tinyxml2::XMLElement* mCurrent = nullptr;
  bool mSaveBlocked = false;  // an unreadable file could not be moved aside, or is closed to us
  std::u16string mBlockReason;
  bool mSaveFailureReported = false;
  bool mSwept = false;
  int mFaultStep = -1;
  int mHolds = 0;          // HeldSaves alive
  bool mSaveHeld = false;  // a save was asked for while held
  // The bytes of the last file written and its identity right after: a save of the same
  // bytes over that very file changes nothing and is not written again.
  std::string mWritten;
  win32::FileIdentity mWrittenIdentity;
  bool mWrittenKnown = false;
  uint64_t mFilesWritten = 0;
};

// The store of the running game, over the per-user folder.
class Profiles : public base::Singletone<Profiles>, public ProfileStore {
 public:
  Profiles();
  ~Profiles() override;
  // The per-user folder outlives the store, so the final save still finds its root.
  std::vector<base::SingletoneBase*> GetDependencies() override;
};

}  // namespace file
