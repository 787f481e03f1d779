/*
 * Plays short effects through the sound system and judges them by the samples that come out. A
 * test writes its files under the fixture's root, lets the system create a sound by name, renders
 * a stretch of time with Run and reduces the output with Sequence, which yields one value for a
 * steady tone and nothing for silence. Time advances only by rendering, so lengths can be checked
 * without waiting. Load failures are recognised by the text they leave in the log.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "corvex/files/PackBuilder.h"
#include "corvex/foundation/Log.h"
#include "corvex/sound/ResourceSound.h"
#include "support/SoundTestSupport.h"

namespace {

using soundtest::kRate;
using soundtest::Tone;

// The text is static because the log is handed the object by pointer and the tests keep none. It
// is therefore shared between tests and has to be cleared before the step under test.
struct Capture : base::LogOutput {
  void Write(const std::u16string& text) override { captured += text; }
  static inline std::u16string captured;
};

class Effects : public soundtest::SoundTest {
 protected:
  void SetUp() override {
    SoundTest::SetUp();
    // The first number is the level, the second the length in seconds; the times in the tests are
    // chosen around this half second.
    root.Write("sfx/click.wav", Tone(0.5f, 0.5));
  }
};

TEST_F(Effects, ASoundPlaysItsSampleFromTheStart) {
  std::unique_ptr<Sound> s(sys->CreateSound("sfx/click"));
  ASSERT_NE(s->GetChannel(), 0u);
  EXPECT_TRUE(s->GetResource()->IsLoaded());
  EXPECT_FALSE(s->IsPlaying());
  s->Play();
  EXPECT_TRUE(s->IsPlaying());
  EXPECT_EQ(Sequence(Run(0.1)), std::vector<float>{0.5f});
  // 0.1 + 0.45 = 0.55 s, just past the end of the sample.
  Run(0.45);
  EXPECT_FALSE(s->IsPlaying());
  s->Play();
  Run(0.3);
  s->Play();  // while playing: from the start again, so it lasts another half second
  // 0.75 s after the first start but only 0.45 s after the second, so it still sounds only if Play
  // went back to the beginning.
  Run(0.45);
  EXPECT_TRUE(s->IsPlaying());
  Run(0.1);
  EXPECT_FALSE(s->IsPlaying());
}

TEST_F(Effects, StopSilencesAtOnceAndPlayStartsAgain) {
  std::unique_ptr<Sound> s(sys->CreateSound("sfx/click"));
  s->Stop();  // not playing: nothing happens
  s->Play();
  Run(0.1);
  s->Stop();
  EXPECT_FALSE(s->IsPlaying());
  EXPECT_TRUE(Sequence(Run(0.05)).empty());
  s->Play();  // from the start: the whole half second again
  // Had Play resumed after the 0.1 s already heard, only 0.4 s would be left and the sound would
  // be over by now.
  Run(0.45);
  EXPECT_TRUE(s->IsPlaying());
}

TEST_F(Effects, TheNameIsTriedAsItIsThenWithOggThenWav) {
  root.Write("sfx/plain", Tone(0.25f, 0.1));
  root.Write("sfx/both.wav", Tone(0.25f, 0.1));
  // The two files of this name differ in shape, so the output tells which one was opened: a
  // constant wave would give a single value.
  root.Write("sfx/both.ogg", fixture::EncodeOgg(44100, 1, fixture::Sine(44100, 1, 4410, 440.0, 0.5f)));
  std::unique_ptr<Sound> plain(sys->CreateSound("sfx/plain"));
  std::unique_ptr<Sound> both(sys->CreateSound("sfx/both"));
  ASSERT_NE(plain->GetChannel(), 0u);
  ASSERT_NE(both->GetChannel(), 0u);
  both->Play();
  const auto out = Run(0.05);
  EXPECT_GT(Sequence(out).size(), 10u);  // the sine, not the constant wave
}

TEST_F(Effects, SoundsOfOneNameShareTheResourceUntilTheLastGoes) {
  auto* a = sys->CreateSound("sfx/click");
  auto* b = sys->CreateSound("sfx/click");
  EXPECT_EQ(a->GetResource().Get(), b->GetResource().Get());
  // One use for each sound. The manager's map entry is not counted, so the last sound to go can
  // take the entry with it.
  EXPECT_EQ(a->GetResource().UseCount(), 2);
  EXPECT_NE(a->GetChannel(), b->GetChannel());
  auto& map = resource::ResourceManager::Instance()->GetMap<resource::ResourceSound>();
  a->Play();
  delete a;  // stops its channel
  EXPECT_EQ(map.count(u"sfx/click"), 1u);
  EXPECT_TRUE(Sequence(Run(0.05)).empty());
  delete b;
  EXPECT_EQ(map.count(u"sfx/click"), 0u);
}

TEST_F(Effects, AMissingFileGivesASoundThatDoesNothing) {
  // Creation still returns an object, with channel 0, so callers need no null check and the later
  // calls must accept a sound without a channel.
  std::unique_ptr<Sound> s(sys->CreateSound("sfx/none"));
  EXPECT_EQ(s->GetChannel(), 0u);
  s->Play();
  s->SetVolume(0.5f, 0.2f);
  EXPECT_FALSE(s->IsPlaying());
  EXPECT_TRUE(Sequence(Run(0.05)).empty());
}

TEST_F(Effects, LoadFailsAndLogsWhenTheLibraryRefusesTheSample) {
  base::MainLog::Instance()->AddTextOutput(new Capture);
  Capture::captured.clear();
  // A RIFF header with no chunks behind it, and below it a file of no bytes. Both are found,
  // unlike "sfx/none", so the failure comes after the lookup.
  root.Write("sfx/bad.wav", {'R', 'I', 'F', 'F', 1, 0, 0, 0, 'W', 'A', 'V', 'E'});
  root.Write("sfx/empty.wav", {});
  for (const char16_t* name : {u"sfx/bad", u"sfx/empty"}) {
    resource::ResourceHandle h = resource::ResourceManager::Instance()->Get<resource::ResourceSound>(name);
    EXPECT_EQ(h->Load(), CX_FAIL);
    EXPECT_FALSE(h->IsLoaded());
    EXPECT_NE(Capture::captured.find(std::u16string(u"Sound '") + name + u"'"), std::u16string::npos);
  }
  resource::ResourceHandle missing = resource::ResourceManager::Instance()->Get<resource::ResourceSound>(u"sfx/none");
  EXPECT_EQ(missing->Load(), CX_FAIL);
  std::unique_ptr<Sound> s(sys->CreateSound("sfx/bad"));
  EXPECT_EQ(s->GetChannel(), 0u);
}

TEST_F(Effects, LoadFailsAndLogsOnAShortRead) {
  root.Write("packsrc/sfx/cut.wav", Tone(0.5f, 0.2));
  file::PackBuilder builder;
  ASSERT_EQ(builder.BuildPack(u"packsrc/", u"data.dat"), CX_OK);
  // The pack loses the end of the body its directory still promises.
  std::filesystem::resize_file(root.path() / "data.dat", std::filesystem::file_size(root.path() / "data.dat") - 100);
  // The mount prefix becomes part of the resource name, while the pack itself knows the file as
  // "sfx/cut.wav". The pack is cut before it is mounted and loaded from.
  file::FileManager::Instance()->Mount(u"brim/", u"data.dat");
  base::MainLog::Instance()->AddTextOutput(new Capture);
  Capture::captured.clear();
  resource::ResourceHandle h = resource::ResourceManager::Instance()->Get<resource::ResourceSound>(u"brim/sfx/cut");
  EXPECT_EQ(h->Load(), CX_FAIL);
  // The search text ends in the failing step, so an error at another stage would not satisfy it.
  EXPECT_NE(Capture::captured.find(u"Sound 'brim/sfx/cut': read"), std::u16string::npos);
}

TEST_F(Effects, ASizeThePackOnlyClaimsIsAShortRead) {
  root.Write("packsrc/sfx/huge.wav", Tone(0.5f, 0.01));
  file::PackBuilder builder;
  ASSERT_EQ(builder.BuildPack(u"packsrc/", u"huge.dat"), CX_OK);
  // The directory's size field of the entry (right after its UTF-16 name) claims 4 GiB.
  std::string pack;
  {
    std::ifstream in(root.path() / "huge.dat", std::ios::binary);
    pack.assign(std::istreambuf_iterator<char>(in), {});
  }
  std::string name;
  // Builds the little-endian UTF-16 form by putting a zero byte after each ASCII character: "sf"
  // becomes 73 00 66 00.
  for (char c : std::string("sfx/huge.wav")) name += std::string{c, '\0'};
  const size_t at = pack.find(name);
  ASSERT_NE(at, std::string::npos);
  // Little-endian 0xFFFFFFF0, 16 bytes short of 4 GiB. Four bytes replace four, so nothing behind
  // the field moves.
  pack.replace(at + name.size(), 4, "\xF0\xFF\xFF\xFF");
  // The temporary stream is flushed and closed at the end of this statement, before the pack is
  // mounted.
  std::ofstream(root.path() / "huge.dat", std::ios::binary) << pack;
  file::FileManager::Instance()->Mount(u"brim/", u"huge.dat");
  base::MainLog::Instance()->AddTextOutput(new Capture);
  Capture::captured.clear();
  resource::ResourceHandle h = resource::ResourceManager::Instance()->Get<resource::ResourceSound>(u"brim/sfx/huge");
  EXPECT_EQ(h->Load(), CX_FAIL);
  EXPECT_NE(Capture::captured.find(u"Sound 'brim/sfx/huge': read"), std::u16string::npos);
}

TEST_F(Effects, VolumeAtOnceOrFadedOverTheGivenTime) {
  std::unique_ptr<Sound> s(sys->CreateSound("sfx/click"));
  s->SetVolume(0.5f, 0.0f);
  s->Play();
  EXPECT_EQ(Sequence(Run(0.05)), std::vector<float>{0.25f});
  s->Play();
  s->SetVolume(0.0f, 0.25f);  // 250 ms of output
  std::vector<float> out;
  // 0.25 s are 11025 frames, so this stops one frame before the fade ends. The output is
  // interleaved stereo: the left sample of frame n is at 2 * n.
  bass::NullRender(11024, &out);
  EXPECT_TRUE(bass::ChannelIsSliding(s->GetChannel(), bass::ATTRIB_VOL));
  // Halfway the volume has dropped from 0.5 to 0.25; times the tone's level of 0.5 that is 0.125.
  EXPECT_NEAR(out[2 * 5512], 0.25f * 0.5f, 1e-4f);
  EXPECT_GT(out[2 * 11023], 0.0f);
  bass::NullRender(1, &out);
  EXPECT_FALSE(bass::ChannelIsSliding(s->GetChannel(), bass::ATTRIB_VOL));
  // Only half of the sample has been played, so this silence comes from the volume and not from
  // the end.
  EXPECT_TRUE(Sequence(Run(0.05)).empty());
  // Absurdly long fades are cut to the longest the library takes.
  s->SetVolume(1.0f, 1e30f);
  EXPECT_TRUE(bass::ChannelIsSliding(s->GetChannel(), bass::ATTRIB_VOL));
}

TEST_F(Effects, TheSoundVolumeIsStoredAndLeavesOwnedSoundsAlone) {
  std::unique_ptr<Sound> s(sys->CreateSound("sfx/click"));
  s->SetVolume(0.5f, 0.0f);
  sys->SetSoundVolume(0.3f);
  EXPECT_EQ(sys->GetSoundVolume(), 0.3f);
  s->Play();
  // 0.5 * 0.5 = 0.25. If the system's 0.3 applied to this sound, the result would be 0.075.
  EXPECT_EQ(Sequence(Run(0.05)), std::vector<float>{0.25f});
  // The unique_ptr still owns the sound, so the call must neither stop nor delete it.
  sys->ReleaseSound(s.get());  // not registered: nothing happens
  EXPECT_TRUE(s->IsPlaying());
  sys->SetSoundVolume(1.0f);
}

}  // namespace
