#pragma once

#include <cstdint>
#include <string>

// The level chosen: the mode (GameMode.h), the episode and the level within it, from 0, and
// the path of its level file. Only these operations change them.
class MapSelection {
 public:
  int32_t mode() const { return mode_; }
  int32_t episode() const { return episode_; }
  int32_t level() const { return level_; }
  const std::u16string& levelPath() const { return levelPath_; }

  void setMode(int32_t mode);
  void setEpisode(int32_t episode);
  void setLevel(int32_t level);
  void setLevelPath(const std::u16string& path);

 private:
  int32_t mode_ = 0;
  int32_t episode_ = 0;
  int32_t level_ = 0;
  std::u16string levelPath_;
};
