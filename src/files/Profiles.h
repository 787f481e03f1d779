#pragma once
#include <string>
#include <vector>

#include <tinyxml2.h>

#include "foundation/Result.h"
#include "foundation/Singleton.h"

namespace file {

class UserDataFileContainerWin32;

// Set when "profiles.xml" could not be read; the main menu tells the player once and clears it.
extern bool gProfilesCorrupt;

inline constexpr char16_t kProfilesFileName[] = u"profiles.xml";
inline constexpr char16_t kDefaultProfileName[] = u"Player01234567890123456789";

// All player profiles in one XML document in the per-user folder: a root "Profiles" naming
// the current profile, one "Profile" element per player. The content of a "Profile"
// element belongs to the game.
//
// Saving never writes the file in place: the document goes to "profiles.xml.tmp" in the
// same folder and is renamed over "profiles.xml". A file that could not be read is moved
// aside to "profiles.xml.bad" before anything can overwrite it.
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
  // when nothing is loaded.
  int Save();
  // The two halves of Save: the printed document into the temporary file, then the rename.
  int WriteTemporary();
  int CommitTemporary();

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

  UserDataFileContainerWin32* mFolder;  // not owned
  tinyxml2::XMLDocument* mDocument = nullptr;
  tinyxml2::XMLElement* mRoot = nullptr;
  tinyxml2::XMLElement* mCurrent = nullptr;
  bool mSaveBlocked = false;  // an unreadable file could not be moved aside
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
