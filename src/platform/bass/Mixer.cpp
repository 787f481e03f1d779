#include "platform/bass/Mixer.h"

#include <algorithm>

namespace bass {

namespace {
constexpr size_t kPullFrames = 1024;
}

std::mutex& Mixer::Lock() {
  // Never destroyed: the device thread may still reach it while the process exits.
  static auto* mu = new std::mutex;
  return *mu;
}

void Channel::ResetReader() {
  frac = 0.0;
  primed = false;
  nextMissing = false;
  sourceDone = false;
  inPos = inLen = 0;
}

bool Channel::Fetch(float* frame) {
  if (inPos == inLen) {
    if (sourceDone) return false;
    in.resize(kPullFrames * 2);
    inLen = source->Pull(in.data(), kPullFrames);
    inPos = 0;
    if (inLen < kPullFrames) sourceDone = true;
    if (inLen == 0) return false;
  }
  frame[0] = in[2 * inPos];
  frame[1] = in[2 * inPos + 1];
  ++inPos;
  return true;
}

// Output at any time is prev + (next - prev) * frac; at equal rates frac stays 0 and the
// source frames come out unchanged.
bool Channel::NextFrame(float& l, float& r) {
  if (!primed) {
    if (!Fetch(prev)) return false;
    if (!Fetch(next)) {
      next[0] = prev[0];
      next[1] = prev[1];
      nextMissing = true;
    }
    frac = 0.0;
    primed = true;
  }
  l = prev[0] + (next[0] - prev[0]) * static_cast<float>(frac);
  r = prev[1] + (next[1] - prev[1]) * static_cast<float>(frac);
  frac += step;
  while (frac >= 1.0) {
    frac -= 1.0;
    if (nextMissing) {
      // prev was the last frame; the frame just produced was the final one.
      primed = false;
      sourceDone = true;
      inPos = inLen = 0;
      nextMissing = false;
      frac = 0.0;
      ended = true;
      return true;
    }
    prev[0] = next[0];
    prev[1] = next[1];
    if (!Fetch(next)) {
      // Past the last frame the output holds it rather than bending toward silence.
      next[0] = prev[0];
      next[1] = prev[1];
      nextMissing = true;
    }
  }
  return true;
}

float Mixer::SlideValue(const Slide& s, uint64_t at) {
  if (at >= s.total) return s.to;
  return s.from + (s.to - s.from) * static_cast<float>(static_cast<double>(at) / static_cast<double>(s.total));
}

void Mixer::Fire(Channel& ch, DWORD type) {
  for (SyncEntry& s : ch.syncs) {
    if (s.type != type || (s.oneTime && s.fired)) continue;
    s.fired = true;
    queue.push_back(QueuedSync{s.id, ch.handle, 0, s.oneTime, s.proc, s.user});
  }
}

void Mixer::Render(float* out, size_t frames) {
  std::fill(out, out + frames * 2, 0.0f);
  if (paused || frames == 0) return;
  for (auto& [handle, chp] : channels) {
    Channel& ch = *chp;
    if (ch.playing) {
      for (size_t i = 0; i < frames; ++i) {
        float l, r;
        if (ch.ended || !ch.NextFrame(l, r)) {
          ch.playing = false;
          ch.ended = true;
          break;
        }
        const float v = ch.slide.active ? SlideValue(ch.slide, ch.slide.done + i) : ch.volume;
        out[2 * i] += l * v;
        out[2 * i + 1] += r * v;
        if (ch.ended) {
          ch.playing = false;
          break;
        }
      }
      if (!ch.playing) Fire(ch, SYNC_END);
    }
    if (ch.slide.active) {
      ch.slide.done += frames;
      ch.volume = SlideValue(ch.slide, ch.slide.done);
      if (ch.slide.done >= ch.slide.total) {
        ch.slide.active = false;
        Fire(ch, SYNC_SLIDE);
      }
    }
  }
  for (size_t i = 0; i < frames * 2; ++i) out[i] = std::clamp(out[i], -1.0f, 1.0f);
}

}  // namespace bass
