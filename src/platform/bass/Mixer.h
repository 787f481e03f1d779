#pragma once

// The mixer state behind the library calls. One instance exists between Init and Free;
// every access holds Mixer::Lock(), which the device thread also holds while it mixes, so
// a call that returns has finished with whatever the mixer was doing.

#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/bass/Bass.h"
#include "platform/bass/Decode.h"

namespace bass {

struct Slide {
  bool active = false;
  float from = 0.0f;
  float to = 0.0f;
  uint64_t total = 0;  // frames of output
  uint64_t done = 0;
};

struct SyncEntry {
  HSYNC id = 0;
  DWORD type = 0;
  bool oneTime = false;
  bool fired = false;  // one-time syncs: queued, waiting to be delivered
  SyncProc proc = nullptr;
  void* user = nullptr;
};

struct QueuedSync {
  HSYNC id;
  DWORD channel;
  DWORD data;
  bool oneTime;
  SyncProc proc;
  void* user;
};

struct Channel {
  DWORD handle = 0;
  HSAMPLE sample = 0;  // 0 for a stream
  std::unique_ptr<FrameSource> source;
  FileProcs procs{};  // streams only
  void* user = nullptr;
  bool playing = false;
  bool ended = false;  // the source ran out; the next play starts from the beginning
  float volume = 1.0f;
  Slide slide;
  std::vector<SyncEntry> syncs;

  // Linear-interpolating resampler from the source rate to the output rate.
  double step = 1.0;
  double frac = 0.0;
  bool primed = false;
  bool nextMissing = false;
  bool sourceDone = false;
  float prev[2] = {0, 0};
  float next[2] = {0, 0};
  std::vector<float> in;
  size_t inPos = 0;
  size_t inLen = 0;

  void ResetReader();
  bool Fetch(float* frame);
  bool NextFrame(float& l, float& r);
};

struct Sample {
  std::shared_ptr<const Pcm> pcm;
  DWORD max = 1;
  std::vector<DWORD> channels;
};

class Mixer {
 public:
  explicit Mixer(DWORD rate) : mRate(rate) {}

  static std::mutex& Lock();

  DWORD Rate() const { return mRate; }
  DWORD NewHandle() { return mNextHandle++; }

  // Mixes frames of stereo output into out (overwritten); silence while paused.
  void Render(float* out, size_t frames);

  std::map<DWORD, Sample> samples;
  std::map<DWORD, std::unique_ptr<Channel>> channels;
  std::deque<QueuedSync> queue;
  std::map<DWORD, DWORD> config;
  bool paused = false;

  // The game restarts the same few channels hundreds of times a step: a direct-mapped
  // cache in front of the map (which the mix walks in handle order) saves the tree walk.
  Channel* Find(DWORD handle) {
    Cached& cached = mCache[handle % kCached];
    if (cached.handle == handle && handle != 0) return cached.channel;
    auto it = channels.find(handle);
    if (it == channels.end()) return nullptr;
    cached = Cached{handle, it->second.get()};
    return cached.channel;
  }
  // Every channel leaves through here, so that the cache never holds a freed one.
  void Erase(DWORD handle) {
    Cached& cached = mCache[handle % kCached];
    if (cached.handle == handle) cached = Cached{};
    channels.erase(handle);
  }
  void Fire(Channel& ch, DWORD type);
  static float SlideValue(const Slide& s, uint64_t at);

 private:
  struct Cached {
    DWORD handle = 0;
    Channel* channel = nullptr;
  };
  static constexpr DWORD kCached = 256;

  DWORD mRate;
  DWORD mNextHandle = 1;
  Cached mCache[kCached];
};

}  // namespace bass
