#pragma once

// Pi as the game's angle conversions write it (a float): headings and directions are in
// degrees, the trigonometry in radians.
constexpr float kPi = 3.1415927f;

// Whole and half turns in degrees, for headings and arcs.
constexpr float kHalfTurn = 180.0f;
constexpr float kFullTurn = 360.0f;
constexpr float kQuarterTurn = 90.0f;
