// Sound effects and music, synthesised: every file the sound sheet names (WAV or Ogg
// Vorbis by its extension) and the music tracks of the music description.
#include <cmath>
#include <set>

#include "Generator.h"
#include "audio_fixtures/AudioFixtures.h"

namespace gen {

namespace {

constexpr uint32_t kEffectRate = 22050;
constexpr uint32_t kMusicRate = 22050;

// A short blip whose pitch, length and sweep come from the name, so every effect sounds
// different and the same on every run.
std::vector<float> Effect(const std::string& name) {
  const uint32_t h = Hash(name);
  const double f0 = 220.0 + (h % 880);
  const double f1 = f0 * (0.5 + ((h >> 10) % 100) / 66.0);
  const double seconds = 0.08 + ((h >> 17) % 25) / 100.0;
  const size_t frames = static_cast<size_t>(seconds * kEffectRate);
  const bool square = (h >> 27) & 1;
  std::vector<float> out(frames);
  double phase = 0;
  for (size_t i = 0; i < frames; ++i) {
    const double t = static_cast<double>(i) / frames;
    phase += 2 * M_PI * (f0 + (f1 - f0) * t) / kEffectRate;
    double v = std::sin(phase);
    if (square) v = v >= 0 ? 0.6 : -0.6;
    const double env = std::min(1.0, t * 40) * (1 - t);
    out[i] = static_cast<float>(0.5 * v * env);
  }
  return out;
}

// A loop of arpeggiated chords: the seed picks the key and the progression.
std::vector<float> Music(uint32_t seed, double seconds) {
  static const int kProgressions[][4] = {{0, 5, 7, 5}, {0, 9, 5, 7}, {0, 3, 8, 7}};
  const int* prog = kProgressions[seed % 3];
  const double base = 130.81 * std::pow(2.0, (seed % 7) / 12.0);
  const size_t frames = static_cast<size_t>(seconds * kMusicRate);
  const size_t noteFrames = kMusicRate / 6;
  std::vector<float> out(frames);
  static const int kArp[] = {0, 4, 7, 12, 7, 4};
  for (size_t i = 0; i < frames; ++i) {
    const size_t note = i / noteFrames;
    const int chord = prog[(note / 12) % 4];
    const double f = base * std::pow(2.0, (chord + kArp[note % 6]) / 12.0);
    const double fb = base * std::pow(2.0, (chord - 12) / 12.0);
    const double t = static_cast<double>(i % noteFrames) / noteFrames;
    const double env = std::min(1.0, t * 30) * std::exp(-3 * t);
    const double s = static_cast<double>(i) / kMusicRate;
    out[i] = static_cast<float>(0.3 * env * std::sin(2 * M_PI * f * s) + 0.15 * std::sin(2 * M_PI * fb * s));
  }
  return out;
}

}  // namespace

void WriteSounds(const fs::path& sheet, const fs::path& root) {
  const std::string text = ReadFile(sheet);
  std::set<std::string> files;
  int number = 0;
  for (const std::string& raw : Split(text, '\n')) {
    ++number;
    std::string line;
    for (char c : raw)
      if (c != ' ' && c != '\t') line += c;
    if (line.empty() || line[0] == '#') continue;
    const std::vector<std::string> fields = Split(line, ';');
    if (fields.size() != 5) Fail(sheet, number, "expected tag;file;volume;group;unused");
    if (fields[1].empty()) Fail(sheet, number, "no file");
    files.insert(fields[1]);
  }
  for (const std::string& file : files) {
    const fs::path out = root / "brim/data/sound" / file;
    const std::vector<float> samples = Effect(file);
    if (out.extension() == ".wav") {
      fixture::WavFormat format;
      format.rate = kEffectRate;
      WriteFile(out, fixture::WriteWav(format, samples));
    } else if (out.extension() == ".ogg") {
      WriteFile(out, fixture::EncodeOgg(kEffectRate, 1, samples, 0.1f));
    } else {
      Fail(sheet, 0, "sound file '" + file + "' is neither .wav nor .ogg");
    }
  }
}

void WriteMusic(const fs::path& description, const fs::path& root) {
  for (const Line& line : ReadDescription(description)) {
    if (line.words.size() != 3) Fail(description, line.number, "expected: file seconds seed");
    const double seconds = ParseDouble(description, line.number, line.words[1]);
    const int seed = ParseInt(description, line.number, line.words[2]);
    if (seconds <= 0 || seconds > 60) Fail(description, line.number, "length out of 0..60 s");
    WriteFile(root / "brim/data/music" / line.words[0],
              fixture::EncodeOgg(kMusicRate, 1, Music(static_cast<uint32_t>(seed), seconds), 0.0f));
  }
}

}  // namespace gen
