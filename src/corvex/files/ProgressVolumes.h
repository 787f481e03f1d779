#pragma once
#include <tinyxml2.h>

#include "corvex/foundation/Result.h"

namespace file {

class ProfileStore;

// What the engine's options dialog needs of the game's progress store: the player's music
// and sound volumes, kept in the current profile. The game's store implements it (or
// derives from ProfileVolumes) and registers itself with SetProgressVolumes.
class ProgressVolumes {
 public:
  virtual ~ProgressVolumes() = default;
  // 1.0 when the profile has no element yet; it is then created (not saved). An element
  // without a value reads 0.0.
  virtual float getMusicVolume() = 0;
  virtual float getSoundVolume() = 0;
  // Stores the value and saves the profiles file at once; the save's result is returned.
  virtual CXResultEnum setMusicVolume(float volume) = 0;
  virtual CXResultEnum setSoundVolume(float volume) = 0;
};

// The volumes as the "v" attribute of the "music" and "sound" elements of one profile.
class ProfileVolumes : public ProgressVolumes {
 public:
  ProfileVolumes(ProfileStore* store, tinyxml2::XMLElement* profile) : mStore(store), mProfile(profile) {}

  float getMusicVolume() override { return GetVolume("music"); }
  float getSoundVolume() override { return GetVolume("sound"); }
  CXResultEnum setMusicVolume(float volume) override { return SetVolume("music", volume); }
  CXResultEnum setSoundVolume(float volume) override { return SetVolume("sound", volume); }

 protected:
  float GetVolume(const char* element);
  CXResultEnum SetVolume(const char* element, float volume);

  ProfileStore* mStore;            // not owned
  tinyxml2::XMLElement* mProfile;  // owned by the store's document
};

// The progress store of the current profile; none until the game sets one.
void SetProgressVolumes(ProgressVolumes* volumes);
ProgressVolumes* GetProgressVolumes();

}  // namespace file
