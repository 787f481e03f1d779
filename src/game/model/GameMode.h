#pragma once

#include <cstdint>

// The difficulty in the level map's selection and in the progress store: the game's own
// numbers, kept in profiles, so they never change. Hardcore is a mode of its own, with its own
// levels.
constexpr int32_t kModeEasy = 0;
constexpr int32_t kModeNormal = 1;
constexpr int32_t kModeHard = 2;
constexpr int32_t kModeHardcore = 3;
