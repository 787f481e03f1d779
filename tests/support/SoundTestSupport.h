#pragma once
// A data root of generated sounds and music, entered as the current directory, and the
// null audio device driven by hand.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "audio_fixtures/AudioFixtures.h"
#include "corvex/files/FileManager.h"
#include "corvex/sound/SoundSystem.h"
#include "platform/bass/Bass.h"
#include "support/TempDir.h"

namespace soundtest {

constexpr size_t kRate = 44100;
constexpr size_t kBlock = 1024;  // one pass of the main loop

// A fresh data root entered as the current directory.
class DataRoot : public testutil::TempDir {
 public:
  DataRoot() { Enter(); }
  void Write(const std::string& rel, const std::vector<uint8_t>& bytes) const {
    TempDir::Write(rel, std::string(bytes.begin(), bytes.end()));
  }
};

// A mono 16-bit wave of one constant value.
inline std::vector<uint8_t> Tone(float value, double seconds) {
  return fixture::WriteWav(fixture::WavFormat{}, fixture::Constant(1, static_cast<size_t>(seconds * kRate), value));
}

class SoundTest : public ::testing::Test {
 protected:
  void SetUp() override {
    bass::UseNullDevice(true);  // before the system's first use opens the device
    sys = SoundSystem::Instance();
    sys->PlayMusic("");
    sys->SetMusicVolume(1.0f);
    sys->Resume();
    SoundSystem::ProcessCallbacks();
  }
  void TearDown() override {
    sys->PlayMusic("");
    SoundSystem::ProcessCallbacks();
    file::FileManager::Instance()->Unmount(u"brim/");
  }

  // Runs passes of the main loop for the given time: one block of output, then the
  // library's notifications. Returns the left channel.
  static std::vector<float> Run(double seconds) {
    std::vector<float> left;
    const size_t frames = static_cast<size_t>(seconds * kRate);
    std::vector<float> block;
    for (size_t done = 0; done < frames;) {
      const size_t n = std::min(kBlock, frames - done);
      block.clear();
      bass::NullRender(static_cast<bass::DWORD>(n), &block);
      for (size_t i = 0; i < block.size(); i += 2) left.push_back(block[i]);
      SoundSystem::ProcessCallbacks();
      done += n;
    }
    return left;
  }

  // The distinct non-silent values in order of appearance, runs merged.
  static std::vector<float> Sequence(const std::vector<float>& left) {
    std::vector<float> out;
    for (float v : left)
      if (v != 0.0f && (out.empty() || out.back() != v)) out.push_back(v);
    return out;
  }

  DataRoot root;
  SoundSystem* sys = nullptr;
};

}  // namespace soundtest
