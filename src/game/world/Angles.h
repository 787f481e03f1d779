#pragma once

// Pi as the game's angle conversions write it (a float): headings and directions are in
// degrees, the trigonometry in radians.
constexpr float kPi = 3.1415927f;
