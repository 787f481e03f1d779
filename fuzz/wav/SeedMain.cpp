// Writes the seed corpus of the audio decoders: WAV files in every format the reader
// plays, one with extra chunks, two with no whole frame, and two short Ogg Vorbis files.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "audio_fixtures/AudioFixtures.h"

namespace {

bool Write(const std::filesystem::path& dir, const std::string& name, const std::vector<uint8_t>& bytes) {
  std::ofstream out(dir / name, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: wav_seeds <corpus folder>\n");
    return 2;
  }
  const std::filesystem::path dir = argv[1];
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  bool ok = true;
  const auto mono = fixture::Sine(8000, 1, 64, 440.0, 0.5f);
  const auto stereo = fixture::Sine(8000, 2, 64, 440.0, 0.5f);
  struct Kind {
    const char* name;
    uint16_t code, bits;
    bool extensible;
  };
  for (const Kind& k : {Kind{"u8", 1, 8, false}, Kind{"s16", 1, 16, false}, Kind{"s24", 1, 24, false},
                        Kind{"s32", 1, 32, false}, Kind{"f32", 3, 32, false}, Kind{"f64", 3, 64, false},
                        Kind{"ext_s16", 1, 16, true}, Kind{"ext_f32", 3, 32, true}}) {
    for (uint16_t channels : {1, 2}) {
      fixture::WavFormat f;
      f.code = k.code;
      f.bits = k.bits;
      f.extensible = k.extensible;
      f.channels = channels;
      f.rate = 8000;
      ok &= Write(dir, std::string(k.name) + (channels == 1 ? "_mono.wav" : "_stereo.wav"),
                  fixture::WriteWav(f, channels == 1 ? mono : stereo));
    }
  }
  fixture::WavFormat chunks;
  chunks.extraChunks = {{"LIST", {'I', 'N', 'F', 'O', 'x'}}, {"fact", {64, 0, 0, 0}}};
  ok &= Write(dir, "chunks.wav", fixture::WriteWav(chunks, mono));
  // No whole frame: a 44-byte stereo file with an empty data chunk, and one whose data is
  // three bytes of a four-byte frame.
  fixture::WavFormat stereo16;
  stereo16.channels = 2;
  auto empty = fixture::WriteWav(stereo16, {});
  ok &= Write(dir, "empty_data.wav", empty);
  empty.insert(empty.end(), {0x11, 0x22, 0x33});
  empty[4] += 3;
  empty[40] += 3;
  ok &= Write(dir, "part_frame.wav", empty);
  ok &= Write(dir, "mono.ogg", fixture::EncodeOgg(8000, 1, fixture::Sine(8000, 1, 2000, 440.0, 0.5f), 0.0f));
  ok &= Write(dir, "stereo.ogg", fixture::EncodeOgg(11025, 2, fixture::Sine(11025, 2, 2000, 300.0, 0.5f), 0.0f));
  return ok ? 0 : 1;
}
