/*
 * Builds audio test data in memory: generated sample vectors, WAV files in several sample formats
 * and Ogg Vorbis streams. Sine and Constant give interleaved floats, which WriteWav quantises into
 * a RIFF container and EncodeOgg feeds to libvorbis. Samples are expected in the range -1 to 1,
 * and the channel count must match the one used to generate them. The byte writers append
 * little-endian values whatever the host.
 */
#include "audio_fixtures/AudioFixtures.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <numbers>

namespace fixture {

void PutU16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}

void PutU32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

namespace {

// One byte at a time: a four-byte range insert into a fresh vector trips GCC 12's false
// -Wstringop-overflow at -O2.
void PutTag(std::vector<uint8_t>& out, const char* tag) {
  // Exactly four characters are taken, without the terminator, so the tag must have at least that
  // many.
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(tag[i]));
}

void PutSample(std::vector<uint8_t>& out, const WavFormat& f, float x) {
  // Louder input is limited to full scale before any conversion, for float output too.
  const double v = std::clamp(static_cast<double>(x), -1.0, 1.0);
  // Code 3 is the WAV code for IEEE float; other codes are written as integers.
  if (f.code == 3) {
    if (f.bits == 64) {
      uint64_t u;
      std::memcpy(&u, &v, 8);
      for (int i = 0; i < 8; ++i) out.push_back(static_cast<uint8_t>(u >> (8 * i)));
    } else {
      float fv = static_cast<float>(v);
      uint32_t u;
      std::memcpy(&u, &fv, 4);
      PutU32(out, u);
    }
    return;
  }
  // Full scale for the bit depth, 32768 for 16 bits.
  const double scale = std::ldexp(1.0, f.bits - 1);
  if (f.bits == 8) {
    // WAV stores 8-bit samples unsigned around 128: -1 gives 0, 0 gives 128, and 1 would give 256,
    // so it is held at 255.
    out.push_back(static_cast<uint8_t>(std::clamp(std::lround(128.0 + v * 128.0), 0L, 255L)));
    return;
  }
  // The positive side has one step less than the negative. At 16 bits, 1.0 scales to 32768 and is
  // held at 32767, while -1.0 reaches -32768; 0.5 becomes 16384, stored as 00 40.
  const auto q = static_cast<int64_t>(
      std::clamp(std::llround(v * scale), static_cast<long long>(-scale), static_cast<long long>(scale - 1)));
  const auto u = static_cast<uint64_t>(q);
  for (int i = 0; i < f.bits / 8; ++i) out.push_back(static_cast<uint8_t>(u >> (8 * i)));
}

}  // namespace

std::vector<uint8_t> WriteWav(const WavFormat& f, const std::vector<float>& samples) {
  // Sizes are reserved and the header is written in place: GCC 12's overflow analysis
  // misreads small appends to these vectors at -O3.
  std::vector<uint8_t> fmt;
  fmt.reserve(64);
  // Bytes in one frame over all channels: 16-bit stereo gives 4, which at 44100 Hz makes a byte
  // rate of 176400.
  const uint16_t block = static_cast<uint16_t>(f.channels * (f.bits / 8));
  // The extensible form puts its marker here and moves the real sample code into the extension
  // below.
  PutU16(fmt, f.extensible ? 0xFFFE : f.code);
  PutU16(fmt, f.channels);
  PutU32(fmt, f.rate);
  PutU32(fmt, f.rate * block);
  PutU16(fmt, block);
  PutU16(fmt, f.bits);
  if (f.extensible) {
    static const uint8_t tail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                     0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
    // Size of what follows: 2 bytes of valid bits, 4 of channel mask and 16 of sub-format, the
    // last made of the code and the tail. The chunk grows from 16 to 40 bytes.
    PutU16(fmt, 22);
    PutU16(fmt, f.bits);
    // Mono is assigned to the front centre speaker; other channel counts get front left and right.
    PutU32(fmt, f.channels == 1 ? 0x4 : 0x3);
    PutU16(fmt, f.code);
    fmt.insert(fmt.end(), tail, tail + 14);
  }
  std::vector<uint8_t> data;
  data.reserve(samples.size() * 8);
  for (float x : samples) PutSample(data, f, x);

  size_t extra = 0;
  // Nine bytes cover the id, the length and a possible padding byte.
  for (const auto& chunk : f.extraChunks) extra += chunk.second.size() + 9;
  std::vector<uint8_t> body;
  body.reserve(64 + fmt.size() + extra + data.size());
  PutTag(body, "WAVE");
  PutTag(body, "fmt ");
  PutU32(body, static_cast<uint32_t>(fmt.size()));
  body.insert(body.end(), fmt.begin(), fmt.end());
  for (const auto& [id, bytes] : f.extraChunks) {
    // The id needs at least four characters; any beyond the fourth are not written.
    body.insert(body.end(), id.begin(), id.begin() + 4);
    PutU32(body, static_cast<uint32_t>(bytes.size()));
    body.insert(body.end(), bytes.begin(), bytes.end());
    // RIFF chunks start at even offsets, but the padding is not part of the stored length: a
    // 3-byte chunk stores 3 and takes 12 bytes with its header.
    if (bytes.size() & 1) body.push_back(0);
  }
  PutTag(body, "data");
  PutU32(body, static_cast<uint32_t>(data.size()));
  body.insert(body.end(), data.begin(), data.end());
  if (data.size() & 1) body.push_back(0);

  std::vector<uint8_t> out(8 + body.size());
  std::memcpy(out.data(), "RIFF", 4);
  // The RIFF length leaves out its own 8 header bytes but includes the "WAVE" tag and all padding.
  const auto size = static_cast<uint32_t>(body.size());
  for (int i = 0; i < 4; ++i) out[4 + i] = static_cast<uint8_t>(size >> (8 * i));
  std::memcpy(out.data() + 8, body.data(), body.size());
  return out;
}

std::vector<uint8_t> EncodeOgg(uint32_t rate, int channels, const std::vector<float>& samples, float quality,
                               int serial) {
  std::vector<uint8_t> out;
  vorbis_info vi;
  vorbis_info_init(&vi);
  // Settings the encoder rejects give an empty result, and the info structure still has to be
  // cleared.
  if (vorbis_encode_init_vbr(&vi, channels, static_cast<long>(rate), quality) != 0) {
    vorbis_info_clear(&vi);
    return out;
  }
  vorbis_comment vc;
  vorbis_comment_init(&vc);
  vorbis_dsp_state vd;
  vorbis_analysis_init(&vd, &vi);
  vorbis_block vb;
  vorbis_block_init(&vd, &vb);
  ogg_stream_state os;
  ogg_stream_init(&os, serial);

  auto put = [&out](const ogg_page& page) {
    out.insert(out.end(), page.header, page.header + page.header_len);
    out.insert(out.end(), page.body, page.body + page.body_len);
  };
  ogg_packet header, comment, code;
  // The three header packets must enter the stream in this order. Flushing them right away makes
  // the audio start on a page of its own, as Ogg Vorbis requires.
  vorbis_analysis_headerout(&vd, &vc, &header, &comment, &code);
  ogg_stream_packetin(&os, &header);
  ogg_stream_packetin(&os, &comment);
  ogg_stream_packetin(&os, &code);
  ogg_page page;
  while (ogg_stream_flush(&os, &page) != 0) put(page);

  // Samples are interleaved, so a trailing incomplete frame is dropped.
  const size_t frames = samples.size() / static_cast<size_t>(channels);
  size_t done = 0;
  bool eos = false;
  while (!eos) {
    // 2500 frames go in as 1024, 1024 and 452, and a fourth pass with none left closes the stream.
    // Empty input goes straight to the closing pass.
    const size_t n = std::min<size_t>(1024, frames - done);
    if (n == 0) {
      // Writing zero frames tells the encoder that the input has ended, so it can release what it
      // still holds and mark the last packet.
      vorbis_analysis_wrote(&vd, 0);
    } else {
      // The encoder wants one array per channel, so the interleaved input is split here.
      float** buf = vorbis_analysis_buffer(&vd, static_cast<int>(n));
      for (size_t i = 0; i < n; ++i)
        for (int c = 0; c < channels; ++c) buf[c][i] = samples[(done + i) * static_cast<size_t>(channels) + c];
      vorbis_analysis_wrote(&vd, static_cast<int>(n));
      done += n;
    }
    // One write may complete no block or several, so the encoder is drained before more input goes
    // in.
    while (vorbis_analysis_blockout(&vd, &vb) == 1) {
      // No packet is requested here because the bitrate stage hands packets out instead.
      vorbis_analysis(&vb, nullptr);
      vorbis_bitrate_addblock(&vb);
      ogg_packet packet;
      while (vorbis_bitrate_flushpacket(&vd, &packet)) {
        ogg_stream_packetin(&os, &packet);
        // Pages come out only once they are full enough, or at the end of the stream.
        while (ogg_stream_pageout(&os, &page) != 0) {
          put(page);
          if (ogg_page_eos(&page)) eos = true;
        }
      }
    }
    // Whatever is still waiting for a full page is forced out, and the loop ends even if no page
    // carried the end mark.
    if (n == 0) {
      while (ogg_stream_flush(&os, &page) != 0) put(page);
      eos = true;
    }
  }
  // Cleared in reverse order of setup; the info goes last because the encoder state refers to it.
  ogg_stream_clear(&os);
  vorbis_block_clear(&vb);
  vorbis_dsp_clear(&vd);
  vorbis_comment_clear(&vc);
  vorbis_info_clear(&vi);
  return out;
}

std::vector<float> Sine(uint32_t rate, int channels, size_t frames, double frequency, float amplitude) {
  std::vector<float> out(frames * static_cast<size_t>(channels));
  for (size_t i = 0; i < frames; ++i) {
    // The product is a double before the division, so no integer rounding occurs. A 1000 Hz tone
    // at 48000 Hz repeats every 48 frames and peaks at frame 12. Every channel gets the same
    // value.
    const float v = amplitude * static_cast<float>(std::sin(2.0 * std::numbers::pi * frequency * i / rate));
    for (int c = 0; c < channels; ++c) out[i * static_cast<size_t>(channels) + c] = v;
  }
  return out;
}

// The length counts samples, not frames: 100 stereo frames give 200 values.
std::vector<float> Constant(int channels, size_t frames, float value) {
  return std::vector<float>(frames * static_cast<size_t>(channels), value);
}

}  // namespace fixture
