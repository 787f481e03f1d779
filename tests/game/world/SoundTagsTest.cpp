#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "corvex/files/ProgressVolumes.h"
#include "game/world/SoundTags.h"
#include "support/SoundTestSupport.h"

namespace {

// The player's volumes as a progress store would answer them.
struct FixedVolumes : file::ProgressVolumes {
  float music = 0.25f;
  float sound = 0.3f;
  float getMusicVolume() override { return music; }
  float getSoundVolume() override { return sound; }
  // The comma operator stores the volume first and then returns CX_OK.
  CXResultEnum setMusicVolume(float v) override { return music = v, CX_OK; }
  CXResultEnum setSoundVolume(float v) override { return sound = v, CX_OK; }
};

class SoundTagsTest : public soundtest::SoundTest {
 protected:
  // The base set-up runs first, since the tones are written into its root. They must exist before
  // a sheet that names them is loaded.
  void SetUp() override {
    SoundTest::SetUp();
    for (const char* name : {"click", "g1", "g2", "free1", "free2"})
      root.Write(std::string("brim/data/sound/") + name + ".wav", soundtest::Tone(0.5f, 0.5));
    file::SetProgressVolumes(&volumes);
  }
  // The table outlives the fixture, so its entries are cleared before the base class tears down.
  // The volumes are a member of the fixture, and the global pointer to them must not remain once
  // it is gone.
  void TearDown() override {
    tags->clear();
    file::SetProgressVolumes(nullptr);
    SoundTest::TearDown();
  }
  void Load(const std::string& sheet) {
    // The stream is a temporary and closes at the end of this statement, so the sheet is complete
    // before it is read. Binary mode keeps the CR LF line ends as the tests spell them.
    std::ofstream(root.path() / "brim/sounds_sheet.csv", std::ios::binary) << sheet;
    ASSERT_TRUE(tags->load(u"brim/sounds_sheet.csv"));
  }
  Sound* SoundOf(size_t i) { return tags->entries.at(i)->sound; }
  static float VolumeOf(Sound* s) {
    // The start value of -1 remains if the channel cannot be read, and no expected volume equals
    // it.
    float v = -1.0f;
    bass::ChannelGetAttribute(s->GetChannel(), bass::ATTRIB_VOL, &v);
    return v;
  }

  FixedVolumes volumes;
  // The table is a process singleton; each test empties it again.
  w9::SoundTags* tags = w9::SoundTags::Instance();
};

TEST_F(SoundTagsTest, SheetLinesBecomeEntries) {
  Load(
      "# header ; nothing ; 1 ; 1\n"
      "\n"
      "   \t\n"
      "simple;;0.5;0\n"
      " sim ple ; cli ck ;0.7;0;12\n"
      "g1;g1;0.2;3\n"
      "\r\n"
      "g2;g2\r\n"  // a CR LF line end is no part of the last field
      "f1;free1;1;0\n"
      "f2;free2");
  const struct {
    std::u16string tag, file;
    int group;
    float volume;
    bool sound;
  } expected[] = {
      {u"simple", u"", 0, 0.5f, false}, {u"simple", u"click", 0, 0.7f, true},
      {u"g1", u"g1", 3, 0.2f, true},    {u"g2", u"g2", 3, 0.2f, true},  // volume and group carried over
      {u"f1", u"free1", 0, 1.0f, true}, {u"f2", u"free2", 0, 1.0f, true},
  };
  // Ten lines give six entries: the comment line and the three blank ones vanish. Spaces inside
  // names are removed, and a fifth field is ignored. A line that ends early takes volume and group
  // from the line before, so g2 gets 0.2 and group 3 from g1. An entry without a file is kept, but
  // has no sound.
  ASSERT_EQ(tags->entries.size(), std::size(expected));
  for (size_t i = 0; i < std::size(expected); ++i) {
    const w9::SoundTagEntry* e = tags->entries[i];
    EXPECT_EQ(e->tag, expected[i].tag) << i;
    EXPECT_EQ(e->file, expected[i].file) << i;
    EXPECT_EQ(e->group, expected[i].group) << i;
    EXPECT_FLOAT_EQ(e->volume, expected[i].volume) << i;
    EXPECT_EQ(e->sound != nullptr, expected[i].sound) << i;
  }
  // Loading again replaces the table.
  Load("f1;free1");
  EXPECT_EQ(tags->entries.size(), 1u);
}

TEST_F(SoundTagsTest, PlayTakesTheFirstEntryWithAFileAtThePlayersVolume) {
  Load("simple;;0.5;0\nsimple;click;0.9;0\nf1;free1;0.1;0\n");
  EXPECT_FALSE(tags->play(u"unknown"));
  EXPECT_FALSE(tags->play(u"Simple"));  // case-sensitive
  EXPECT_TRUE(tags->play(u"simple"));
  EXPECT_TRUE(SoundOf(1)->IsPlaying());
  EXPECT_TRUE(tags->play(u"f1"));
  // The 0.3 is the player's sound volume; the 0.9 and 0.1 in the sheet have no effect on it.
  for (size_t i : {1u, 2u}) EXPECT_FLOAT_EQ(VolumeOf(SoundOf(i)), 0.3f) << i;
}

TEST_F(SoundTagsTest, GroupZeroOverlapsAndAGroupSilencesOnlyItsOwnOtherSounds) {
  Load("g1;g1;1;3\ng2;g2;1;3\nf1;free1;1;0\nf2;free2;1;0\n");
  Sound* g1 = SoundOf(0);
  Sound* g2 = SoundOf(1);
  Sound* f1 = SoundOf(2);
  Sound* f2 = SoundOf(3);
  tags->play(u"f1");
  tags->play(u"f2");
  EXPECT_TRUE(f1->IsPlaying());
  EXPECT_TRUE(f2->IsPlaying());
  tags->play(u"g1");
  Run(0.05);
  tags->play(u"g2");
  // g1 and g2 share group 3, so the later one stops the earlier. f1 and f2 are in group 0, where
  // sounds neither stop each other nor are stopped by another group.
  EXPECT_FALSE(g1->IsPlaying());
  EXPECT_TRUE(g2->IsPlaying());
  EXPECT_TRUE(f1->IsPlaying());
  EXPECT_TRUE(f2->IsPlaying());
}

TEST_F(SoundTagsTest, ATagSpeltOnceFollowsTheTableAsItsTextDoes) {
  std::vector<std::u16string> heard;
  tags->requested = &heard;
  // Both tags are made before any sheet is loaded, so the lookup has to happen at play time.
  w9::SoundTag f1(u"f1");
  w9::SoundTag none(u"none");
  Load("f1;free1;1;0\nf2;free2;1;0\n");
  EXPECT_TRUE(tags->play(f1));
  EXPECT_TRUE(SoundOf(0)->IsPlaying());
  EXPECT_FALSE(tags->play(none));
  // A sheet loaded anew: the tag is searched for again.
  Load("f2;free2;1;0\nf1;free1;1;0\n");
  // f1 has moved from index 0 to index 1. A tag that held on to its old position would start f2
  // here.
  EXPECT_TRUE(tags->play(f1));
  EXPECT_FALSE(SoundOf(0)->IsPlaying());
  EXPECT_TRUE(SoundOf(1)->IsPlaying());
  // An entry pushed from outside is found too.
  auto* pushed = new w9::SoundTagEntry();
  pushed->tag = u"none";
  pushed->file = u"click";
  tags->entries.push_back(pushed);
  EXPECT_TRUE(tags->play(none));
  // An empty table plays nothing.
  tags->clear();
  EXPECT_FALSE(tags->play(f1));
  // Every request is recorded, including those that found nothing to play.
  EXPECT_EQ(heard, (std::vector<std::u16string>{u"f1", u"none", u"f1", u"none", u"f1"}));
  // The list is local to this test, so the shared table must let go of it before the test returns.
  tags->requested = nullptr;
}

// A sheet that does not exist still counts as loaded: the call succeeds and the earlier entries
// are gone.
TEST_F(SoundTagsTest, AMissingSheetGivesAnEmptyTable) {
  Load("f1;free1");
  ASSERT_TRUE(tags->load(u"brim/none.csv"));
  EXPECT_TRUE(tags->entries.empty());
  EXPECT_FALSE(tags->play(u"f1"));
}

TEST_F(SoundTagsTest, MusicTrackPlaysAtThePlayersMusicVolume) {
  root.Write("brim/data/music/main_menu.ogg",
             fixture::EncodeOgg(44100, 1, fixture::Sine(44100, 1, 44100, 440.0, 0.5f)));
  playMusicTrack(u"brim/data/music/main_menu.ogg");
  EXPECT_FLOAT_EQ(sys->GetMusicVolume(), 0.25f);
  EXPECT_EQ(sys->GetCurrentMusic(), "brim/data/music/main_menu.ogg");
}

}  // namespace
