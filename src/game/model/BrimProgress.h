#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "corvex/files/ProgressVolumes.h"

class ModelHost;
namespace file {
class ProfileStore;
}

// A level result as it travels between the level, the result window and the profile.
struct LevelRecord {
  int32_t kills = 0;
  int32_t combo = 0;
  int32_t healthBonus = 0;
  int32_t stars = 0;
  int32_t gems = 0;
  int32_t high = 0;
  int32_t mode = 0;
  // kills + healthBonus; the combo bonus is not part of the score.
  int32_t total() const;
};

// The game's typed view of the current player's profile element. Every reader creates the
// element it misses (in memory); every writer saves at once through the profiles store,
// which writes a temporary file and renames it. The first profile of the document is the
// hidden default one and is never listed.
//
// It is also the engine's progress-volumes seam: it registers itself while it exists.
class BrimProgress : public file::ProfileVolumes {
 public:
  // Over the given store, the game's profiles store when none is given (loaded first when
  // it is not). Does not save.
  explicit BrimProgress(file::ProfileStore* store = nullptr);
  ~BrimProgress() override;
  BrimProgress(const BrimProgress&) = delete;
  BrimProgress& operator=(const BrimProgress&) = delete;

  // The volumes, read from the profile once and kept until they are set or another
  // profile is taken (sounds ask for them many times a frame).
  float getMusicVolume() override;
  float getSoundVolume() override;
  CXResultEnum setMusicVolume(float volume) override;
  CXResultEnum setSoundVolume(float volume) override;

  // Settings and balances.
  int32_t getGems();
  void setGems(int32_t n);
  void addGems(int32_t n);
  // The mode the player chose last, as the profile keeps it (the map plays its own,
  // MapSelection, which hardcore leaves aside).
  int32_t getMode();
  void setMode(int32_t mode);
  bool isFullscreen();
  void setFullscreen(bool fullscreen);
  int32_t getLastEpisode();
  int32_t getProfileInt(const std::string& attribute);

  // Tutorial.
  bool isTutorialEnabled();
  void setTutorialEnabled(bool enabled);
  int32_t getTutorialStepState(int32_t id);
  void setTutorialStepState(int32_t id, int32_t state);
  int32_t getTutorialParam(const std::u16string& name);
  void setTutorialParam(const std::u16string& name, int32_t value);

  // Level records, keyed by level, episode and mode.
  tinyxml2::XMLElement* findLevelNode(int32_t episode, int32_t level, int32_t mode);
  LevelRecord getLevelResult(int32_t episode, int32_t level, int32_t mode);
  // The records of levels 0 .. count - 1 of an episode in a mode, read in one walk of the
  // records: each is the one getLevelResult gives, the missing ones created as it does.
  std::vector<LevelRecord> getLevelResults(int32_t episode, int32_t mode, int32_t count);
  void saveLevelResult(int32_t episode, int32_t level, int32_t mode, const LevelRecord& result);
  // All episodes with -1; every mode counts.
  int32_t totalStars(int32_t episode);
  // The first level without stars; the last level when all have stars.
  int32_t highestPlayableLevel(int32_t episode, int32_t mode);
  bool isLevelUnlocked(int32_t episode, int32_t level, int32_t mode);
  // The last unlocked episode and its highest starred level in the map's mode.
  void findLastPlayed(int32_t& episode, int32_t& level);
  int32_t getEpisodeVisited(int32_t episode, int32_t mode);
  void setEpisodeVisited(int32_t episode, int32_t mode, int32_t value);
  bool getEventFlag(int32_t n);
  void setEventFlag(int32_t n);

  // Bought build spots: shared by easy, normal and hard; hardcore keeps its own.
  void addOwnedSpot(const std::u16string& name, int32_t episode, int32_t level);
  bool isSpotOwned(const std::u16string& name, int32_t episode, int32_t level);
  // Negative when not bought (always in hardcore); answered from a cache.
  int32_t getUpgradeLevel(int32_t id);
  // The level as bought, whatever the mode: what the shop shows and raises.
  int32_t getStoredUpgradeLevel(int32_t id);
  // A level read from the profile, kept to what the catalogue's steps allow.
  int32_t clampedUpgradeLevel(int32_t id, int32_t level);
  void setUpgradeLevel(int32_t id, int32_t level);

  // Profiles as the game sees them.
  void selectProfile(const std::u16string& name);
  void createProfile(const std::u16string& name);
  void renameProfile(const std::u16string& name);
  void deleteProfile();
  // Wipes the current profile's progress in place: its place in the document, its name and
  // the music, sound and full-screen settings stay; saved at once.
  void resetProfile();
  void save();
  void refreshProfileNames();
  void ensureSections();

  // The level map that holds the store; none until it takes it.
  ModelHost* host() const { return mHost; }
  void setHost(ModelHost* host) { mHost = host; }

  tinyxml2::XMLElement* profileElement() const { return mProfile; }
  file::ProfileStore* store() const { return mStore; }

  std::map<int32_t, int32_t> upgradeLevelCache;
  std::vector<std::u16string> profileNames;  // every profile but the hidden first one
  std::u16string currentProfileName;         // empty while only the default profile exists

 private:
  // One volume as last read, and the profile element it was read from.
  struct VolumeCache {
    const tinyxml2::XMLElement* profile = nullptr;
    bool valid = false;
    float value = 0.0f;
  };
  float cachedVolume(VolumeCache& cache, const char* element);
  ModelHost* mHost = nullptr;
  VolumeCache mMusicVolume;
  VolumeCache mSoundVolume;

  void setProfileElement(tinyxml2::XMLElement* profile);
  tinyxml2::XMLElement* child(const char* name);  // created when missing
  tinyxml2::XMLElement* tutorialNode(bool withAvail);
  tinyxml2::XMLElement* stepNode(int32_t id);
  tinyxml2::XMLElement* paramNode(const std::u16string& name);
  void addGemsUnsaved(int32_t n);
  // The tutorial takes its enabled flag and step states from the profile.
  void reloadTutorial();
  // The mode the map plays; without a map, the one the profile keeps.
  int32_t mapMode() const;
};
