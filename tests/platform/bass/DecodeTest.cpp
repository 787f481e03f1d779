/*
 * Feeds byte buffers to the WAV and Ogg decoders and checks the PCM, rate, channel count or error
 * code that comes back. The WAV tests build a small file in memory with the fixture writer,
 * sometimes patch its header at fixed offsets, and compare samples for exact equality, which works
 * because the chosen values survive the integer formats without rounding. Vorbis is lossy, so the
 * Ogg tests compare by error level or energy instead. The patching helpers rely on the plain
 * 44-byte header layout, so a change in the writer's chunk order would make them damage the wrong
 * fields.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>

#include "audio_fixtures/AudioFixtures.h"
#include "platform/bass/Decode.h"

namespace {

using bass::Pcm;

// Values every integer format of at least 8 bits stores exactly.
const std::vector<float> kExact = {0.0f, 0.5f, -0.5f, 0.25f, -1.0f, 0.75f, -0.125f, 0.375f};

// One row of the format table. The code is the WAVE format tag, 1 for integer PCM and 3 for IEEE
// float; the extensible flag has the writer wrap the same format in the extended header.
struct FormatCase {
  const char* name;
  uint16_t code;
  uint16_t bits;
  bool extensible;
};

class WavFormats : public ::testing::TestWithParam<FormatCase> {};

TEST_P(WavFormats, MonoAndStereoComeBackExactly) {
  const FormatCase& c = GetParam();
  for (uint16_t channels : {1, 2}) {
    fixture::WavFormat f;
    f.code = c.code;
    f.bits = c.bits;
    f.extensible = c.extensible;
    f.channels = channels;
    f.rate = 22050;
    std::vector<float> samples;
    // Samples are interleaved, and the right channel carries half the left one, so swapped or
    // duplicated channels show up. The halves are still exact in 8 bits: -0.125 / 2 is -8/128.
    for (float v : kExact)
      for (int ch = 0; ch < channels; ++ch) samples.push_back(ch == 0 ? v : v / 2);
    auto bytes = fixture::WriteWav(f, samples);
    Pcm pcm;
    ASSERT_EQ(bass::DecodeWav(bytes.data(), bytes.size(), pcm), bass::ERROR_OK) << c.name;
    EXPECT_EQ(pcm.rate, 22050u);
    EXPECT_EQ(pcm.channels, channels);
    // The sizes must match before the loop below indexes both vectors.
    ASSERT_EQ(pcm.data.size(), samples.size());
    for (size_t i = 0; i < samples.size(); ++i) EXPECT_EQ(pcm.data[i], samples[i]) << c.name << " at " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(All, WavFormats,
                         ::testing::Values(FormatCase{"u8", 1, 8, false}, FormatCase{"s16", 1, 16, false},
                                           FormatCase{"s24", 1, 24, false}, FormatCase{"s32", 1, 32, false},
                                           FormatCase{"f32", 3, 32, false}, FormatCase{"f64", 3, 64, false},
                                           FormatCase{"ext s16", 1, 16, true}, FormatCase{"ext f32", 3, 32, true}),
                         [](const auto& caseInfo) {
                           // GoogleTest accepts only letters, digits and underscores in a
                           // parameter name, so "ext s16" becomes "ext_s16".
                           std::string n = caseInfo.param.name;
                           for (char& ch : n)
                             if (ch == ' ') ch = '_';
                           return n;
                         });

TEST(Wav, SkipsOtherChunksWithOddSizes) {
  fixture::WavFormat f;
  // RIFF pads an odd chunk to an even length, so the 3-byte LIST occupies 4 bytes after its
  // header; stepping by the bare size would lose the next chunk. The empty chunk checks that a
  // size of 0 still moves past the 8-byte header.
  f.extraChunks = {{"LIST", {1, 2, 3}}, {"junk", {}}};
  auto bytes = fixture::WriteWav(f, kExact);
  Pcm pcm;
  ASSERT_EQ(bass::DecodeWav(bytes.data(), bytes.size(), pcm), bass::ERROR_OK);
  EXPECT_EQ(pcm.data, kExact);
}

TEST(Wav, KeepsTheFirstTwoOfMoreChannels) {
  fixture::WavFormat f;
  f.channels = 4;
  // Two frames of four channels: values 0 and 1 of the first frame and 4 and 5 of the second are
  // kept, the others dropped.
  auto bytes = fixture::WriteWav(f, {0.5f, -0.5f, 0.25f, 0.25f, 0.125f, -0.125f, 0.75f, 0.75f});
  Pcm pcm;
  ASSERT_EQ(bass::DecodeWav(bytes.data(), bytes.size(), pcm), bass::ERROR_OK);
  EXPECT_EQ(pcm.channels, 2u);
  EXPECT_EQ(pcm.data, (std::vector<float>{0.5f, -0.5f, 0.125f, -0.125f}));
}

TEST(Wav, IgnoresATrailingPartialFrame) {
  fixture::WavFormat f;
  auto bytes = fixture::WriteWav(f, {0.5f, 0.25f});
  // Grow the data chunk by one byte (and the RIFF size with it): half a frame.
  bytes.push_back(0x7F);
  // Adding to the low byte is enough because both sizes are small: the RIFF size goes from 40 to
  // 41 and the data size from 4 to 5, with no carry. Five bytes hold two whole 16-bit frames.
  bytes[4] += 1;
  bytes[40] += 1;
  Pcm pcm;
  ASSERT_EQ(bass::DecodeWav(bytes.data(), bytes.size(), pcm), bass::ERROR_OK);
  EXPECT_EQ(pcm.data, (std::vector<float>{0.5f, 0.25f}));
}

// Writes little-endian, as RIFF stores its numbers: 1000 becomes E8 03 00 00. The caller must
// leave room for four bytes at the offset.
void PutU32At(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
void PutU16At(std::vector<uint8_t>& b, size_t at, uint16_t v) {
  b[at] = static_cast<uint8_t>(v);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}

// Offsets in a plain 16-bit mono file: RIFF size 4, fmt size 16, format 20, channels 22,
// rate 24, block align 32, bits 34, data size 40.
TEST(Wav, RejectsBrokenFiles) {
  struct Case {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> damage;
    int error;
  };
  // ERROR_FILEFORM stands for a broken container and ERROR_FORMAT for a readable header whose
  // values can't be played. The RIFF size counts from byte 8, so writing the whole file size, 60
  // here instead of 52, already claims 8 bytes too many. A 16-bit mono frame is 2 bytes, which
  // makes a block align of 3 contradictory.
  const std::vector<Case> cases = {
      {"truncated header", [](auto& b) { b.resize(20); }, bass::ERROR_FILEFORM},
      {"RIFF size past the end", [](auto& b) { PutU32At(b, 4, static_cast<uint32_t>(b.size())); },
       bass::ERROR_FILEFORM},
      {"RIFF size huge", [](auto& b) { PutU32At(b, 4, 0xFFFFFFFFu); }, bass::ERROR_FILEFORM},
      {"data size past the end", [](auto& b) { PutU32At(b, 40, 1000); }, bass::ERROR_FILEFORM},
      {"fmt size past the end", [](auto& b) { PutU32At(b, 16, 0x7FFFFFFF); }, bass::ERROR_FILEFORM},
      {"fmt chunk too short", [](auto& b) { PutU32At(b, 16, 8); }, bass::ERROR_FILEFORM},
      {"no data chunk", [](auto& b) { std::memcpy(&b[36], "xxxx", 4); }, bass::ERROR_FILEFORM},
      {"no fmt chunk", [](auto& b) { std::memcpy(&b[12], "xxxx", 4); }, bass::ERROR_FILEFORM},
      {"not WAVE", [](auto& b) { std::memcpy(&b[8], "AVI ", 4); }, bass::ERROR_FILEFORM},
      {"block align wrong", [](auto& b) { PutU16At(b, 32, 3); }, bass::ERROR_FILEFORM},
      {"compressed format", [](auto& b) { PutU16At(b, 20, 2); }, bass::ERROR_FORMAT},
      {"12 bits", [](auto& b) { PutU16At(b, 34, 12); }, bass::ERROR_FORMAT},
      {"no channels", [](auto& b) { PutU16At(b, 22, 0); }, bass::ERROR_FORMAT},
      {"rate 0", [](auto& b) { PutU32At(b, 24, 0); }, bass::ERROR_FORMAT},
      {"rate absurd", [](auto& b) { PutU32At(b, 24, 0x7FFFFFFF); }, bass::ERROR_FORMAT},
  };
  const auto good = fixture::WriteWav(fixture::WavFormat{}, kExact);
  for (const Case& c : cases) {
    // Each case damages its own copy, so one case's damage can't hide another's.
    auto bytes = good;
    c.damage(bytes);
    Pcm pcm;
    EXPECT_EQ(bass::DecodeWav(bytes.data(), bytes.size(), pcm), c.error) << c.what;
    // A refused file must leave no samples behind in the output.
    EXPECT_TRUE(pcm.data.empty()) << c.what;
  }
}

TEST(Wav, EveryTruncationFails) {
  const auto good = fixture::WriteWav(fixture::WavFormat{}, kExact);
  // Covers each proper prefix of the 60-byte file, from no bytes at all to one byte short.
  for (size_t n = 0; n < good.size(); ++n) {
    std::vector<uint8_t> part(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(n));
    Pcm pcm;
    // The RIFF size now claims more than is there.
    EXPECT_NE(bass::DecodeWav(part.data(), part.size(), pcm), bass::ERROR_OK) << n;
  }
}

// Root mean square of the difference. It walks by the length of the first vector, so the second
// must be at least as long, and an empty first one would divide 0 by 0.
double Rms(const std::vector<float>& a, const std::vector<float>& b) {
  double sum = 0;
  for (size_t i = 0; i < a.size(); ++i) sum += (a[i] - b[i]) * (a[i] - b[i]);
  return std::sqrt(sum / static_cast<double>(a.size()));
}

TEST(Ogg, DecodesAnEncodedSine) {
  const auto sine = fixture::Sine(44100, 1, 44100, 440.0, 0.5f);
  const auto bytes = fixture::EncodeOgg(44100, 1, sine);
  ASSERT_FALSE(bytes.empty());
  Pcm pcm;
  ASSERT_EQ(bass::DecodeOgg(bytes.data(), bytes.size(), pcm), bass::ERROR_OK);
  EXPECT_EQ(pcm.rate, 44100u);
  EXPECT_EQ(pcm.channels, 1u);
  ASSERT_EQ(pcm.Frames(), sine.size());
  // A sine of amplitude 0.5 has an RMS of about 0.354, so 0.02 allows roughly 6 percent of coding
  // error but not a shifted or wrongly scaled signal.
  EXPECT_LT(Rms(pcm.data, sine), 0.02);
}

TEST(Ogg, KeepsStereoChannelsApart) {
  // Only the left channel sounds, so energy found on the right is leakage from coding or from
  // mixed-up channels.
  auto left = fixture::Sine(32000, 1, 16000, 1000.0, 0.5f);
  std::vector<float> stereo;
  for (float v : left) {
    stereo.push_back(v);
    stereo.push_back(0.0f);
  }
  const auto bytes = fixture::EncodeOgg(32000, 2, stereo);
  Pcm pcm;
  ASSERT_EQ(bass::DecodeOgg(bytes.data(), bytes.size(), pcm), bass::ERROR_OK);
  EXPECT_EQ(pcm.rate, 32000u);
  ASSERT_EQ(pcm.channels, 2u);
  ASSERT_EQ(pcm.Frames(), left.size());
  double leftEnergy = 0, rightEnergy = 0;
  for (size_t i = 0; i < pcm.Frames(); ++i) {
    leftEnergy += pcm.data[2 * i] * pcm.data[2 * i];
    rightEnergy += pcm.data[2 * i + 1] * pcm.data[2 * i + 1];
  }
  // An energy ratio of 100 is an amplitude ratio of 10, or 20 dB; some leakage is allowed because
  // the codec is lossy.
  EXPECT_GT(leftEnergy, 100 * rightEnergy);
}

TEST(Ogg, RejectsGarbageAndSurvivesTruncation) {
  // The bytes start with the genuine Ogg capture pattern, so checking the first four bytes alone
  // would not be enough to refuse them.
  const std::vector<uint8_t> garbage = {'O', 'g', 'g', 'S', 1, 2, 3, 4, 5, 6, 7, 8, 9};
  Pcm pcm;
  EXPECT_EQ(bass::DecodeOgg(garbage.data(), garbage.size(), pcm), bass::ERROR_FILEFORM);
  EXPECT_EQ(bass::DecodeOgg(nullptr, 0, pcm), bass::ERROR_FILEFORM);

  const auto sine = fixture::Sine(44100, 1, 20000, 440.0, 0.5f);
  const auto bytes = fixture::EncodeOgg(44100, 1, sine);
  // A cut file may be refused or decoded in part; either is accepted as long as no more frames
  // come out than went in. Ten bytes end inside the first page header, the last length loses a
  // single byte.
  for (size_t n : {size_t{10}, size_t{100}, bytes.size() / 3, bytes.size() / 2, bytes.size() - 1}) {
    std::vector<uint8_t> part(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
    int r = bass::DecodeOgg(part.data(), part.size(), pcm);
    if (r == bass::ERROR_OK) {
      EXPECT_LE(pcm.Frames(), sine.size()) << n;
    }
  }
}

}  // namespace
