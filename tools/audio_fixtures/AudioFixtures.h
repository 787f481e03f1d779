#pragma once

// Writers of small audio files for tests: RIFF/WAVE in every sample format the players
// read, and Ogg Vorbis encoded on the spot.

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace fixture {

struct WavFormat {
  uint16_t code = 1;  // 1 integer PCM, 3 IEEE float
  uint16_t channels = 1;
  uint32_t rate = 44100;
  uint16_t bits = 16;
  bool extensible = false;  // write the extensible header with the code as sub-format
  // Chunks written between "fmt " and "data" (id of four characters, body).
  std::vector<std::pair<std::string, std::vector<uint8_t>>> extraChunks;
};

// Interleaved samples in [-1, 1], quantised to the format (integers as x * 2^(bits-1),
// 8 bits offset by 128), so values that are multiples of 2^-(bits-1) come back exactly.
std::vector<uint8_t> WriteWav(const WavFormat& format, const std::vector<float>& samples);

// Interleaved samples encoded as Ogg Vorbis (variable bit rate, quality -0.1 .. 1), as one
// logical stream of the given serial number (streams chained one after another need their
// own numbers).
std::vector<uint8_t> EncodeOgg(uint32_t rate, int channels, const std::vector<float>& samples, float quality = 0.4f,
                               int serial = 1234);

// frames of a sine of the given frequency and amplitude, the same in every channel.
std::vector<float> Sine(uint32_t rate, int channels, size_t frames, double frequency, float amplitude);

// frames of one constant value in every channel.
std::vector<float> Constant(int channels, size_t frames, float value);

void PutU16(std::vector<uint8_t>& out, uint16_t v);
void PutU32(std::vector<uint8_t>& out, uint32_t v);

}  // namespace fixture
