#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <thread>

#include "audio_fixtures/AudioFixtures.h"
#include "platform/bass/Bass.h"
#include "platform/bass/Decode.h"

namespace {

using namespace bass;

// A file in memory behind the four procedures, counting what the library does with it.
struct MemFile {
  std::vector<uint8_t> bytes;
  size_t pos = 0;
  size_t reads = 0;
  int closes = 0;
  bool failSeeks = false;
  QWORD claimed = 0;  // a length the file reports beyond its bytes (0: the true one)
  std::vector<QWORD> seeks;
  std::mutex mu;
  std::set<std::thread::id> readers;

  static void Close(void* u) { ++static_cast<MemFile*>(u)->closes; }
  static QWORD Length(void* u) {
    auto* f = static_cast<MemFile*>(u);
    return f->claimed != 0 ? f->claimed : f->bytes.size();
  }
  static DWORD Read(void* buffer, DWORD length, void* u) {
    auto* f = static_cast<MemFile*>(u);
    {
      std::lock_guard<std::mutex> lock(f->mu);
      f->readers.insert(std::this_thread::get_id());
    }
    size_t n = std::min<size_t>(length, f->bytes.size() - f->pos);
    std::memcpy(buffer, f->bytes.data() + f->pos, n);
    f->pos += n;
    ++f->reads;
    return static_cast<DWORD>(n);
  }
  static BOOL Seek(QWORD offset, void* u) {
    auto* f = static_cast<MemFile*>(u);
    if (f->failSeeks || offset > f->bytes.size()) return 0;
    f->seeks.push_back(offset);
    f->pos = static_cast<size_t>(offset);
    return 1;
  }
};

const FileProcs kProcs{MemFile::Close, MemFile::Length, MemFile::Read, MemFile::Seek};

std::vector<float> Left(const std::vector<float>& stereo) {
  std::vector<float> out;
  for (size_t i = 0; i < stereo.size(); i += 2) out.push_back(stereo[i]);
  return out;
}

struct Counter {
  int ends = 0;
  std::thread::id thread;
  std::atomic<bool>* inPass = nullptr;
  bool outsidePass = false;
  static void Proc(HSYNC, DWORD, DWORD, void* user) {
    auto* c = static_cast<Counter*>(user);
    ++c->ends;
    c->thread = std::this_thread::get_id();
    if (c->inPass && !*c->inPass) c->outsidePass = true;
  }
};

class NullStream : public ::testing::Test {
 protected:
  void SetUp() override {
    UseNullDevice(true);
    ASSERT_TRUE(Init(-1, 44100, 0, nullptr, nullptr));
  }
  void TearDown() override {
    Free();
    UseNullDevice(false);
  }
};

// Noise compresses badly, so the file is larger than what the decoder reads when it opens.
std::vector<float> Noise(size_t count) {
  std::vector<float> out(count);
  uint32_t x = 12345;
  for (float& v : out) {
    x = x * 1664525u + 1013904223u;
    v = static_cast<float>(static_cast<int32_t>(x >> 8) - (1 << 23)) / static_cast<float>(1 << 24);
  }
  return out;
}

TEST_F(NullStream, DecodesOggWhileItPlays) {
  const auto sine = Noise(2 * 100000);
  MemFile file;
  file.bytes = fixture::EncodeOgg(44100, 2, sine);
  Pcm expect;
  ASSERT_EQ(DecodeOgg(file.bytes.data(), file.bytes.size(), expect), ERROR_OK);

  HSTREAM s = StreamCreateFileUser(STREAMFILE_BUFFER, 0, &kProcs, &file);
  ASSERT_NE(s, 0u) << ErrorGetCode();
  Counter c;
  ChannelSetSync(s, SYNC_END, 0, Counter::Proc, &c);
  ASSERT_TRUE(ChannelPlay(s, 1));
  std::vector<float> out;
  NullRender(1000, &out);
  const size_t readsAfterFirstBlock = file.reads;
  NullRender(110000, &out);
  EXPECT_GT(file.reads, readsAfterFirstBlock);  // read on demand, not all at the start
  ASSERT_GE(out.size(), expect.data.size());
  for (size_t i = 0; i < expect.data.size(); ++i) ASSERT_EQ(out[i], std::clamp(expect.data[i], -1.0f, 1.0f)) << i;
  EXPECT_EQ(ChannelIsActive(s), ACTIVE_STOPPED);
  EXPECT_EQ(ProcessSyncs(), 1u);
  EXPECT_EQ(c.ends, 1);

  // A seek of the opening decoder lands inside the file, not only at its start.
  EXPECT_TRUE(std::any_of(file.seeks.begin(), file.seeks.end(), [](QWORD o) { return o != 0; }));

  // Restart seeks back and plays the same again.
  ChannelPlay(s, 1);
  std::vector<float> again;
  NullRender(1000, &again);
  EXPECT_EQ(std::vector<float>(again.begin(), again.end()),
            std::vector<float>(expect.data.begin(), expect.data.begin() + 2000));

  EXPECT_EQ(file.closes, 0);
  ASSERT_TRUE(StreamFree(s));
  EXPECT_EQ(file.closes, 1);
  EXPECT_FALSE(ChannelPlay(s, 1));
  EXPECT_FALSE(StreamFree(s));
  EXPECT_EQ(file.closes, 1);
}

TEST_F(NullStream, ReadsWaveFilesThroughTheProcedures) {
  MemFile file;
  std::vector<float> ramp;
  for (int i = 0; i < 500; ++i) ramp.push_back(static_cast<float>(i) / 1024.0f);
  file.bytes = fixture::WriteWav(fixture::WavFormat{}, ramp);
  HSTREAM s = StreamCreateFileUser(STREAMFILE_BUFFER, 0, &kProcs, &file);
  ASSERT_NE(s, 0u);
  ChannelPlay(s, 1);
  std::vector<float> out;
  NullRender(500, &out);
  EXPECT_EQ(Left(out), ramp);
  StreamFree(s);

  // A length far beyond the bytes (a damaged pack directory): only what arrives is held.
  file.claimed = QWORD{1} << 30;
  s = StreamCreateFileUser(STREAMFILE_BUFFER, 0, &kProcs, &file);
  ASSERT_NE(s, 0u);
  ChannelPlay(s, 1);
  out.clear();
  NullRender(500, &out);
  EXPECT_EQ(Left(out), ramp);
  StreamFree(s);
}

TEST_F(NullStream, RefusesFilesItCannotPlay) {
  MemFile file;
  file.bytes = {'n', 'o', 't', ' ', 'm', 'u', 's', 'i', 'c', 0, 0, 0, 0};
  EXPECT_EQ(StreamCreateFileUser(STREAMFILE_BUFFER, 0, &kProcs, &file), 0u);
  EXPECT_EQ(ErrorGetCode(), ERROR_FILEFORM);
  file.bytes = {'O', 'g', 'g', 'S', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(StreamCreateFileUser(STREAMFILE_BUFFER, 0, &kProcs, &file), 0u);
  file.bytes.clear();
  EXPECT_EQ(StreamCreateFileUser(STREAMFILE_BUFFER, 0, &kProcs, &file), 0u);
  EXPECT_EQ(file.closes, 0);
  EXPECT_EQ(StreamCreateFileUser(STREAMFILE_BUFFER, 0, nullptr, &file), 0u);
  EXPECT_EQ(StreamCreateFileUser(2, 0, &kProcs, &file), 0u);
}

// A wave file whose data holds no whole frame is a sound of no length, as a sample and as a
// stream: it plays silence, stops at once and says it ended.
TEST_F(NullStream, SoundsWithoutAWholeFramePlaySilenceAndEnd) {
  const struct {
    const char* what;
    uint16_t channels, bits;
    uint8_t dataBytes;
  } cases[] = {
      {"stereo 16-bit, empty data", 2, 16, 0},
      {"stereo 16-bit, three bytes of a frame", 2, 16, 3},
      {"mono 24-bit, two bytes of a frame", 1, 24, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fixture::WavFormat f;
    f.channels = c.channels;
    f.bits = c.bits;
    MemFile file;
    file.bytes = fixture::WriteWav(f, {});
    ASSERT_EQ(file.bytes.size(), 44u);
    file.bytes.insert(file.bytes.end(), c.dataBytes, 0x55);
    file.bytes[4] = static_cast<uint8_t>(file.bytes[4] + c.dataBytes);  // RIFF size
    file.bytes[40] = c.dataBytes;                                       // data size

    const HSAMPLE sample = SampleLoad(1, file.bytes.data(), 0, static_cast<DWORD>(file.bytes.size()), 4, 0);
    ASSERT_NE(sample, 0u) << ErrorGetCode();
    const HSTREAM stream = StreamCreateFileUser(STREAMFILE_BUFFER, 0, &kProcs, &file);
    ASSERT_NE(stream, 0u) << ErrorGetCode();
    for (const DWORD channel : {SampleGetChannel(sample, 1), static_cast<DWORD>(stream)}) {
      Counter ended;
      ASSERT_NE(ChannelSetSync(channel, SYNC_END, 0, Counter::Proc, &ended), 0u);
      ASSERT_TRUE(ChannelPlay(channel, 1));
      std::vector<float> out;
      ASSERT_TRUE(NullRender(64, &out));
      EXPECT_EQ(out, std::vector<float>(2 * 64, 0.0f));
      EXPECT_EQ(ChannelIsActive(channel), ACTIVE_STOPPED);
      ProcessSyncs();
      EXPECT_EQ(ended.ends, 1);
    }
    EXPECT_TRUE(StreamFree(stream));
    EXPECT_TRUE(SampleFree(sample));
  }
}

TEST_F(NullStream, FreeClosesTheStreamsLeft) {
  MemFile file;
  file.bytes = fixture::EncodeOgg(44100, 1, fixture::Sine(44100, 1, 5000, 440.0, 0.5f));
  ASSERT_NE(StreamCreateFileUser(STREAMFILE_BUFFER, 0, &kProcs, &file), 0u);
  Free();
  EXPECT_EQ(file.closes, 1);
  ASSERT_TRUE(Init(-1, 44100, 0, nullptr, nullptr));
}

// The real device on SDL (its dummy driver under test): mixing runs on SDL's thread, syncs
// still arrive on the thread that runs the passes, and only inside them.
class SdlDevice : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    UseNullDevice(false);
    ASSERT_TRUE(Init(-1, 44100, 0, nullptr, nullptr)) << ErrorGetCode() << " " << SDL_GetError();
  }
  void TearDown() override { Free(); }

  // Runs passes until done() holds; the device plays in real time, so this waits a while.
  template <typename F>
  static bool RunPasses(std::atomic<bool>& inPass, F done) {
    for (int i = 0; i < 2000 && !done(); ++i) {
      inPass = true;
      ProcessSyncs();
      inPass = false;
      SDL_Delay(5);
    }
    return done();
  }
};

// A device opened early is the one the next Init of its rate takes; an Init of another
// rate, or one that is to use the null device, closes it first. Free leaves none open.
TEST(SdlEarlyDevice, InitTakesOrClosesTheDeviceOpenedBeforeIt) {
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  const struct {
    const char* what;
    DWORD rate;
    bool null;
  } cases[] = {{"the same rate", 44100, false}, {"another rate", 22050, false}, {"the null device", 44100, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    UseNullDevice(false);
    OpenDeviceEarly(44100);
    UseNullDevice(c.null);
    ASSERT_TRUE(Init(-1, c.rate, 0, nullptr, nullptr)) << ErrorGetCode() << " " << SDL_GetError();
    EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO) != 0, !c.null);
    EXPECT_EQ(NullRender(16, nullptr) != 0, c.null);
    ASSERT_TRUE(Free());
    EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);
  }
  UseNullDevice(false);
}

TEST_F(SdlDevice, SyncsArriveOnTheMainThreadInsideAPass) {
  fixture::WavFormat f;
  const auto bytes = fixture::WriteWav(f, fixture::Constant(1, 2205, 0.25f));
  HSAMPLE sample = SampleLoad(1, bytes.data(), 0, static_cast<DWORD>(bytes.size()), 4, 0);
  HCHANNEL ch = SampleGetChannel(sample, 1);
  std::atomic<bool> inPass{false};
  Counter end, slide;
  end.inPass = slide.inPass = &inPass;
  ChannelSetSync(ch, SYNC_END | SYNC_MIXTIME, 0, Counter::Proc, &end);
  ChannelSetSync(ch, SYNC_SLIDE | SYNC_MIXTIME, 0, Counter::Proc, &slide);
  ChannelPlay(ch, 1);
  ChannelSlideAttribute(ch, ATTRIB_VOL, 0.0f, 20);
  EXPECT_TRUE(RunPasses(inPass, [&] { return end.ends > 0 && slide.ends > 0; }));
  EXPECT_EQ(end.thread, std::this_thread::get_id());
  EXPECT_EQ(slide.thread, std::this_thread::get_id());
  EXPECT_FALSE(end.outsidePass);
  EXPECT_FALSE(slide.outsidePass);
}

TEST_F(SdlDevice, StreamsPlayAndFreeWhileTheDeviceRuns) {
  MemFile file;
  file.bytes = fixture::EncodeOgg(44100, 1, fixture::Sine(44100, 1, 4410, 440.0, 0.5f));
  HSTREAM s = StreamCreateFileUser(STREAMFILE_BUFFER, 0, &kProcs, &file);
  ASSERT_NE(s, 0u);
  std::atomic<bool> inPass{false};
  Counter end;
  end.inPass = &inPass;
  ChannelSetSync(s, SYNC_END, 0, Counter::Proc, &end);
  ChannelPlay(s, 1);
  EXPECT_TRUE(RunPasses(inPass, [&] { return end.ends > 0; }));
  // The mixer thread read the file as it played.
  {
    std::lock_guard<std::mutex> lock(file.mu);
    EXPECT_GE(file.readers.size(), 2u);
  }
  // Freed while playing: once StreamFree returns the file is no longer touched.
  ChannelPlay(s, 1);
  SDL_Delay(20);
  ASSERT_TRUE(StreamFree(s));
  const size_t pos = file.pos;
  file.bytes.clear();
  file.bytes.shrink_to_fit();
  SDL_Delay(50);
  EXPECT_EQ(file.pos, pos);
  EXPECT_EQ(file.closes, 1);
}

TEST_F(SdlDevice, PauseHoldsChannelsUntilStart) {
  fixture::WavFormat f;
  const auto bytes = fixture::WriteWav(f, fixture::Constant(1, 4410, 0.25f));
  HCHANNEL ch = SampleGetChannel(SampleLoad(1, bytes.data(), 0, static_cast<DWORD>(bytes.size()), 1, 0), 1);
  Pause();
  ChannelPlay(ch, 1);
  EXPECT_EQ(ChannelIsActive(ch), ACTIVE_PAUSED);
  SDL_Delay(200);  // longer than the sample: it would have ended if time ran
  EXPECT_EQ(ChannelIsActive(ch), ACTIVE_PAUSED);
  Start();
  std::atomic<bool> inPass{false};
  EXPECT_TRUE(RunPasses(inPass, [&] { return ChannelIsActive(ch) == ACTIVE_STOPPED; }));
}

TEST_F(SdlDevice, AHoldKeepsTheMixerWaitingAndCallsWorkWithin) {
  fixture::WavFormat f;
  const auto bytes = fixture::WriteWav(f, fixture::Constant(1, 4410, 0.25f));
  HCHANNEL ch = SampleGetChannel(SampleLoad(1, bytes.data(), 0, static_cast<DWORD>(bytes.size()), 1, 0), 1);
  {
    const Hold hold;
    const Hold nested;
    EXPECT_TRUE(ChannelPlayAtVolume(ch, 0.5f));
    SDL_Delay(200);  // longer than the sample: it would have ended if mixing ran
    EXPECT_EQ(ChannelIsActive(ch), ACTIVE_PLAYING);
    EXPECT_FALSE(Free());
    EXPECT_EQ(ErrorGetCode(), ERROR_ALREADY);
  }
  std::atomic<bool> inPass{false};
  EXPECT_TRUE(RunPasses(inPass, [&] { return ChannelIsActive(ch) == ACTIVE_STOPPED; }));
}

}  // namespace
