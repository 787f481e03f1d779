#pragma once

#include <cstdint>

class BrimProgress;
class UpgradeCatalogue;

// What the progress store and the upgrade catalogue ask of the level map that holds them:
// the mode played, the episodes of the setup sheet, the towers the unlock table allows, each
// other, and what a change of profile tells the game. The map hands itself to both when it
// takes them; one without a host answers as the game does before a map exists. The store
// only keeps the profile: what the game does with another profile (its gems, mode, tutorial,
// window mode) is the host's.
class ModelHost {
 public:
  virtual ~ModelHost() = default;

  virtual int32_t mode() const = 0;
  virtual int32_t episodeCount() const = 0;
  // The episode's levels in that mode (its hardcore ones in hardcore); -1 for no such episode.
  virtual int32_t episodeLevelCount(int32_t episode, int32_t mode) const = 0;
  virtual bool isEpisodeUnlocked(int32_t episode) const = 0;

  // By the unlock table: at the level being played, or at the player's progress. False
  // without a table.
  virtual bool isTowerAllowed(int32_t record) const = 0;
  virtual bool isTowerUnlockedForProgress(int32_t record) const = 0;

  // The objects the map holds beside the one asking; null when it holds none.
  virtual BrimProgress* progress() const = 0;
  virtual const UpgradeCatalogue* upgradeCatalogue() const = 0;

  // Another profile is current in the store: the game takes its gem balance and mode, the
  // tutorial its progress, the window its full-screen choice.
  virtual void profileSelected(BrimProgress& progress) = 0;
  // The tutorial reads its enabled flag and step states from the profile again.
  virtual void reloadTutorial() = 0;
  // The game's window exists and fills the screen (a new profile's full-screen choice).
  virtual bool runsFullscreen() const = 0;
};
