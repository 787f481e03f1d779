/*
 * Drives the music player through tracks, fades and playlists and tells from the rendered levels
 * what was heard when. A request for another track while one is playing starts a one-second fade;
 * the new name waits as the pending one and becomes current when its stream starts. A playlist
 * also uses the pending name, for the track that follows when the current one ends. The tests
 * watch the current name, the pending name and the stream handle together: an unchanged handle
 * means that the track was not started again.
 */
#include <gtest/gtest.h>

#include "corvex/files/PackBuilder.h"
#include "platform/bass/Decode.h"
#include "support/SoundTestSupport.h"

namespace {

using soundtest::kRate;
using soundtest::Tone;

const std::string kA = "music/a.wav", kB = "music/b.wav", kC = "music/c.wav";
const std::string kX = "music/x.wav", kY = "music/y.wav", kZ = "music/z.wav";
// The level identifies the track in the output. All three are exact binary fractions, so samples
// can be compared with ==.
constexpr float vA = 0.125f, vB = 0.25f, vC = 0.375f;

class Music : public soundtest::SoundTest {
 protected:
  void SetUp() override {
    SoundTest::SetUp();
    root.Write(kA, Tone(vA, 2.0));
    root.Write(kB, Tone(vB, 2.0));
    root.Write(kC, Tone(vC, 2.0));
    // The short tracks repeat the levels of the long ones: x sounds like a, y like b, z like c. At
    // 0.25 s they can end inside a fade or go round a playlist within about a second.
    root.Write(kX, Tone(vA, 0.25));
    root.Write(kY, Tone(vB, 0.25));
    root.Write(kZ, Tone(vC, 0.25));
  }
  bass::DWORD Active() const { return bass::ChannelIsActive(sys->GetMusicStream()); }
};

// Number of separate sounding stretches.
size_t Runs(const std::vector<float>& left) {
  // A stretch begins at a non-zero sample that is first or follows a zero: 0, v, v, 0, v counts 2.
  // Tracks that join without a gap count as one.
  size_t runs = 0;
  for (size_t i = 0; i < left.size(); ++i)
    if (left[i] != 0.0f && (i == 0 || left[i - 1] == 0.0f)) ++runs;
  return runs;
}

TEST_F(Music, TheSameTrackWhilePlayingChangesNothing) {
  sys->PlayMusic(kA);
  const bass::HSTREAM stream = sys->GetMusicStream();
  ASSERT_NE(stream, 0u);
  Run(0.5);
  sys->SwitchMusic(kA);
  sys->PlayMusic(kA);
  EXPECT_EQ(sys->GetMusicStream(), stream);
  // 1.95 s since the start, just before the end of the 2 s track.
  Run(1.45);
  EXPECT_EQ(Active(), bass::ACTIVE_PLAYING);
  Run(0.1);  // 2.05 s since the start: it was not restarted
  EXPECT_EQ(Active(), bass::ACTIVE_STOPPED);
  EXPECT_EQ(sys->GetCurrentMusic(), kA);
}

TEST_F(Music, TheSameTrackAfterItEndedStartsAgain) {
  sys->PlayMusic(kA);
  Run(2.1);
  EXPECT_EQ(Active(), bass::ACTIVE_STOPPED);
  // The name is still the current one, so it is the stopped stream that makes this a new start and
  // not a request to ignore.
  sys->PlayMusic(kA);
  EXPECT_EQ(Active(), bass::ACTIVE_PLAYING);
  EXPECT_EQ(Sequence(Run(0.1)), std::vector<float>{vA});
}

TEST_F(Music, AnEmptyNameStopsAtOnce) {
  sys->PlayMusic(kA);
  Run(0.3);
  sys->PlayMusic("");
  EXPECT_EQ(sys->GetMusicStream(), 0u);
  EXPECT_EQ(sys->GetCurrentMusic(), "");
  EXPECT_TRUE(Sequence(Run(0.1)).empty());

  // Also in the middle of a fade.
  sys->PlayMusic(kA);
  Run(0.1);
  sys->PlayMusic(kB);
  Run(0.3);
  sys->SwitchMusic("");
  EXPECT_EQ(sys->GetMusicStream(), 0u);
  // Longer than the fade would have lasted: the pending track must be forgotten too, or it would
  // start here.
  EXPECT_TRUE(Sequence(Run(1.5)).empty());
}

TEST_F(Music, ASwitchFadesForASecondThenStartsTheNextAtTheStoredVolume) {
  sys->SetMusicVolume(0.5f);
  sys->PlayMusic(kA);
  EXPECT_EQ(Sequence(Run(0.2)), std::vector<float>{vA * 0.5f});
  sys->PlayMusic(kB);
  EXPECT_EQ(sys->GetCurrentMusic(), kA);  // until the fade is over
  EXPECT_EQ(sys->GetPendingMusic(), kB);
  sys->SetMusicVolume(0.8f);  // kept for the next track; the fade goes on
  const auto out = Run(1.2);
  EXPECT_NEAR(out[0], vA * 0.5f, 1e-6f);
  // Half a second into the fade the volume is half of 0.5, so the level is 0.125 * 0.25.
  EXPECT_NEAR(out[kRate / 2], vA * 0.25f, 1e-4f);
  // The level may never rise during the fade second, which it would if the new volume of 0.8
  // reached the old track.
  for (size_t i = 1; i < kRate; ++i) ASSERT_LE(out[i], out[i - 1]) << i;
  size_t firstB = 0;
  while (firstB < out.size() && out[firstB] != vB * 0.8f) ++firstB;
  EXPECT_GE(firstB, kRate);
  // The next track may come up to two blocks after the full second, but not earlier than the
  // second itself.
  EXPECT_LT(firstB, kRate + 2 * soundtest::kBlock);
  EXPECT_EQ(sys->GetCurrentMusic(), kB);
}

TEST_F(Music, BackToTheFadingTrackKeepsItPlaying) {
  sys->PlayMusic(kA);
  Run(0.2);
  const bass::HSTREAM stream = sys->GetMusicStream();
  sys->PlayMusic(kB);
  Run(0.5);
  sys->PlayMusic(kA);  // the latest request wins
  EXPECT_EQ(sys->GetMusicStream(), stream);
  EXPECT_EQ(sys->GetCurrentMusic(), kA);
  // Runs past the point where the fade would have ended. A single level shows that the volume came
  // back at once and that the cancelled switch did not start the other track.
  const auto out = Run(1.0);
  EXPECT_EQ(Sequence(out), std::vector<float>{vA});
  EXPECT_EQ(sys->GetMusicStream(), stream);
  // The volume is live again.
  sys->SetMusicVolume(0.5f);
  EXPECT_EQ(Sequence(Run(0.1)), std::vector<float>{vA * 0.5f});
}

TEST_F(Music, BackToAFadingTrackThatEndedStartsItAgain) {
  sys->PlayMusic(kX);
  Run(0.1);
  sys->PlayMusic(kB);
  Run(0.3);  // x ended during the fade
  // 0.4 s have passed and x lasts 0.25 s, so its stream is dead while b still waits for the end of
  // the fade. Merely cancelling the fade would leave silence.
  sys->PlayMusic(kX);
  EXPECT_EQ(Active(), bass::ACTIVE_PLAYING);
  EXPECT_EQ(Sequence(Run(1.5)), std::vector<float>{vA});
  EXPECT_EQ(sys->GetCurrentMusic(), kX);
}

TEST_F(Music, TwoSwitchesDuringOneFadeStartTheLastTrackOnce) {
  sys->PlayMusic(kA);
  Run(0.2);
  sys->PlayMusic(kB);
  Run(0.3);
  sys->PlayMusic(kC);
  Run(1.2);
  EXPECT_EQ(sys->GetCurrentMusic(), kC);
  const bass::HSTREAM stream = sys->GetMusicStream();
  // A second start of the track would show as a different handle or as a gap between two
  // stretches.
  const auto out = Run(0.5);
  EXPECT_EQ(Sequence(out), std::vector<float>{vC});
  EXPECT_EQ(sys->GetMusicStream(), stream);
  EXPECT_EQ(Runs(out), 1u);
}

// The old track ends during the fade: its end starts the new track, and the late end of
// its slide must not start it a second time.
TEST_F(Music, ATrackEndingDuringItsFadeStartsTheNextOnce) {
  // A playlist is used because there the end of a track starts the pending one; after a plain
  // PlayMusic the pending track waits for the fade.
  sys->PlayPlaylist({kX, kY});
  Run(0.1);
  sys->SwitchMusic(kB);
  const auto out = Run(1.5);  // x ends at 0.25 s, its fade would end at 1.1 s
  EXPECT_EQ(sys->GetCurrentMusic(), kB);
  size_t firstB = 0;
  while (firstB < out.size() && out[firstB] != vB) ++firstB;
  // x has 0.15 s left, so the next track must begin well before 0.25 s and long before the fade
  // could end.
  ASSERT_LT(firstB, kRate / 4);
  for (size_t i = firstB; i < out.size(); ++i) ASSERT_EQ(out[i], vB) << i;
}

TEST_F(Music, APlaylistCyclesThroughItsTracks) {
  sys->PlayPlaylist({kX, kY, kZ});
  EXPECT_EQ(sys->GetCurrentMusic(), kX);
  EXPECT_EQ(sys->GetPendingMusic(), kY);
  // Four tracks of 0.25 s take about 1 s; the rest leaves room for gaps, so only the first four
  // levels are compared.
  const auto seq = Sequence(Run(1.2));
  ASSERT_GE(seq.size(), 4u);
  EXPECT_EQ(std::vector<float>(seq.begin(), seq.begin() + 4), (std::vector<float>{vA, vB, vC, vA}));
}

TEST_F(Music, APlaylistGoesOnWithItsFirstEntryAfterATrackNotInIt) {
  sys->PlayPlaylist({kX, kY});
  // Stopping first lets z start without a fade. SwitchMusic with an empty name stops the sound but
  // keeps the playlist, unlike PlayMusic.
  sys->SwitchMusic("");
  sys->SwitchMusic(kZ);
  EXPECT_EQ(sys->GetPendingMusic(), kX);
  const auto seq = Sequence(Run(0.8));
  ASSERT_GE(seq.size(), 3u);
  EXPECT_EQ(std::vector<float>(seq.begin(), seq.begin() + 3), (std::vector<float>{vC, vA, vB}));
}

TEST_F(Music, AOneTrackPlaylistLoops) {
  sys->PlayPlaylist({kX});
  // At most four rounds of 0.25 s fit into the second; three are enough, since the silent gaps
  // between rounds take time as well.
  EXPECT_GE(Runs(Run(1.0)), 3u);
  EXPECT_EQ(sys->GetCurrentMusic(), kX);
}

TEST_F(Music, PlayMusicPlaysOnce) {
  sys->PlayMusic(kX);
  EXPECT_EQ(Runs(Run(1.0)), 1u);
  EXPECT_EQ(sys->GetCurrentMusic(), kX);
  EXPECT_EQ(Active(), bass::ACTIVE_STOPPED);
}

TEST_F(Music, PlayMusicOfTheTrackAPlaylistIsPlayingEndsThePlaylist) {
  sys->PlayPlaylist({kX, kY});
  Run(0.1);
  // The track is already playing, so the stream goes on, but the playlist is dropped: y's level
  // never follows.
  sys->PlayMusic(kX);
  EXPECT_EQ(Sequence(Run(1.0)), std::vector<float>{vA});
  EXPECT_EQ(Active(), bass::ACTIVE_STOPPED);
}

TEST_F(Music, APlaylistStartingWithThePlayingTrackGoesOnFromIt) {
  sys->PlayMusic(kX);
  Run(0.1);
  sys->PlayPlaylist({kX, kZ});
  // The running x counts as the first entry, so the second one is next at once and no fade is
  // needed.
  EXPECT_EQ(sys->GetPendingMusic(), kZ);
  const auto seq = Sequence(Run(0.8));
  ASSERT_GE(seq.size(), 3u);
  EXPECT_EQ(std::vector<float>(seq.begin(), seq.begin() + 3), (std::vector<float>{vA, vC, vA}));
}

TEST_F(Music, AMissingFileLeavesNoStuckName) {
  sys->PlayMusic("music/none.ogg");
  EXPECT_EQ(sys->GetMusicStream(), 0u);
  EXPECT_EQ(sys->GetCurrentMusic(), "");

  sys->PlayMusic(kX);
  Run(0.5);                          // ended
  sys->PlayMusic("music/none.ogg");  // the old stream goes, nothing replaces it
  EXPECT_EQ(sys->GetMusicStream(), 0u);
  sys->PlayMusic(kX);
  EXPECT_EQ(Sequence(Run(0.1)), std::vector<float>{vA});
}

TEST_F(Music, AFileTheLibraryRefusesStaysCurrentButDoesNotBlock) {
  root.Write("music/bad.ogg", {'n', 'o', 'p', 'e'});
  sys->PlayMusic("music/bad.ogg");
  EXPECT_EQ(sys->GetMusicStream(), 0u);
  // Unlike a missing file, a refused one keeps its name as current. With no stream there is
  // nothing to fade, so the next request starts immediately.
  EXPECT_EQ(sys->GetCurrentMusic(), "music/bad.ogg");
  sys->PlayMusic(kX);
  EXPECT_EQ(Sequence(Run(0.1)), std::vector<float>{vA});
}

TEST_F(Music, PauseHoldsTheMusicAndResumeGoesOn) {
  sys->PlayMusic(kA);
  Run(1.0);
  sys->Pause();
  EXPECT_EQ(Active(), bass::ACTIVE_PAUSED);
  // Three seconds are more than the one second left, so the track would have ended if paused time
  // counted.
  EXPECT_TRUE(Sequence(Run(3.0)).empty());
  sys->Resume();
  EXPECT_EQ(Active(), bass::ACTIVE_PLAYING);
  EXPECT_EQ(Sequence(Run(0.9)), std::vector<float>{vA});
  Run(0.2);  // two seconds of unpaused time in all
  EXPECT_EQ(Active(), bass::ACTIVE_STOPPED);
}

TEST_F(Music, PlaysThroughAWindowOfAPack) {
  // 30000 frames are about 0.68 s, so the run of 0.8 s below covers the whole track and some
  // silence after it.
  const auto sine = fixture::Sine(44100, 2, 30000, 440.0, 0.5f);
  const auto ogg = fixture::EncodeOgg(44100, 2, sine);
  root.Write("packsrc/music/theme.ogg", ogg);
  root.Write("packsrc/other.bin", std::vector<uint8_t>(3000, 7));  // so the track sits past the start
  file::PackBuilder builder;
  // A pack name of its own: the file layer keeps a pack's directory by its name for the
  // whole run, and another test leaves a cut-short "data.dat" behind.
  ASSERT_EQ(builder.BuildPack(u"packsrc/", u"music.dat"), CX_OK);
  file::FileManager::Instance()->Mount(u"brim/", u"music.dat");

  sys->PlayMusic("brim/music/theme.ogg");
  ASSERT_NE(sys->GetMusicStream(), 0u);
  bass::Pcm expect;
  // Vorbis is lossy, so the reference is the same file decoded from memory and not the sine it was
  // made from.
  ASSERT_EQ(bass::DecodeOgg(ogg.data(), ogg.size(), expect), bass::ERROR_OK);
  const auto out = Run(0.8);
  ASSERT_EQ(expect.Frames(), 30000u);
  // The decoded data is interleaved stereo and the output holds one value per frame, hence the
  // left sample at 2 * i.
  for (size_t i = 0; i < 30000; ++i) ASSERT_EQ(out[i], expect.data[2 * i]) << i;
  for (size_t i = 30000; i < out.size(); ++i) ASSERT_EQ(out[i], 0.0f) << i;
}

TEST(MusicFile, ProceduresReadTheSource) {
  std::vector<uint8_t> bytes(100);
  // Each byte holds its own offset, so a value that was read tells where the read began.
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i);
  base::MemoryStream source(bytes.data(), static_cast<uint32_t>(bytes.size()));
  EXPECT_EQ(SoundSystem::FileLength(&source), 100u);
  EXPECT_TRUE(SoundSystem::FileSeek(40, &source));
  uint8_t buf[10];
  EXPECT_EQ(SoundSystem::FileRead(buf, 10, &source), 10u);
  EXPECT_EQ(buf[0], 40);
  EXPECT_TRUE(SoundSystem::FileSeek(0, &source));
  // The end itself is a valid position; a read there returns 0 bytes.
  EXPECT_TRUE(SoundSystem::FileSeek(100, &source));
  EXPECT_EQ(SoundSystem::FileRead(buf, 10, &source), 0u);
  EXPECT_FALSE(SoundSystem::FileSeek(150, &source));               // past the end
  // Cut to 32 bits this offset would be 5, a valid position, so it has to be refused before it is
  // narrowed.
  EXPECT_FALSE(SoundSystem::FileSeek((1ull << 32) + 5, &source));  // beyond 32 bits
  // The source lives on the stack, so closing must not delete it.
  SoundSystem::FileClose(&source);
}

}  // namespace
