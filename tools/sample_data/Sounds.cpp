// Sound effects from the art package: every file the sound sheet names is made from the
// package sound the table below gives it, mixed to mono, resampled to one rate, trimmed with a
// short fade and levelled, then written as WAV or Ogg Vorbis by its extension. The music
// tracks are excerpts of the package's music that the music description names.
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <future>
#include <map>
#include <set>

#include "Generator.h"
#include "Package.h"
#include "audio_fixtures/AudioFixtures.h"

namespace gen {

namespace {

// Effects are decoded whole into memory at the start; this rate keeps them clear at half the
// size of the package's own.
constexpr uint32_t kEffectRate = 16000;

// Which package sound each sample file is made from, and the longest it may last.
struct Source {
  const char* package;
  double seconds;
};
const std::map<std::string, Source>& SoundTable() {
  static const std::map<std::string, Source> table = {
      // Interface.
      {"click.wav", {"sounds/button.wav", 0.15}},
      {"menu_open.wav", {"sounds/expand.wav", 0.25}},
      {"menu_close.wav", {"sounds/contract.wav", 0.25}},
      // Building and trade.
      {"build.wav", {"sounds/hatchet.wav", 0.45}},
      {"upgrade.wav", {"sounds/mace.wav", 0.45}},
      {"sell.wav", {"sounds/gold.ogg", 0.5}},
      {"buy_spot.wav", {"sounds/open-chest.wav", 0.5}},
      {"teleport.wav", {"sounds/magic-faeriefire.ogg", 0.5}},
      // The level's end.
      {"win.ogg", {"music/victory.ogg", 3.0}},
      {"lose.ogg", {"music/defeat.ogg", 3.0}},
      // Spells.
      {"spell_fire.wav", {"sounds/flame-big.ogg", 0.8}},
      {"spell_ice.wav", {"sounds/water-blast.wav", 0.8}},
      {"spell_poison.wav", {"sounds/poison.ogg", 0.8}},
      {"spell_storm.ogg", {"sounds/lightning.ogg", 1.0}},
      {"spell_boost.wav", {"sounds/magic-holy-1.ogg", 0.8}},
      // Towers' shots: bow, dart, cannon, the support tower's coin spell.
      {"shot_1.wav", {"sounds/bow.ogg", 0.4}},
      {"shot_2.wav", {"sounds/dart.wav", 0.35}},
      {"shot_3.wav", {"sounds/thunderstick.ogg", 0.5}},
      {"shot_4.wav", {"sounds/magic-missile-1.ogg", 0.4}},
      // Hits.
      {"hit_arrow.wav", {"sounds/spear.ogg", 0.3}},
      {"hit_dart.wav", {"sounds/throwing-knife.ogg", 0.3}},
      {"hit_flame.wav", {"sounds/fire.wav", 0.4}},
      {"hit_frost.wav", {"sounds/slowed.wav", 0.4}},
      {"hit_blast.wav", {"sounds/explosion.ogg", 0.6}},
      {"hit_unit.wav", {"sounds/club.ogg", 0.3}},
      // Units: deaths by kind, and the casters' spell.
      {"die_goblin.wav", {"sounds/goblin-die-1.ogg", 0.6}},
      {"die_wolf.wav", {"sounds/wolf-die-1.ogg", 0.6}},
      {"die_drake.wav", {"sounds/drake-die.ogg", 0.6}},
      {"die_troll.wav", {"sounds/troll-die-2.ogg", 0.6}},
      {"die_spider.wav", {"sounds/hiss-die.wav", 0.6}},
      {"die_shaman.wav", {"sounds/orc-small-die-1.ogg", 0.6}},
      {"die_golem.wav", {"sounds/cave-in.ogg", 0.6}},
      {"die_ghost.wav", {"sounds/wail-sml.wav", 0.6}},
      {"special.wav", {"sounds/magic-dark.ogg", 0.5}},
  };
  return table;
}

struct Pcm {
  uint32_t rate = 0;
  std::vector<float> mono;
};

uint32_t Le(const std::string& b, size_t at, int bytes) {
  uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(b[at + i]);
  return v;
}

// The package's WAV files are integer PCM of 8 or 16 bits, mono or stereo.
Pcm DecodeWav(const fs::path& file) {
  const std::string b = ReadFile(file);
  if (b.size() < 12 || b.compare(0, 4, "RIFF") != 0 || b.compare(8, 4, "WAVE") != 0) Fail(file, 0, "not a WAVE file");
  uint32_t channels = 0, bits = 0, rate = 0;
  for (size_t at = 12; at + 8 <= b.size();) {
    const std::string id = b.substr(at, 4);
    const size_t size = Le(b, at + 4, 4), body = at + 8;
    if (body + size > b.size()) Fail(file, 0, "a chunk runs past the end");
    if (id == "fmt " && size >= 16) {
      if (Le(b, body, 2) != 1) Fail(file, 0, "not integer PCM");
      channels = Le(b, body + 2, 2), rate = Le(b, body + 4, 4), bits = Le(b, body + 14, 2);
    } else if (id == "data") {
      if (channels == 0 || (bits != 8 && bits != 16)) Fail(file, 0, "an unexpected sample format");
      Pcm out;
      out.rate = rate;
      const size_t width = bits / 8, frames = size / (width * channels);
      out.mono.resize(frames);
      for (size_t f = 0; f < frames; ++f) {
        double sum = 0;
        for (uint32_t c = 0; c < channels; ++c) {
          const size_t p = body + (f * channels + c) * width;
          sum += bits == 8 ? (static_cast<uint8_t>(b[p]) - 128) / 128.0 : static_cast<int16_t>(Le(b, p, 2)) / 32768.0;
        }
        out.mono[f] = static_cast<float>(sum / channels);
      }
      return out;
    }
    at = body + size + (size & 1);
  }
  Fail(file, 0, "no data chunk");
}

// Interleaved frames of an Ogg Vorbis file in its own rate and channels: from start seconds
// on, at most seconds long (0: to the end).
struct Track {
  uint32_t rate = 0;
  int channels = 0;
  std::vector<float> interleaved;
};
Track ReadOgg(const fs::path& file, double start, double seconds) {
  OggVorbis_File vf;
  if (ov_fopen(file.c_str(), &vf) != 0) Fail(file, 0, "not an Ogg Vorbis file");
  Track out;
  out.rate = static_cast<uint32_t>(ov_info(&vf, -1)->rate);
  out.channels = ov_info(&vf, -1)->channels;
  if (start > 0 && ov_time_seek(&vf, start) != 0) {
    ov_clear(&vf);
    Fail(file, 0, "the track is shorter than the start of its excerpt");
  }
  const size_t limit = seconds > 0 ? static_cast<size_t>(seconds * out.rate) * out.channels : SIZE_MAX;
  while (out.interleaved.size() < limit) {
    float** pcm = nullptr;
    int section = 0;
    const long n = ov_read_float(&vf, &pcm, 4096, &section);
    if (n < 0) {
      ov_clear(&vf);
      Fail(file, 0, "a damaged Ogg Vorbis stream");
    }
    if (n == 0) break;
    for (long i = 0; i < n && out.interleaved.size() < limit; ++i)
      for (int c = 0; c < out.channels; ++c) out.interleaved.push_back(pcm[c][i]);
  }
  ov_clear(&vf);
  return out;
}

Pcm DecodeOgg(const fs::path& file) {
  const Track t = ReadOgg(file, 0, 0);
  Pcm out;
  out.rate = t.rate;
  for (size_t f = 0; f + t.channels <= t.interleaved.size(); f += t.channels) {
    float sum = 0;
    for (int c = 0; c < t.channels; ++c) sum += t.interleaved[f + c];
    out.mono.push_back(sum / t.channels);
  }
  return out;
}

// Each output sample is the mean of the source samples it covers (a box filter: enough to
// keep a 2:1 or 4:1 reduction from folding the highs back), or linear between two when the
// source is slower.
std::vector<float> Resample(const Pcm& in, uint32_t rate) {
  if (in.rate == rate || in.mono.empty()) return in.mono;
  const double step = static_cast<double>(in.rate) / rate;
  const size_t frames = static_cast<size_t>(in.mono.size() / step);
  std::vector<float> out(frames);
  for (size_t i = 0; i < frames; ++i) {
    const double from = i * step, to = from + step;
    if (step <= 1) {
      const size_t a = static_cast<size_t>(from);
      const size_t b = std::min(a + 1, in.mono.size() - 1);
      const double t = from - a;
      out[i] = static_cast<float>(in.mono[a] * (1 - t) + in.mono[b] * t);
      continue;
    }
    double sum = 0;
    size_t n = 0;
    for (size_t k = static_cast<size_t>(from); k < std::min(static_cast<size_t>(to), in.mono.size()); ++k, ++n)
      sum += in.mono[k];
    out[i] = n ? static_cast<float>(sum / n) : 0.0f;
  }
  return out;
}

// Drop the near-silence before and after the sound (every effect is decoded whole into memory
// when the game starts), cut to the longest length with a short fade at the end, and level the
// peak.
void Shape(std::vector<float>& s, double seconds, uint32_t rate) {
  float loudest = 0;
  for (float v : s) loudest = std::max(loudest, std::fabs(v));
  const float quiet = loudest * 0.02f;
  size_t first = 0, last = s.size();
  while (first < last && std::fabs(s[first]) <= quiet) ++first;
  while (last > first && std::fabs(s[last - 1]) <= quiet) --last;
  s = std::vector<float>(s.begin() + static_cast<std::ptrdiff_t>(first), s.begin() + static_cast<std::ptrdiff_t>(last));
  const size_t limit = static_cast<size_t>(seconds * rate);
  // A cut sound fades over 33 ms, a whole one over its last 10 ms, so that neither ends in a click.
  const size_t fade = s.size() > limit ? rate / 30 : rate / 100;
  if (s.size() > limit) s.resize(limit);
  for (size_t i = 0; i < std::min(fade, s.size()); ++i) s[s.size() - 1 - i] *= static_cast<float>(i) / fade;
  float peak = 0;
  for (float v : s) peak = std::max(peak, std::fabs(v));
  if (peak > 0) {
    const float gain = std::min(0.8f / peak, 4.0f);
    for (float& v : s) v *= gain;
  }
}

std::vector<float> Effect(const std::string& file, const fs::path& sheet) {
  const auto it = SoundTable().find(file);
  if (it == SoundTable().end()) Fail(sheet, 0, "no package sound is chosen for '" + file + "'");
  const fs::path source = PackageFile(it->second.package);
  const Pcm pcm = source.extension() == ".wav" ? DecodeWav(source) : DecodeOgg(source);
  std::vector<float> out = Resample(pcm, kEffectRate);
  Shape(out, it->second.seconds, kEffectRate);
  return out;
}

// A stretch of a package track, kept in its own rate and channels, faded in and out so that
// its loop does not click.
Track Excerpt(const fs::path& file, double start, double seconds) {
  Track out = ReadOgg(file, start, seconds);
  const size_t have = out.interleaved.size() / out.channels;
  const size_t in = out.rate, outFade = out.rate * 3;
  for (size_t f = 0; f < have; ++f) {
    double k = 1;
    if (f < in) k = static_cast<double>(f) / in;
    if (have - f < outFade) k = std::min(k, static_cast<double>(have - f) / outFade);
    for (int c = 0; c < out.channels; ++c) out.interleaved[f * out.channels + c] *= static_cast<float>(k);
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
    if (!SoundTable().count(fields[1])) Fail(sheet, number, "no package sound is chosen for '" + fields[1] + "'");
    files.insert(fields[1]);
  }
  for (const std::string& file : files) {
    const fs::path out = root / "brim/data/sound" / file;
    if (out.extension() == ".wav") {
      fixture::WavFormat format;
      format.rate = kEffectRate;
      WriteFile(out, fixture::WriteWav(format, Effect(file, sheet)));
    } else if (out.extension() == ".ogg") {
      WriteFile(out, fixture::EncodeOgg(kEffectRate, 1, Effect(file, sheet), 0.1f));
    } else {
      Fail(sheet, 0, "sound file '" + file + "' is neither .wav nor .ogg");
    }
  }
}

void WriteMusic(const fs::path& description, const fs::path& root) {
  // Each track is cut and encoded on a thread of its own: the encoder's time is most of the
  // generator's, and each file depends on its own line alone.
  std::vector<std::future<std::vector<uint8_t>>> tracks;
  std::vector<fs::path> outs;
  for (const Line& line : ReadDescription(description)) {
    if (line.words.size() != 4) Fail(description, line.number, "expected: file track start seconds");
    const double start = ParseDouble(description, line.number, line.words[2]);
    const double seconds = ParseDouble(description, line.number, line.words[3]);
    if (start < 0 || seconds <= 0 || seconds > 90) Fail(description, line.number, "an excerpt out of 0..90 s");
    const fs::path track = PackageFile("music/" + line.words[1]);
    outs.push_back(root / "brim/data/music" / line.words[0]);
    tracks.push_back(std::async(std::launch::async, [track, start, seconds] {
      const Track t = Excerpt(track, start, seconds);
      return fixture::EncodeOgg(t.rate, t.channels, t.interleaved, 0.0f);
    }));
  }
  for (size_t i = 0; i < tracks.size(); ++i) WriteFile(outs[i], tracks[i].get());
}

}  // namespace gen
