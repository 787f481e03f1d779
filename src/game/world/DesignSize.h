#pragma once

// The design screen the game's layouts, screens and level art are made for: every position the
// screens use is in these pixels, and the window's view maps them to the real window.
constexpr float kDesignWidth = 1024.0f;
constexpr float kDesignHeight = 768.0f;
constexpr float kDesignCentreX = kDesignWidth / 2.0f;
constexpr float kDesignCentreY = kDesignHeight / 2.0f;
