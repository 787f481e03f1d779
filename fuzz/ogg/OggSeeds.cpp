// Writes the seed corpus of the Ogg Vorbis loader: streams of one to five channels at the
// rates the game's sounds use, at the lowest and highest quality, an empty one and one of a
// single frame, two chained streams of different layouts, and damaged ones: cut inside the
// headers, cut in the audio, and a page whose checksum no longer holds.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "audio_fixtures/AudioFixtures.h"

namespace {

bool Write(const std::filesystem::path& dir, const std::string& name, const std::vector<uint8_t>& bytes) {
  if (bytes.empty()) return false;
  std::ofstream out(dir / name, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

std::vector<uint8_t> Tone(uint32_t rate, int channels, size_t frames, float quality = 0.0f, int serial = 1234) {
  return fixture::EncodeOgg(rate, channels, fixture::Sine(rate, channels, frames, 440.0, 0.5f), quality, serial);
}

// Where the n-th page starts (0 for the first), or the size when there are fewer pages.
size_t PageStart(const std::vector<uint8_t>& bytes, int n) {
  size_t at = 0;
  for (int i = 0; i < n && at + 27 <= bytes.size(); ++i) {
    const size_t segments = bytes[at + 26];
    size_t body = 0;
    for (size_t s = 0; s < segments && at + 27 + s < bytes.size(); ++s) body += bytes[at + 27 + s];
    at += 27 + segments + body;
  }
  return std::min(at, bytes.size());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: ogg_seeds <corpus folder>\n");
    return 2;
  }
  const std::filesystem::path dir = argv[1];
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  bool ok = true;
  ok &= Write(dir, "mono_8000.ogg", Tone(8000, 1, 2000));
  ok &= Write(dir, "stereo_22050.ogg", Tone(22050, 2, 3000));
  ok &= Write(dir, "stereo_44100_best.ogg", Tone(44100, 2, 2500, 1.0f));
  ok &= Write(dir, "mono_44100_least.ogg", Tone(44100, 1, 2500, -0.1f));
  ok &= Write(dir, "three_channels_32000.ogg", Tone(32000, 3, 1500));
  // Not six: the encoder leaks its 5.1 set-up.
  ok &= Write(dir, "five_channels_48000.ogg", Tone(48000, 5, 1200));
  ok &= Write(dir, "empty.ogg", Tone(11025, 1, 0));
  ok &= Write(dir, "one_frame.ogg", Tone(11025, 2, 1));
  // A chain: a mono stream, then a stereo one at another rate.
  std::vector<uint8_t> chain = Tone(8000, 1, 1500, 0.0f, 1);
  const std::vector<uint8_t> second = Tone(16000, 2, 1500, 0.0f, 2);
  chain.insert(chain.end(), second.begin(), second.end());
  ok &= Write(dir, "chained_mono_stereo.ogg", chain);
  const std::vector<uint8_t> music = Tone(22050, 2, 30000);
  ok &= Write(dir, "cut_in_headers.ogg", std::vector<uint8_t>(music.begin(), music.begin() + PageStart(music, 1) + 20));
  ok &= Write(dir, "cut_in_audio.ogg", std::vector<uint8_t>(music.begin(), music.begin() + music.size() * 3 / 5));
  // A byte of the first audio page's body changed: its checksum fails and the page is lost.
  std::vector<uint8_t> damaged = music;
  const size_t page = PageStart(damaged, 2);
  ok &= page + 100 < PageStart(damaged, 3);
  if (page + 100 < damaged.size()) damaged[page + 100] ^= 0x5A;
  ok &= Write(dir, "damaged_page.ogg", damaged);
  return ok ? 0 : 1;
}
