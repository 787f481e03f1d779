#pragma once

// The map's clock: the game time, the sum of the speed-scaled frame times while the world
// runs (the drawing's pulses, units and waves read it), and the unscaled time of the last
// frame (towers fade with it). Only these operations change them.
class MapClock {
 public:
  float gameTime() const { return gameTime_; }
  float frameDt() const { return frameDt_; }

  // One update: dt as measured, scaled as the game speed makes it.
  void tick(float dt, float scaled);
  // Puts the clock at a time, as a test or a tool replaying a run does.
  void setGameTime(float time);
  void setFrameDt(float dt);

 private:
  float gameTime_ = 0.0f;
  float frameDt_ = 0.0f;
};
