/*
 * Runs the sound library on a device that makes no noise and moves only when a test asks for
 * frames, so playback, slides and ends can be checked to the exact frame. A typical test loads a
 * WAV from memory, takes a channel, plays it, renders some frames and compares the mixed stereo
 * output. Rendering only queues the notifications of ended sounds and finished slides; their
 * callbacks run later, when the test calls ProcessSyncs. The library's state is global, so each
 * test must free the device before the next one starts it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <thread>

#include "audio_fixtures/AudioFixtures.h"
#include "platform/bass/Bass.h"
#include "platform/bass/Decode.h"

namespace {

using namespace bass;

// Gives each test a freshly started null device at 44100 Hz, the rate from which the tests work
// out their frame counts.
class NullDevice : public ::testing::Test {
 protected:
  void SetUp() override {
    // The choice of device has to come before Init, which acts on it.
    UseNullDevice(true);
    ASSERT_TRUE(Init(-1, 44100, 0, nullptr, nullptr));
  }
  void TearDown() override {
    // Frees while the null device is still selected, then restores the default for tests that
    // follow in the same process.
    Free();
    UseNullDevice(false);
  }

  // Returns 0 when loading fails. The encoded bytes are gone once this returns, so the sample must
  // not depend on them. The last parameter limits how many channels the sample can have at once.
  static HSAMPLE LoadWav(const std::vector<float>& samples, uint32_t rate = 44100, uint16_t channels = 1,
                         DWORD max = 65535) {
    fixture::WavFormat f;
    f.rate = rate;
    f.channels = channels;
    const auto bytes = fixture::WriteWav(f, samples);
    return SampleLoad(1, bytes.data(), 0, static_cast<DWORD>(bytes.size()), max, 0);
  }

  static std::vector<float> Render(DWORD frames) {
    // NullRender appends to the vector it is given, so a new one per call holds just the frames of
    // that call, two floats each.
    std::vector<float> out;
    EXPECT_TRUE(NullRender(frames, &out));
    return out;
  }
};

// Left channel of interleaved stereo output.
std::vector<float> Left(const std::vector<float>& stereo) {
  // Expects whole frames: an even number of values, left before right.
  std::vector<float> out;
  for (size_t i = 0; i < stereo.size(); i += 2) out.push_back(stereo[i]);
  return out;
}

// A ramp k / 32768, exact in 16 bits, so every frame is identifiable.
std::vector<float> Ramp(size_t frames) {
  std::vector<float> out;
  // Counting from 1 keeps the first frame distinguishable from silence. Values stay below full
  // scale up to 32767 frames.
  for (size_t i = 0; i < frames; ++i) out.push_back(static_cast<float>(i + 1) / 32768.0f);
  return out;
}

// Collects sync callbacks in the order they arrive, with the thread of the latest. A test passes
// its address as the user pointer, so it must outlive the last ProcessSyncs that can still call
// it.
struct Recorder {
  std::vector<std::pair<DWORD, HSYNC>> calls;  // channel, sync
  std::thread::id thread;
  static void Proc(HSYNC sync, DWORD channel, DWORD, void* user) {
    auto* r = static_cast<Recorder*>(user);
    r->calls.emplace_back(channel, sync);
    r->thread = std::this_thread::get_id();
  }
};

TEST_F(NullDevice, PlaysASampleUnchangedAtTheOutputRate) {
  const auto ramp = Ramp(3000);
  HSAMPLE s = LoadWav(ramp);
  ASSERT_NE(s, 0u);
  HCHANNEL ch = SampleGetChannel(s, 1);
  ASSERT_NE(ch, 0u);
  EXPECT_EQ(ChannelIsActive(ch), ACTIVE_STOPPED);
  ASSERT_TRUE(ChannelPlay(ch, 1));
  EXPECT_EQ(ChannelIsActive(ch), ACTIVE_PLAYING);
  // 3000 frames of ramp and then 1000 of silence. At equal rates and full volume the mono value
  // must reach both sides unaltered.
  auto out = Render(4000);
  for (size_t i = 0; i < 4000; ++i) {
    const float want = i < ramp.size() ? ramp[i] : 0.0f;
    ASSERT_EQ(out[2 * i], want) << i;
    ASSERT_EQ(out[2 * i + 1], want) << i;
  }
  EXPECT_EQ(ChannelIsActive(ch), ACTIVE_STOPPED);
}

TEST_F(NullDevice, PlayWithRestartStartsFromTheBeginning) {
  const auto ramp = Ramp(5000);
  HCHANNEL ch = SampleGetChannel(LoadWav(ramp), 1);
  ChannelPlay(ch, 1);
  Render(1000);
  ChannelPlay(ch, 0);  // no restart: carries on
  // The first render consumed frames 0 to 999, so the next one heard is index 1000.
  EXPECT_EQ(Left(Render(1))[0], ramp[1000]);
  ChannelPlay(ch, 1);
  auto again = Left(Render(10));
  EXPECT_EQ(again[0], ramp[0]);
  EXPECT_EQ(again[9], ramp[9]);
  // After the end, a plain play starts over too.
  Render(6000);
  EXPECT_EQ(ChannelIsActive(ch), ACTIVE_STOPPED);
  ChannelPlay(ch, 0);
  EXPECT_EQ(Left(Render(1))[0], ramp[0]);
}

TEST_F(NullDevice, PlayAtVolumeIsSetVolumeThenPlayInOneCall) {
  // Each way on its own channel, from the middle of a play under a running slide.
  const auto ramp = Ramp(5000);
  HSAMPLE s = LoadWav(ramp);
  const float nan = std::nanf("");
  // An ordinary volume, one above 1, a negative one that is clamped, and one that
  // ChannelSetAttribute refuses.
  for (const float volume : {0.25f, 2.0f, -1.0f, nan}) {
    SCOPED_TRACE(volume);
    BOOL results[2] = {};
    int errors[2] = {};
    float volumes[2] = {};
    BOOL sliding[2] = {};
    float first[2] = {};
    for (int way = 0; way < 2; ++way) {
      HCHANNEL ch = SampleGetChannel(s, 1);
      ChannelSetAttribute(ch, ATTRIB_VOL, 0.5f);
      ChannelPlay(ch, 1);
      ChannelSlideAttribute(ch, ATTRIB_VOL, 1.0f, 1000);
      Render(100);
      // The first way makes two calls, the second the combined one. With NaN the set fails but the
      // play still goes ahead, and the combined call has to match that, including its result and
      // error code.
      if (way == 0) {
        ChannelSetAttribute(ch, ATTRIB_VOL, volume);
        results[way] = ChannelPlay(ch, 1);
      } else {
        results[way] = ChannelPlayAtVolume(ch, volume);
      }
      // Read at once, before the queries below can replace the error code.
      errors[way] = ErrorGetCode();
      ChannelGetAttribute(ch, ATTRIB_VOL, &volumes[way]);
      sliding[way] = ChannelIsSliding(ch, ATTRIB_VOL);
      // Brings both ways to full volume, so the frame rendered next can be compared with the ramp
      // directly.
      ChannelSetAttribute(ch, ATTRIB_VOL, 1.0f);
      first[way] = Left(Render(1))[0];  // from the start again
      // A channel left playing would be mixed into the other way's output.
      ChannelStop(ch);
    }
    EXPECT_TRUE(results[1]);
    EXPECT_EQ(results[0], results[1]);
    EXPECT_EQ(errors[0], errors[1]);
    EXPECT_EQ(volumes[0], volumes[1]);
    EXPECT_EQ(sliding[0], sliding[1]);
    EXPECT_EQ(first[0], ramp[0]);
    EXPECT_EQ(first[1], ramp[0]);
  }
  EXPECT_FALSE(ChannelPlayAtVolume(0, 1.0f));
  EXPECT_EQ(ErrorGetCode(), ERROR_HANDLE);
}

TEST_F(NullDevice, StopHoldsThePositionAndFiresNoEndSync) {
  const auto ramp = Ramp(3000);
  HCHANNEL ch = SampleGetChannel(LoadWav(ramp), 1);
  Recorder rec;
  ChannelSetSync(ch, SYNC_END, 0, Recorder::Proc, &rec);
  ChannelPlay(ch, 1);
  Render(100);
  ChannelStop(ch);
  EXPECT_EQ(ChannelIsActive(ch), ACTIVE_STOPPED);
  EXPECT_EQ(Left(Render(10)), std::vector<float>(10, 0.0f));
  ProcessSyncs();
  EXPECT_TRUE(rec.calls.empty());
  ChannelPlay(ch, 0);
  // The ten frames rendered while stopped must not count: the sound goes on at index 100, not 110.
  EXPECT_EQ(Left(Render(1))[0], ramp[100]);
}

TEST_F(NullDevice, MixesChannelsAtTheirVolumes) {
  HSAMPLE s = LoadWav(fixture::Constant(1, 100, 0.5f));
  HCHANNEL a = SampleGetChannel(s, 1), b = SampleGetChannel(s, 1);
  ASSERT_NE(a, b);
  ChannelSetAttribute(a, ATTRIB_VOL, 0.5f);
  ChannelSetAttribute(b, ATTRIB_VOL, 0.25f);
  float v = 0;
  ASSERT_TRUE(ChannelGetAttribute(b, ATTRIB_VOL, &v));
  EXPECT_EQ(v, 0.25f);
  ChannelPlay(a, 1);
  ChannelPlay(b, 1);
  // 0.25 from the first channel plus 0.125 from the second gives 0.375. With the first raised to 4
  // the sum would be 2.125, which the next check expects cut to 1.
  EXPECT_EQ(Left(Render(1))[0], 0.5f * 0.5f + 0.5f * 0.25f);
  // Loud sums are clipped to full scale.
  ChannelSetAttribute(a, ATTRIB_VOL, 4.0f);
  EXPECT_EQ(Left(Render(1))[0], 1.0f);
}

TEST_F(NullDevice, AVolumeSlideTakesItsTimeInMixedOutput) {
  HCHANNEL ch = SampleGetChannel(LoadWav(fixture::Constant(1, 44100, 0.5f)), 1);
  Recorder rec;
  ChannelSetSync(ch, SYNC_SLIDE, 0, Recorder::Proc, &rec);
  ChannelPlay(ch, 1);
  ASSERT_TRUE(ChannelSlideAttribute(ch, ATTRIB_VOL, 0.0f, 250));
  EXPECT_TRUE(ChannelIsSliding(ch, ATTRIB_VOL));
  auto out = Left(Render(11024));  // 250 ms at 44.1 kHz is 11025 frames
  // The gain falls in a straight line from the first frame: at k = 2756 about a quarter of the
  // slide has passed, so the output is near 0.375.
  for (size_t k : {size_t{0}, size_t{2756}, size_t{5512}, size_t{11000}})
    EXPECT_NEAR(out[k], 0.5f * (1.0f - static_cast<float>(k) / 11025.0f), 1e-5f) << k;
  // The slide has one frame left here, so its gain is still 2/11025 and neither its end nor its
  // sync may have happened.
  EXPECT_GT(out[11023], 0.0f);
  ProcessSyncs();
  EXPECT_TRUE(rec.calls.empty());
  EXPECT_TRUE(ChannelIsSliding(ch, ATTRIB_VOL));
  Render(1);
  EXPECT_FALSE(ChannelIsSliding(ch, ATTRIB_VOL));
  EXPECT_EQ(ProcessSyncs(), 1u);
  ASSERT_EQ(rec.calls.size(), 1u);
  EXPECT_EQ(rec.calls[0].first, ch);
  EXPECT_EQ(Left(Render(10)), std::vector<float>(10, 0.0f));
  EXPECT_EQ(ChannelIsActive(ch), ACTIVE_PLAYING);  // a fade to silence does not stop
}

TEST_F(NullDevice, ANewSlideOrASetReplacesTheOldSlideWithoutItsSync) {
  HCHANNEL ch = SampleGetChannel(LoadWav(fixture::Constant(1, 44100, 0.5f)), 1);
  Recorder rec;
  ChannelSetSync(ch, SYNC_SLIDE, 0, Recorder::Proc, &rec);
  ChannelPlay(ch, 1);
  ChannelSlideAttribute(ch, ATTRIB_VOL, 0.0f, 100);
  // 100 ms is 4410 frames, so 2205 of them bring the volume from 1 to 0.5.
  Render(2205);                                      // half way: volume 0.5
  ChannelSlideAttribute(ch, ATTRIB_VOL, 1.0f, 100);  // the full 100 ms again, from 0.5
  EXPECT_NEAR(Left(Render(1))[0], 0.25f, 1e-6f);
  // With the frame above this makes 4409 of the new slide's 4410 frames, well past the point where
  // the replaced slide would have ended. No sync may be queued yet; the single frame after it
  // completes the slide.
  Render(4408);
  ProcessSyncs();
  EXPECT_TRUE(rec.calls.empty());
  Render(1);
  ProcessSyncs();
  EXPECT_EQ(rec.calls.size(), 1u);
  float v = 0;
  ChannelGetAttribute(ch, ATTRIB_VOL, &v);
  EXPECT_EQ(v, 1.0f);

  ChannelSlideAttribute(ch, ATTRIB_VOL, 0.0f, 100);
  Render(100);
  ChannelSetAttribute(ch, ATTRIB_VOL, 0.75f);
  EXPECT_FALSE(ChannelIsSliding(ch, ATTRIB_VOL));
  // Far beyond the 4410 frames of the cancelled slide, so a sync from it would have shown up by
  // now. The sample is long enough to be sounding still.
  Render(10000);
  ProcessSyncs();
  EXPECT_EQ(rec.calls.size(), 1u);
  EXPECT_EQ(Left(Render(1))[0], 0.5f * 0.75f);
}

TEST_F(NullDevice, ASlideOfNoTimeSetsAtOnceAndStillNotifies) {
  HCHANNEL ch = SampleGetChannel(LoadWav(fixture::Constant(1, 100, 0.5f)), 1);
  Recorder rec;
  ChannelSetSync(ch, SYNC_SLIDE, 0, Recorder::Proc, &rec);
  ChannelSlideAttribute(ch, ATTRIB_VOL, 0.5f, 0);
  float v = 0;
  ChannelGetAttribute(ch, ATTRIB_VOL, &v);
  EXPECT_EQ(v, 0.5f);
  // Even a slide that finishes inside the call only queues its sync; the callback waits for this
  // pass.
  EXPECT_EQ(ProcessSyncs(), 1u);
}

TEST_F(NullDevice, SlidesAdvanceOnStoppedChannels) {
  HCHANNEL ch = SampleGetChannel(LoadWav(fixture::Constant(1, 100, 0.5f)), 1);
  Recorder rec;
  ChannelSetSync(ch, SYNC_SLIDE, 0, Recorder::Proc, &rec);
  ChannelSlideAttribute(ch, ATTRIB_VOL, 0.0f, 1000);
  // One second of frames completes the 1000 ms slide although the channel was never played.
  Render(44100);
  EXPECT_EQ(ProcessSyncs(), 1u);
}

TEST_F(NullDevice, EndSyncsRunOnlyInProcessSyncsInOrder) {
  HSAMPLE s = LoadWav(Ramp(500));
  HCHANNEL a = SampleGetChannel(s, 1), b = SampleGetChannel(s, 1);
  Recorder rec;
  // SYNC_MIXTIME makes no difference here: the callback is held back until ProcessSyncs like the
  // other one.
  HSYNC sa = ChannelSetSync(a, SYNC_END | SYNC_MIXTIME, 0, Recorder::Proc, &rec);
  HSYNC sb = ChannelSetSync(b, SYNC_END, 0, Recorder::Proc, &rec);
  ASSERT_NE(sa, 0u);
  ASSERT_NE(sb, 0u);
  ChannelPlay(a, 1);
  Render(200);
  ChannelPlay(b, 1);
  // The first channel had 300 of its 500 frames left and ends inside this render; the second stops
  // at 400 and ends 100 frames into the next. The queue keeps that order.
  Render(400);  // a ends
  EXPECT_TRUE(rec.calls.empty());
  Render(400);  // b ends
  EXPECT_TRUE(rec.calls.empty());
  EXPECT_EQ(ProcessSyncs(), 2u);
  ASSERT_EQ(rec.calls.size(), 2u);
  EXPECT_EQ(rec.calls[0], std::make_pair(a, sa));
  EXPECT_EQ(rec.calls[1], std::make_pair(b, sb));
  EXPECT_EQ(rec.thread, std::this_thread::get_id());
  // Not one-time: the next end fires again.
  ChannelPlay(a, 1);
  Render(1000);
  // The second channel is not playing any more, so one sync is due, not two.
  EXPECT_EQ(ProcessSyncs(), 1u);
}

TEST_F(NullDevice, OneTimeSyncsFireOnce) {
  HCHANNEL ch = SampleGetChannel(LoadWav(Ramp(100)), 1);
  Recorder rec;
  ChannelSetSync(ch, SYNC_END | SYNC_ONETIME, 0, Recorder::Proc, &rec);
  // The sound ends three times, but the sync is used up by the first delivery.
  for (int i = 0; i < 3; ++i) {
    ChannelPlay(ch, 1);
    Render(200);
    ProcessSyncs();
  }
  EXPECT_EQ(rec.calls.size(), 1u);
}

TEST_F(NullDevice, QueuedSyncsOfRemovedSyncsOrFreedChannelsAreDropped) {
  HSAMPLE s = LoadWav(Ramp(100));
  HCHANNEL a = SampleGetChannel(s, 1);
  Recorder rec;
  HSYNC sync = ChannelSetSync(a, SYNC_END, 0, Recorder::Proc, &rec);
  ChannelPlay(a, 1);
  Render(200);
  // The end is already queued at this point. Removing the sync must also drop the queued call,
  // since its user pointer may not be valid afterwards.
  ASSERT_TRUE(ChannelRemoveSync(a, sync));
  EXPECT_EQ(ProcessSyncs(), 0u);

  ChannelSetSync(a, SYNC_END, 0, Recorder::Proc, &rec);
  ChannelPlay(a, 1);
  Render(200);
  // Freeing the sample takes its channels and their syncs along, including the end that is
  // waiting.
  SampleFree(s);
  EXPECT_EQ(ProcessSyncs(), 0u);
  EXPECT_TRUE(rec.calls.empty());
}

// A sync that queues further syncs: those wait for the next pass.
void Chain(HSYNC, DWORD channel, DWORD, void* user) {
  ++*static_cast<int*>(user);
  // A slide of no time queues the same sync again at once. A pass that ran until its queue was
  // empty would never return, so a pass handles only what was queued when it began.
  ChannelSlideAttribute(channel, ATTRIB_VOL, 0.5f, 0);
}

TEST_F(NullDevice, SyncsQueuedBySyncsRunInTheNextPass) {
  HCHANNEL ch = SampleGetChannel(LoadWav(Ramp(100)), 1);
  int count = 0;
  ChannelSetSync(ch, SYNC_SLIDE, 0, Chain, &count);
  ChannelSlideAttribute(ch, ATTRIB_VOL, 0.5f, 0);
  EXPECT_EQ(ProcessSyncs(), 1u);
  EXPECT_EQ(ProcessSyncs(), 1u);
  EXPECT_EQ(count, 2);
}

TEST_F(NullDevice, PauseStopsTimeAndStartResumes) {
  const auto ramp = Ramp(3000);
  HCHANNEL ch = SampleGetChannel(LoadWav(ramp), 1);
  ChannelPlay(ch, 1);
  Render(100);
  ASSERT_TRUE(Pause());
  EXPECT_EQ(ChannelIsActive(ch), ACTIVE_PAUSED);
  // 10 ms is 441 frames, fewer than the 1000 rendered next, yet the slide must still be pending
  // because paused time doesn't count.
  ChannelSlideAttribute(ch, ATTRIB_VOL, 0.0f, 10);
  EXPECT_EQ(Left(Render(1000)), std::vector<float>(1000, 0.0f));
  EXPECT_TRUE(ChannelIsSliding(ch, ATTRIB_VOL));
  ChannelSetAttribute(ch, ATTRIB_VOL, 1.0f);
  ASSERT_TRUE(Start());
  EXPECT_EQ(ChannelIsActive(ch), ACTIVE_PLAYING);
  EXPECT_EQ(Left(Render(1))[0], ramp[100]);
}

TEST_F(NullDevice, ResamplesToTheOutputRate) {
  // 22050 Hz: every source frame lasts two output frames; a constant stays constant.
  HCHANNEL ch = SampleGetChannel(LoadWav(fixture::Constant(1, 1000, 0.5f), 22050), 1);
  ChannelPlay(ch, 1);
  auto out = Left(Render(2100));
  size_t sounding = 0;
  for (float v : out)
    if (v != 0.0f) {
      // Interpolating towards silence at the edges would give values between 0 and 0.5, which this
      // rules out.
      EXPECT_EQ(v, 0.5f);
      ++sounding;
    }
  EXPECT_NEAR(static_cast<double>(sounding), 2000.0, 2.0);

  // 88200 Hz stereo: half as long, channels kept apart.
  std::vector<float> stereo;
  for (int i = 0; i < 1000; ++i) {
    stereo.push_back(0.25f);
    stereo.push_back(-0.25f);
  }
  // The first channel has already ended, so this output holds the new sound alone. 1000 frames at
  // twice the output rate last 500, so frame 499 sounds and frame 550 is silent.
  HCHANNEL fast = SampleGetChannel(LoadWav(stereo, 88200, 2), 1);
  ChannelPlay(fast, 1);
  auto mixed = Render(600);
  EXPECT_EQ(mixed[0], 0.25f);
  EXPECT_EQ(mixed[1], -0.25f);
  EXPECT_EQ(mixed[2 * 499], 0.25f);
  EXPECT_EQ(mixed[2 * 550], 0.0f);
}

TEST_F(NullDevice, SamplesFromMemoryInBothFormats) {
  const auto sine = fixture::Sine(44100, 1, 4410, 440.0, 0.5f);
  const auto ogg = fixture::EncodeOgg(44100, 1, sine);
  // A trailing byte past the length, as callers that over-allocate pass.
  auto buffer = ogg;
  buffer.push_back(0);
  // The length passed leaves the extra byte out.
  HSAMPLE s = SampleLoad(1, buffer.data(), 0, static_cast<DWORD>(ogg.size()), 10, 0);
  ASSERT_NE(s, 0u) << ErrorGetCode();
  Pcm expect;
  ASSERT_EQ(DecodeOgg(ogg.data(), ogg.size(), expect), ERROR_OK);
  HCHANNEL ch = SampleGetChannel(s, 1);
  ChannelPlay(ch, 1);
  auto out = Left(Render(4410));
  // At the same rate and full volume the mixer must give the direct decoder's values bit for bit,
  // and exactly 4410 of them.
  EXPECT_EQ(out, expect.data);

  const std::vector<uint8_t> junk = {'J', 'U', 'N', 'K', 0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(SampleLoad(1, junk.data(), 0, static_cast<DWORD>(junk.size()), 1, 0), 0u);
  EXPECT_EQ(ErrorGetCode(), ERROR_FILEFORM);
  // Loading by file name is refused, and so is a memory block of length 0.
  EXPECT_EQ(SampleLoad(0, "file.wav", 0, 0, 1, 0), 0u);
  EXPECT_EQ(SampleLoad(1, ogg.data(), 0, 0, 1, 0), 0u);
}

TEST_F(NullDevice, ChannelsPerSampleAreLimitedAndFreedWithIt) {
  HSAMPLE s = LoadWav(Ramp(100), 44100, 1, 2);
  HCHANNEL a = SampleGetChannel(s, 1), b = SampleGetChannel(s, 1);
  EXPECT_NE(a, 0u);
  EXPECT_NE(b, 0u);
  EXPECT_EQ(SampleGetChannel(s, 1), 0u);
  EXPECT_EQ(ErrorGetCode(), ERROR_NOCHAN);
  ChannelPlay(a, 1);
  // With 0 as the second argument an existing idle channel is handed out again, so this works
  // although the limit of two is reached.
  EXPECT_EQ(SampleGetChannel(s, 0), b);  // the idle one
  ASSERT_TRUE(SampleFree(s));
  // A freed channel also reads as stopped; only the error code tells it from a channel that is
  // merely idle.
  EXPECT_EQ(ChannelIsActive(a), ACTIVE_STOPPED);
  EXPECT_EQ(ErrorGetCode(), ERROR_HANDLE);
  EXPECT_FALSE(ChannelPlay(b, 1));
}

TEST_F(NullDevice, HandleZeroDoesNothingEverywhere) {
  float v = 0;
  // The casts bring the different return types to one, which works because 0 is the failing result
  // in each case. The other arguments are valid, so the handle is what gets refused.
  const std::vector<std::pair<const char*, std::function<DWORD()>>> calls = {
      {"SampleFree", [] { return static_cast<DWORD>(SampleFree(0)); }},
      {"SampleGetChannel", [] { return SampleGetChannel(0, 1); }},
      {"StreamFree", [] { return static_cast<DWORD>(StreamFree(0)); }},
      {"ChannelPlay", [] { return static_cast<DWORD>(ChannelPlay(0, 1)); }},
      {"ChannelStop", [] { return static_cast<DWORD>(ChannelStop(0)); }},
      {"ChannelIsActive", [] { return ChannelIsActive(0); }},
      {"ChannelSetAttribute", [] { return static_cast<DWORD>(ChannelSetAttribute(0, ATTRIB_VOL, 1)); }},
      {"ChannelGetAttribute", [&v] { return static_cast<DWORD>(ChannelGetAttribute(0, ATTRIB_VOL, &v)); }},
      {"ChannelSlideAttribute", [] { return static_cast<DWORD>(ChannelSlideAttribute(0, ATTRIB_VOL, 0, 100)); }},
      {"ChannelIsSliding", [] { return static_cast<DWORD>(ChannelIsSliding(0, ATTRIB_VOL)); }},
      {"ChannelSetSync", [] { return ChannelSetSync(0, SYNC_END, 0, Recorder::Proc, nullptr); }},
      {"ChannelRemoveSync", [] { return static_cast<DWORD>(ChannelRemoveSync(0, 1)); }},
  };
  for (const auto& [name, call] : calls) {
    EXPECT_EQ(call(), 0u) << name;
    EXPECT_EQ(ErrorGetCode(), ERROR_HANDLE) << name;
  }
}

TEST_F(NullDevice, RejectsBadArguments) {
  HCHANNEL ch = SampleGetChannel(LoadWav(Ramp(10)), 1);
  EXPECT_FALSE(ChannelSetAttribute(ch, 1, 0.5f));
  EXPECT_EQ(ErrorGetCode(), ERROR_ILLTYPE);
  EXPECT_FALSE(ChannelSetAttribute(ch, ATTRIB_VOL, std::nanf("")));
  EXPECT_EQ(ErrorGetCode(), ERROR_ILLPARAM);
  // A negative volume is accepted and stored as 0, unlike NaN, which is refused.
  EXPECT_TRUE(ChannelSetAttribute(ch, ATTRIB_VOL, -3.0f));
  float v = 1;
  ChannelGetAttribute(ch, ATTRIB_VOL, &v);
  EXPECT_EQ(v, 0.0f);
  EXPECT_EQ(ChannelSetSync(ch, 99, 0, Recorder::Proc, nullptr), 0u);
  EXPECT_EQ(ChannelSetSync(ch, SYNC_END, 0, nullptr, nullptr), 0u);
  // The fixture has already started the device, and a second Init without a Free in between fails.
  EXPECT_FALSE(Init(-1, 44100, 0, nullptr, nullptr));
  EXPECT_EQ(ErrorGetCode(), ERROR_ALREADY);
  EXPECT_TRUE(SetConfig(34, 4));
  EXPECT_EQ(GetConfig(34), 4u);
}

// Uses no fixture because it needs the library not to be started, which holds only if earlier
// tests have freed their device.
TEST(NoDevice, CallsFailBeforeInit) {
  EXPECT_FALSE(Free());
  EXPECT_EQ(ErrorGetCode(), ERROR_INIT);
  EXPECT_EQ(SampleLoad(1, "RIFF", 0, 4, 1, 0), 0u);
  EXPECT_EQ(ErrorGetCode(), ERROR_INIT);
  EXPECT_FALSE(NullRender(10, nullptr));
  EXPECT_EQ(ProcessSyncs(), 0u);
  EXPECT_FALSE(Init(5, 44100, 0, nullptr, nullptr));
  EXPECT_EQ(ErrorGetCode(), ERROR_DEVICE);
}

TEST(NoDevice, DeviceZeroIsTheNullDevice) {
  // Device 0 selects the null device without UseNullDevice, and a rate of 0 is accepted. Rendering
  // with no vector advances time and discards the output.
  ASSERT_TRUE(Init(0, 0, 0, nullptr, nullptr));
  EXPECT_TRUE(NullRender(10, nullptr));
  EXPECT_TRUE(Free());
}

}  // namespace
