/*
 * Exercises the particle library from XML text to the vertices it hands out. The usual path is to
 * open a file from memory, load an emitter by path, rewind it with EmitterToInterval1, step it
 * with Update, and then walk its rendered lists. An emitter that was not rewound does not run, and
 * a list is valid only until the next Update. Rates, lives and steps are chosen so that particle
 * counts, positions and colours can be worked out by hand or by a small model.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "platform/magic/Magic.h"
#include "platform/magic/MagicInternal.h"

namespace {

// The tests lean on these numbers and on the order of the elements. The folder ui has an emitter
// on each side of the folder deep, which shows whether a walk resumes where it left off. The types
// of spark repeat atlas 0 with intense on in first and last place, which shows whether separated
// types are merged.
const char kFile[] = R"(<particles name="fx_test">
  <atlas file="fx_atlas.png" width="256" height="128"/>
  <atlas file="fx_glow.png"/>
  <emitter name="top" duration_ms="1000" loop="0" update_ms="10">
    <type atlas="0" uv="0 0 0.25 0.5" rate="100" life_ms="200" speed="0" size0="10" size1="10"
          color0="FF804020" color1="FF804020"/>
  </emitter>
  <folder name="ui">
    <emitter name="blik" duration_ms="2000" loop="1" interval1_ms="100" update_ms="20" intense="1">
      <type atlas="1" rate="40" life_ms="600" speed="60" spread_deg="360" size0="12" size1="2"
            rot_speed_deg="90" gravity="0 10" color0="FFFFFFFF" color1="00FFFFFF"/>
    </emitter>
    <folder name="deep">
      <emitter name="spark" duration_ms="500" update_ms="10">
        <type atlas="0" rate="50" life_ms="100" intense="1"/>
        <type atlas="0" rate="50" life_ms="100"/>
        <type atlas="1" rate="50" life_ms="100" intense="1"/>
        <type atlas="0" rate="50" life_ms="100" intense="1"/>
      </emitter>
    </folder>
    <emitter name="once" duration_ms="100" loop="0" update_ms="10">
      <type rate="100" life_ms="50"/>
    </emitter>
  </folder>
</particles>)";

// Gives each test a freshly opened file_, with its current folder at the root. Closing that file
// does not unload emitters, so a test that cares about their number or handles unloads them
// itself.
class MagicTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The size leaves out the terminating zero of the literal, so the parser must work by length.
    file_ = magic::OpenFileInMemory(kFile, sizeof(kFile) - 1);
    ASSERT_GT(file_, 0) << magic::GetLastErrorText();
  }
  void TearDown() override { magic::CloseFile(file_); }

  // A file of the test's own from text, and its emitter name loaded; the test unloads and
  // closes them.
  static void OpenOwn(const std::string& text, const char* name, magic::FileHandle& f, magic::EmitterHandle& e) {
    f = magic::OpenFileInMemory(text.data(), text.size());
    ASSERT_GT(f, 0) << magic::GetLastErrorText();
    e = magic::LoadEmitter(f, name);
    ASSERT_GT(e, 0);
  }

  // Uses EXPECT because a fatal assertion needs a function that returns void. On failure the
  // caller gets the bad handle back.
  magic::EmitterHandle Load(const char* path) {
    magic::EmitterHandle h = magic::LoadEmitter(file_, path);
    EXPECT_GT(h, 0) << path;
    return h;
  }

  // Every vertex record of every list, flattened.
  static std::vector<float> Stream(magic::EmitterHandle e) {
    std::vector<float> out;
    magic::RenderedList list;
    magic::CreateFirstRenderedParticlesList(e, &list);
    // A count of 0 marks the end of the lists, and it is also what a failed first call leaves.
    while (list.count > 0) {
      // The layout is one atlas number per list, then 18 floats per particle. In a non-empty
      // stream, elements 1 and 2 are therefore the first particle's x1 and y1.
      out.push_back(static_cast<float>(list.atlas));
      for (int i = 0; i < list.count; ++i) {
        magic::ParticleVertexes v{};
        EXPECT_EQ(magic::GetNextParticleVertexes(&list, &v), magic::kOk);
        const float f[] = {v.x1, v.y1, v.u1, v.v1, v.x2, v.y2, v.u2, v.v2,
                           v.x3, v.y3, v.u3, v.v3, v.x4, v.y4, v.u4, v.v4};
        out.insert(out.end(), std::begin(f), std::end(f));
        // A float holds whole numbers exactly only up to 2^24, so the 32-bit colour is split into
        // two halves that both survive the conversion.
        out.push_back(static_cast<float>(v.color & 0xFFFF));
        out.push_back(static_cast<float>(v.color >> 16));
      }
      magic::CreateNextRenderedParticlesList(&list);
    }
    return out;
  }

  magic::FileHandle file_ = 0;
};

// Visits a folder depth first. The position of the search lives in this level's own data, so a
// nested search on the same file does not disturb it. The current folder belongs to the file,
// which is why each level goes back up before its caller asks for the next name.
void Walk(magic::FileHandle file, const char* path, std::string& out) {
  ASSERT_EQ(magic::SetCurrentFolder(file, path), magic::kOk);
  magic::FindData data;
  for (const char* name = magic::FindFirst(file, &data, magic::kFindAll); name; name = magic::FindNext(file, &data)) {
    out += data.animate ? "E:" : "F:";
    out += name;
    out += ' ';
    if (!data.animate) Walk(file, name, out);
  }
  ASSERT_EQ(magic::SetCurrentFolder(file, ".."), magic::kOk);
}

TEST_F(MagicTest, WalksFoldersWithTheStateInTheCallersRecord) {
  std::string order;
  Walk(file_, "", order);
  // Entries come in the order of the file, emitters and folders mixed: "once" is reported after
  // everything inside "deep".
  EXPECT_EQ(order, "E:top F:ui E:blik F:deep E:spark E:once ");
  EXPECT_STREQ(magic::GetCurrentFolder(file_), "/");
  EXPECT_STREQ(magic::GetFileName(file_), "fx_test");
  EXPECT_TRUE(magic::HasTextures(file_));
}

TEST_F(MagicTest, FolderPathsAndFilters) {
  EXPECT_EQ(magic::SetCurrentFolder(file_, "ui/deep"), magic::kOk);
  EXPECT_STREQ(magic::GetCurrentFolder(file_), "/ui/deep");
  // A failed change must leave the current folder as it was.
  EXPECT_EQ(magic::SetCurrentFolder(file_, "missing"), magic::kFail);
  EXPECT_STREQ(magic::GetCurrentFolder(file_), "/ui/deep");
  EXPECT_EQ(magic::SetCurrentFolder(file_, "/ui"), magic::kOk);
  magic::FindData data;
  EXPECT_STREQ(magic::FindFirst(file_, &data, magic::kFindFolders), "deep");
  EXPECT_EQ(magic::FindNext(file_, &data), nullptr);
  // The filter skips the folder that lies between these two emitters.
  EXPECT_STREQ(magic::FindFirst(file_, &data, magic::kFindEmitters), "blik");
  EXPECT_STREQ(magic::FindNext(file_, &data), "once");
  EXPECT_EQ(magic::FindNext(file_, &data), nullptr);
  EXPECT_EQ(magic::SetCurrentFolder(file_, ".."), magic::kOk);
  EXPECT_EQ(magic::SetCurrentFolder(file_, ".."), magic::kOk);  // the root's parent is the root
  EXPECT_STREQ(magic::GetCurrentFolder(file_), "/");
  // A leading slash starts at the root; without it the path is taken from the current folder,
  // which is the root here.
  EXPECT_GT(magic::LoadEmitter(file_, "/ui/deep/spark"), 0);
  EXPECT_EQ(magic::LoadEmitter(file_, "spark"), 0);  // not in the current folder
  EXPECT_EQ(magic::LoadEmitter(file_, "/nowhere/spark"), 0);
}

TEST_F(MagicTest, StaticAtlases) {
  ASSERT_EQ(magic::GetStaticAtlasCount(file_), 2);
  magic::StaticAtlas atlas;
  ASSERT_EQ(magic::GetStaticAtlas(file_, 0, &atlas), magic::kOk);
  EXPECT_STREQ(atlas.file, "fx_atlas.png");
  EXPECT_EQ(atlas.width, 256);
  EXPECT_EQ(atlas.height, 128);
  ASSERT_EQ(magic::GetStaticAtlas(file_, 1, &atlas), magic::kOk);
  EXPECT_STREQ(atlas.file, "fx_glow.png");
  // With two atlases, index 2 is the first one past the end.
  EXPECT_EQ(magic::GetStaticAtlas(file_, 2, &atlas), magic::kFail);
  EXPECT_EQ(magic::GetStaticAtlas(file_, -1, &atlas), magic::kFail);
}

TEST(MagicFile, CopiesTheCallersBytes) {
  std::vector<char> buffer(kFile, kFile + sizeof(kFile) - 1);
  magic::FileHandle f = magic::OpenFileInMemory(buffer.data(), buffer.size());
  ASSERT_GT(f, 0);
  // Overwrites the bytes before giving them up, so a file that still pointed into the buffer would
  // read x characters instead of names.
  std::fill(buffer.begin(), buffer.end(), 'x');
  buffer.clear();
  buffer.shrink_to_fit();
  EXPECT_GT(magic::LoadEmitter(f, "top"), 0);
  magic::StaticAtlas atlas;
  ASSERT_EQ(magic::GetStaticAtlas(f, 0, &atlas), magic::kOk);
  EXPECT_STREQ(atlas.file, "fx_atlas.png");
  EXPECT_EQ(magic::CloseFile(f), magic::kOk);
  // A closed handle is no longer known: closing it again fails and its atlas count is 0.
  EXPECT_EQ(magic::CloseFile(f), magic::kFail);
  EXPECT_EQ(magic::GetStaticAtlasCount(f), 0);
}

TEST(MagicFile, ParseErrors) {
  struct Case {
    const char* what;
    std::string text;
  };
  std::string deep = "<particles>";
  // Forty levels are well-formed XML, so the refusal has to come from a depth limit and not from
  // the syntax.
  for (int i = 0; i < 40; ++i) deep += "<folder name=\"f\">";
  for (int i = 0; i < 40; ++i) deep += "</folder>";
  deep += "</particles>";
  const Case cases[] = {
      {"empty", ""},
      {"not xml", "particles"},
      {"unclosed", "<particles><emitter name=\"a\">"},
      {"wrong root", "<effects/>"},
      {"emitter without name", "<particles><emitter/></particles>"},
      {"name with slash", "<particles><emitter name=\"a/b\"/></particles>"},
      {"folder without name", "<particles><folder/></particles>"},
      {"bad number", "<particles><emitter name=\"a\" duration_ms=\"abc\"/></particles>"},
      {"number with tail", "<particles><emitter name=\"a\" duration_ms=\"10ms\"/></particles>"},
      {"negative duration", "<particles><emitter name=\"a\" duration_ms=\"-1\"/></particles>"},
      {"nan", "<particles><emitter name=\"a\" duration_ms=\"nan\"/></particles>"},
      {"zero update", "<particles><emitter name=\"a\" update_ms=\"0\"/></particles>"},
      {"loop out of range", "<particles><emitter name=\"a\" loop=\"3\"/></particles>"},
      {"fractional loop", "<particles><emitter name=\"a\" loop=\"1.5\"/></particles>"},
      {"huge rate", "<particles><emitter name=\"a\"><type rate=\"1e9\"/></emitter></particles>"},
      {"zero life", "<particles><emitter name=\"a\"><type life_ms=\"0\"/></emitter></particles>"},
      {"short uv", "<particles><emitter name=\"a\"><type uv=\"0 0 1\"/></emitter></particles>"},
      {"long uv", "<particles><emitter name=\"a\"><type uv=\"0 0 1 1 1\"/></emitter></particles>"},
      {"bad colour", "<particles><emitter name=\"a\"><type color0=\"GG\"/></emitter></particles>"},
      {"long colour", "<particles><emitter name=\"a\"><type color0=\"1FFFFFFFF\"/></emitter></particles>"},
      {"negative atlas", "<particles><emitter name=\"a\"><type atlas=\"-1\"/></emitter></particles>"},
      {"atlas without file", "<particles><atlas/></particles>"},
      {"atlas in a folder", "<particles><folder name=\"f\"><atlas file=\"a.png\"/></folder></particles>"},
      {"bad seed", "<particles><emitter name=\"a\" seed=\"-5\"/></particles>"},
      {"nested too deeply", deep},
  };
  for (const Case& c : cases) {
    // Every refusal has two parts: handle 0 and a text that says why.
    EXPECT_EQ(magic::OpenFileInMemory(c.text.data(), c.text.size()), 0) << c.what;
    EXPECT_STRNE(magic::GetLastErrorText(), "") << c.what;
  }
  EXPECT_EQ(magic::OpenFileInMemory(nullptr, 10), 0);
  // An unknown element is skipped rather than refused, which lets a file carry extra data.
  const std::string ok = "<particles><emitter name=\"a\" seed=\"7\"><unknown/></emitter></particles>";
  magic::FileHandle f = magic::OpenFileInMemory(ok.data(), ok.size());
  EXPECT_GT(f, 0);
  // Success clears the message left by the failures above.
  EXPECT_STREQ(magic::GetLastErrorText(), "");
  EXPECT_FALSE(magic::HasTextures(f));
  // The root has no name attribute, which reads back as null rather than as an empty string.
  EXPECT_EQ(magic::GetFileName(f), nullptr);
  magic::CloseFile(f);
}

TEST_F(MagicTest, ANewEmitterIsStoppedAndAnUnknownHandleFailsSoftly) {
  magic::EmitterHandle e = Load("top");
  EXPECT_FALSE(magic::InInterval(e));
  EXPECT_FALSE(magic::Update(e, 10.0));
  EXPECT_FALSE(magic::UpdateFrame(e, 10.0));
  // The overload that takes a record pointer must answer just as the one that takes a handle.
  EXPECT_FALSE(magic::UpdateFrame(magic::FindRecord(e), 10.0));
  EXPECT_EQ(magic::GetParticleCount(e), 0);
  EXPECT_EQ(magic::UnloadEmitter(e), magic::kOk);
  EXPECT_EQ(magic::FindRecord(e), nullptr);
  // The variable has the pointer type so that the calls below pick the record overloads. These
  // accept null and do nothing.
  magic::EmitterRecord* none = nullptr;
  EXPECT_FALSE(magic::UpdateFrame(none, 10.0));
  magic::Prefetch(none);
  magic::PrefetchParticles(none);
  EXPECT_EQ(magic::UnloadEmitter(e), magic::kFail);
  EXPECT_FALSE(magic::Update(e, 10.0));
  EXPECT_FALSE(magic::UpdateFrame(e, 10.0));
  magic::RenderedList list;
  EXPECT_EQ(magic::CreateFirstRenderedParticlesList(e, &list), magic::kFail);
  // The count is zeroed even on failure, so a drawing loop that tests only the count ends at once.
  EXPECT_EQ(list.count, 0);
  float dir = 5.0f;
  EXPECT_EQ(magic::SetEmitterDirection(e, &dir), magic::kFail);
}

TEST_F(MagicTest, PlaysOnceThenEndsWhenTheLastParticleDies) {
  magic::EmitterHandle e = Load("top");  // 100/s for 1000 ms, particles live 200 ms
  ASSERT_EQ(magic::EmitterToInterval1(e, 1.0f, file_), magic::kOk);
  EXPECT_TRUE(magic::InInterval(e));
  EXPECT_TRUE(magic::Update(e, 100.0));
  // 100 particles a second for 0.1 s make 10, none of them old enough to die.
  EXPECT_EQ(magic::GetParticleCount(e), 10);
  // The clock now stands at 1000 ms and emission is over, but Update returns true as long as
  // particles live.
  EXPECT_TRUE(magic::Update(e, 900.0));  // end of the emission
  EXPECT_GT(magic::GetParticleCount(e), 0);
  EXPECT_TRUE(magic::Update(e, 150.0));   // the last ones still live
  // This is 250 ms past the end of emission, more than the 200 ms the newest particle can live.
  EXPECT_FALSE(magic::Update(e, 100.0));  // all dead: ended
  EXPECT_FALSE(magic::InInterval(e));
  EXPECT_EQ(magic::GetParticleCount(e), 0);
}

TEST_F(MagicTest, InterruptStopsEmissionAndLoopsEndToo) {
  ASSERT_EQ(magic::SetCurrentFolder(file_, "ui"), magic::kOk);
  magic::EmitterHandle e = Load("blik");  // loops, particles live 600 ms
  EXPECT_EQ(magic::GetLoopMode(e), magic::kLoop);
  ASSERT_EQ(magic::EmitterToInterval1(e, 1.0f, file_), magic::kOk);
  // interval1_ms is 100, so rewinding simulates that much at once: 40 particles a second for 0.1 s
  // make the 4 checked next.
  EXPECT_DOUBLE_EQ(magic::GetPosition(e), 100.0);  // pre-run to the visible interval
  EXPECT_EQ(magic::GetParticleCount(e), 4);
  // Twenty steps of 250 ms are 5000 ms, two and a half rounds of the 2000 ms loop.
  for (int i = 0; i < 20; ++i) EXPECT_TRUE(magic::Update(e, 250.0));  // wraps, never ends
  EXPECT_LT(magic::GetPosition(e), 2000.0);
  int before = magic::GetParticleCount(e);
  EXPECT_GT(before, 0);
  magic::SetInterrupt(e, true);
  EXPECT_TRUE(magic::IsInterrupt(e));
  EXPECT_TRUE(magic::Update(e, 100.0));
  // Nothing is born after the interrupt, so the count can only stay or fall.
  EXPECT_LE(magic::GetParticleCount(e), before);
  // By now 700 ms have passed since the interrupt, longer than the 600 ms life, so even a looping
  // emitter ends.
  EXPECT_FALSE(magic::Update(e, 600.0));
  EXPECT_FALSE(magic::InInterval(e));
  // Rewinding does not clear the interrupt: that is the caller's choice.
  magic::EmitterToInterval1(e, 1.0f, file_);
  EXPECT_TRUE(magic::IsInterrupt(e));
}

TEST_F(MagicTest, StopClearsAndLeavesTheInterval) {
  magic::EmitterHandle e = Load("top");
  magic::EmitterToInterval1(e, 1.0f, file_);
  magic::Update(e, 50.0);
  EXPECT_GT(magic::GetParticleCount(e), 0);
  // Unlike an interrupt, which lets living particles run out, Stop removes them at once.
  EXPECT_EQ(magic::Stop(e), magic::kOk);
  EXPECT_EQ(magic::GetParticleCount(e), 0);
  EXPECT_FALSE(magic::InInterval(e));
  EXPECT_FALSE(magic::Update(e, 10.0));
}

TEST_F(MagicTest, ForeverModeKeepsEmitting) {
  magic::EmitterHandle e = Load("top");
  EXPECT_EQ(magic::SetLoopMode(e, magic::kForever), magic::kOk);
  // A refused mode must leave the earlier choice in force; the long update below still emits.
  EXPECT_EQ(magic::SetLoopMode(e, 7), magic::kFail);
  magic::EmitterToInterval1(e, 1.0f, file_);
  // Five times the emitter's duration of 1000 ms, which would have ended it in its own mode of
  // playing once.
  EXPECT_TRUE(magic::Update(e, 5000.0));
  EXPECT_GT(magic::GetParticleCount(e), 0);
  EXPECT_TRUE(magic::Update(e, 1.0e12));  // a huge step is bounded, not endless
}

TEST_F(MagicTest, ListsAreGroupedByAtlasAndBlending) {
  ASSERT_EQ(magic::SetCurrentFolder(file_, "/ui/deep"), magic::kOk);
  magic::EmitterHandle e = Load("spark");  // types: (0,add) (0,alpha) (1,add) (0,add)
  magic::EmitterToInterval1(e, 1.0f, file_);
  // 50 particles a second for 40 ms make 2 of each of the four types, 8 in all.
  magic::Update(e, 40.0);  // two of each type
  ASSERT_EQ(magic::GetParticleCount(e), 8);
  struct Got {
    int count, atlas, intense;
  };
  std::vector<Got> got;
  magic::RenderedList list;
  ASSERT_EQ(magic::CreateFirstRenderedParticlesList(e, &list), magic::kOk);
  while (list.count > 0) {
    got.push_back({list.count, list.atlas, list.intense});
    magic::CreateNextRenderedParticlesList(&list);
  }
  // The first and fourth types share atlas and blending and merge into one list of 4. Groups
  // appear in the order in which their first type stands in the file.
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0].count, 4);
  EXPECT_EQ(got[0].atlas, 0);
  EXPECT_EQ(got[0].intense, 1);
  EXPECT_EQ(got[1].count, 2);
  EXPECT_EQ(got[1].atlas, 0);
  EXPECT_EQ(got[1].intense, 0);
  EXPECT_EQ(got[2].count, 2);
  EXPECT_EQ(got[2].atlas, 1);
  EXPECT_EQ(got[2].intense, 1);
}

TEST_F(MagicTest, CornersAreClockwiseWithTheTypesUvAndColour) {
  magic::EmitterHandle e = Load("top");
  magic::Point pos{50.0f, 40.0f};
  magic::SetEmitterPosition(e, &pos);
  magic::EmitterToInterval1(e, 1.0f, file_);
  // One step of 10 ms at 100 a second gives a single newborn particle, still exactly at the
  // emitter's position.
  magic::Update(e, 10.0);
  magic::RenderedList list;
  magic::CreateFirstRenderedParticlesList(e, &list);
  ASSERT_EQ(list.count, 1);
  EXPECT_EQ(list.atlas, 0);
  EXPECT_EQ(list.intense, 0);
  magic::ParticleVertexes v{};
  ASSERT_EQ(magic::GetNextParticleVertexes(&list, &v), magic::kOk);
  // The centre is (50, 40) and the size 10, so the corners lie 5 away on both axes. With y growing
  // downwards the order is top left, top right, bottom right, bottom left.
  EXPECT_FLOAT_EQ(v.x1, 45.0f);
  EXPECT_FLOAT_EQ(v.y1, 35.0f);
  EXPECT_FLOAT_EQ(v.x2, 55.0f);
  EXPECT_FLOAT_EQ(v.y2, 35.0f);
  EXPECT_FLOAT_EQ(v.x3, 55.0f);
  EXPECT_FLOAT_EQ(v.y3, 45.0f);
  EXPECT_FLOAT_EQ(v.x4, 45.0f);
  EXPECT_FLOAT_EQ(v.y4, 45.0f);
  EXPECT_FLOAT_EQ(v.u1, 0.0f);
  EXPECT_FLOAT_EQ(v.v1, 0.0f);
  // The third corner takes the far end of the type's uv rectangle, "0 0 0.25 0.5".
  EXPECT_FLOAT_EQ(v.u3, 0.25f);
  EXPECT_FLOAT_EQ(v.v3, 0.5f);
  EXPECT_EQ(v.color, 0xFF804020u);
  EXPECT_EQ(magic::GetNextParticleVertexes(&list, &v), magic::kFail);  // list used up
  // A list goes out of date with the next update.
  magic::CreateFirstRenderedParticlesList(e, &list);
  magic::Update(e, 10.0);
  EXPECT_EQ(magic::GetNextParticleVertexes(&list, &v), magic::kFail);
}

TEST_F(MagicTest, PositionModes) {
  magic::EmitterHandle e = Load("top");
  magic::EmitterToInterval1(e, 1.0f, file_);
  magic::Update(e, 10.0);
  magic::Point to{100.0f, 0.0f};
  magic::SetEmitterPositionMode(e, false);
  magic::SetEmitterPosition(e, &to);  // only the emitter moves
  std::vector<float> s = Stream(e);
  ASSERT_GE(s.size(), 3u);
  // The particle was born at x = 0 and its left edge stays at -5, although the emitter is now at
  // 100.
  EXPECT_FLOAT_EQ(s[1], -5.0f);
  magic::SetEmitterPositionMode(e, true);
  magic::Point further{110.0f, 0.0f};
  magic::SetEmitterPosition(e, &further);  // particles come along
  s = Stream(e);
  // Particles shift by the distance of the move, not to the new place: 110 - 100 = 10 takes the
  // edge from -5 to 5.
  EXPECT_FLOAT_EQ(s[1], 5.0f);
  magic::Point got;
  magic::GetEmitterPosition(e, &got);
  EXPECT_FLOAT_EQ(got.x, 110.0f);
}

TEST_F(MagicTest, DirectionTurnsTheEmission) {
  const std::string text =
      "<particles><emitter name=\"jet\" duration_ms=\"1000\" update_ms=\"10\">"
      "<type rate=\"100\" life_ms=\"1000\" speed=\"100\" size0=\"0\" size1=\"0\"/></emitter></particles>";
  magic::FileHandle f = magic::OpenFileInMemory(text.data(), text.size());
  magic::EmitterHandle e = magic::LoadEmitter(f, "jet");
  // Degrees, with 90 pointing up the screen, where y is negative.
  float up = 90.0f;
  magic::SetEmitterDirection(e, &up);
  float got = 0.0f;
  magic::GetEmitterDirection(e, &got);
  EXPECT_FLOAT_EQ(got, 90.0f);
  magic::EmitterToInterval1(e, 1.0f, f);
  // The first update only creates a particle; the second one moves it. At speed 100 it travels
  // about 10 units in 100 ms, so the bound of -5 below leaves room. Size 0 puts every corner on
  // the centre.
  magic::Update(e, 10.0);
  magic::Update(e, 100.0);
  std::vector<float> s = Stream(e);
  ASSERT_GE(s.size(), 3u);
  EXPECT_NEAR(s[1], 0.0f, 1e-3);  // x stays
  EXPECT_LT(s[2], -5.0f);         // moved up the screen
  magic::CloseFile(f);
}

TEST_F(MagicTest, SeededRunsRepeatAndDuplicatesAreIndependent) {
  // Rewinds the emitter, then joins the streams of ten updates, so that two runs compare equal
  // only if every frame does.
  auto run = [&](magic::EmitterHandle e) {
    magic::EmitterToInterval1(e, 1.0f, file_);
    std::vector<float> all;
    for (int i = 0; i < 10; ++i) {
      magic::Update(e, 33.0);
      std::vector<float> s = Stream(e);
      all.insert(all.end(), s.begin(), s.end());
    }
    return all;
  };
  ASSERT_EQ(magic::SetCurrentFolder(file_, "ui"), magic::kOk);
  magic::EmitterHandle a = Load("blik");
  std::vector<float> first = run(a);
  ASSERT_FALSE(first.empty());

  // The same file opened again gives the same stream.
  magic::FileHandle again = magic::OpenFileInMemory(kFile, sizeof(kFile) - 1);
  magic::EmitterHandle b = magic::LoadEmitter(again, "/ui/blik");
  // The seed must come from the file and not from a clock or a counter, or the equal streams below
  // would be luck.
  EXPECT_EQ(magic::GetSeed(a), magic::GetSeed(b));
  EXPECT_EQ(run(b), first);
  magic::CloseFile(again);

  // Two duplicates: own seeds, own particles.
  magic::EmitterHandle d1 = magic::DuplicateEmitter(a);
  magic::EmitterHandle d2 = magic::DuplicateEmitter(a);
  ASSERT_GT(d1, 0);
  ASSERT_GT(d2, 0);
  EXPECT_NE(magic::GetSeed(d1), magic::GetSeed(d2));
  EXPECT_NE(magic::GetSeed(d1), magic::GetSeed(a));
  magic::Point p1{10.0f, 10.0f};
  magic::SetEmitterPosition(d1, &p1);
  magic::EmitterToInterval1(d1, 1.0f, file_);
  // Starting one duplicate must not start the other.
  EXPECT_FALSE(magic::InInterval(d2));
  magic::Update(d1, 100.0);
  EXPECT_GT(magic::GetParticleCount(d1), 0);
  EXPECT_EQ(magic::GetParticleCount(d2), 0);
  magic::Point got;
  magic::GetEmitterPosition(d2, &got);
  EXPECT_FLOAT_EQ(got.x, 0.0f);

  // A fixed seed repeats the duplicate's run.
  magic::SetSeed(d2, 1234);
  std::vector<float> r1 = run(d2);
  magic::SetSeed(d2, 1234);
  EXPECT_EQ(run(d2), r1);
  // The new seed must really reach the particles; equal streams would mean it was ignored.
  EXPECT_NE(r1, first);
  magic::UnloadEmitter(d1);
  magic::UnloadEmitter(d2);
}

TEST_F(MagicTest, AnEmitterMadeAfterOthersOfItsDefinitionWereUnloadedRunsAsAFreshOne) {
  // The seed is fixed before every run, so any difference between two runs comes from state left
  // in the emitter.
  auto run = [&](magic::EmitterHandle e, double step) {
    magic::SetSeed(e, 99);
    magic::EmitterToInterval1(e, 1.0f, file_);
    std::vector<float> all;
    for (int i = 0; i < 40; ++i) {
      magic::Update(e, step);
      std::vector<float> s = Stream(e);
      all.insert(all.end(), s.begin(), s.end());
    }
    return all;
  };
  for (const char* path : {"/top", "/ui/blik", "/ui/deep/spark"}) {
    magic::EmitterHandle a = Load(path);
    const magic::Point at{5.0f, 7.0f};
    magic::SetEmitterPosition(a, &at);
    magic::EmitterHandle fresh = magic::DuplicateEmitter(a);
    // The reference comes from a duplicate made before any other of this definition was unloaded.
    const std::vector<float> expected = run(fresh, 10.0);
    ASSERT_FALSE(expected.empty()) << path;
    // Spares of both kinds: one whose blocks are as its first particles reserved them, one
    // whose blocks grew past that and whose every setting was changed.
    magic::EmitterHandle changed = magic::DuplicateEmitter(a);
    magic::SetEmitterPositionMode(changed, true);
    const magic::Point away{-40.0f, 90.0f};
    magic::SetEmitterPosition(changed, &away);
    const float turn = 123.0f;
    magic::SetEmitterDirection(changed, &turn);
    magic::SetLoopMode(changed, magic::kForever);
    magic::SetInterpolationMode(changed, true);
    // Small steps first, then one long update, take this emitter through a different history from
    // the reference. The interrupt is set last so that it does not cut that history short.
    run(changed, 1.0);
    magic::Update(changed, 5000.0);
    magic::SetInterrupt(changed, true);
    // Both are unloaded before the next duplicates are made, so their storage is there to be taken
    // over.
    magic::UnloadEmitter(fresh);
    magic::UnloadEmitter(changed);
    // Each round unloads its emitter again, so later rounds can meet storage that has already been
    // reused.
    for (int i = 0; i < 3; ++i) {
      magic::EmitterHandle again = magic::DuplicateEmitter(a);
      EXPECT_FALSE(magic::InInterval(again)) << path;
      EXPECT_FALSE(magic::IsInterrupt(again)) << path;
      EXPECT_EQ(magic::GetParticleCount(again), 0) << path;
      EXPECT_EQ(magic::GetLoopMode(again), magic::GetLoopMode(a)) << path;
      EXPECT_FALSE(magic::IsInterpolationMode(again)) << path;
      float direction = -1.0f;
      magic::GetEmitterDirection(again, &direction);
      // A direction of 123 here would be left over from the changed duplicate.
      EXPECT_EQ(direction, 0.0f) << path;
      // Exact equality covers what the getters above cannot show, such as particle data or
      // fractions of a birth carried over.
      EXPECT_EQ(run(again, 10.0), expected) << path << " " << i;
      magic::UnloadEmitter(again);
    }
    magic::UnloadEmitter(a);
  }
}

TEST_F(MagicTest, ManyEmittersKeepTheirOwnStateThroughLoadsAndUnloads) {
  // Each emitter is told apart by its position; handles of later rounds run past those of
  // earlier ones that still live, and unloads leave gaps between them.
  std::vector<std::pair<magic::EmitterHandle, float>> live;
  std::vector<magic::EmitterHandle> gone;
  // A fixed start makes the pattern of unloads the same in every run, so a failure can be
  // repeated.
  uint32_t rng = 12345;
  float next = 0.0f;
  for (int round = 0; round < 4; ++round) {
    for (int i = 0; i < 1500; ++i) {
      magic::EmitterHandle e = magic::LoadEmitter(file_, "top");
      ASSERT_GT(e, 0);
      // Positions are whole numbers below 6000, which a float holds exactly, so they can be
      // compared with plain equality further down.
      const magic::Point at{next, -next};
      ASSERT_EQ(magic::SetEmitterPosition(e, &at), magic::kOk);
      live.emplace_back(e, next);
      next += 1.0f;
    }
    for (size_t i = 0; i < live.size();) {
      rng = rng * 1664525u + 1013904223u;
      // Takes the upper bits because the low bits of such a generator repeat after short periods.
      // About a third of the emitters go in each round.
      if ((rng >> 16) % 3 == 0) {
        ASSERT_EQ(magic::UnloadEmitter(live[i].first), magic::kOk);
        gone.push_back(live[i].first);
        // Erasing moves the next entry to index i, so i must not advance on this branch.
        live.erase(live.begin() + static_cast<std::ptrdiff_t>(i));
      } else {
        ++i;
      }
    }
    for (const auto& [e, x] : live) {
      magic::Point got;
      ASSERT_EQ(magic::GetEmitterPosition(e, &got), magic::kOk) << e;
      ASSERT_EQ(got.x, x) << e;
    }
    // Handles unloaded in earlier rounds are checked again after new loads, so a handle that was
    // given out a second time would be caught.
    for (magic::EmitterHandle e : gone) ASSERT_FALSE(magic::IsEmitter(e)) << e;
  }
  for (const auto& entry : live) EXPECT_EQ(magic::UnloadEmitter(entry.first), magic::kOk);
}

TEST_F(MagicTest, EmittersWhoseHandlesShareSlotsKeepTheirStateThroughUnloads) {
  // Most emitters go right after they come, so that the handles of the few that stay spread
  // over more than the table's length and meet on its slots; then they go in random order.
  std::vector<std::pair<magic::EmitterHandle, float>> live;
  // A fixed start again, so the same handles survive in every run.
  uint32_t rng = 777;
  for (int i = 0; i < 40000; ++i) {
    magic::EmitterHandle e = magic::LoadEmitter(file_, "top");
    ASSERT_GT(e, 0);
    const magic::Point at{static_cast<float>(i), 0.0f};
    ASSERT_EQ(magic::SetEmitterPosition(e, &at), magic::kOk);
    rng = rng * 1664525u + 1013904223u;
    // About one emitter in nine stays, roughly 4400 out of 40000.
    if ((rng >> 16) % 9 == 0) {
      live.emplace_back(e, at.x);
    } else {
      ASSERT_EQ(magic::UnloadEmitter(e), magic::kOk);
      ASSERT_FALSE(magic::IsEmitter(e));
    }
  }
  std::vector<magic::EmitterHandle> gone;
  while (!live.empty()) {
    // Unloads in batches of 400 and then checks all the others. Checking after each single unload
    // would take millions of lookups.
    for (int k = 0; k < 400 && !live.empty(); ++k) {
      rng = rng * 1664525u + 1013904223u;
      const size_t at = (rng >> 8) % live.size();
      ASSERT_EQ(magic::UnloadEmitter(live[at].first), magic::kOk);
      gone.push_back(live[at].first);
      // Fills the hole with the last entry, which is cheap and also shuffles the order for later
      // picks.
      live[at] = live.back();
      live.pop_back();
    }
    for (const auto& [e, x] : live) {
      magic::Point got;
      ASSERT_EQ(magic::GetEmitterPosition(e, &got), magic::kOk) << e;
      ASSERT_EQ(got.x, x) << e;
    }
    // Removing one handle must neither lose a neighbour that shares its slot nor make a removed
    // handle findable again.
    for (magic::EmitterHandle e : gone) ASSERT_FALSE(magic::IsEmitter(e)) << e;
  }
}

TEST_F(MagicTest, ShortLivedParticlesLeaveFromAmongLongerLivedOnesWhoKeepTheirAgeAndTurn) {
  // One of each type a step: "flash" (atlas 0) lives under three steps and does not turn,
  // "glow" (atlas 1) lives fifty and turns a quarter a step. Their colours tell their ages,
  // a glow's first corner its turn.
  const std::string text =
      "<particles><emitter name=\"pair\" duration_ms=\"10000\" update_ms=\"10\">"
      "<type atlas=\"0\" rate=\"100\" life_ms=\"25\" speed=\"0\" size0=\"10\" size1=\"10\""
      " color0=\"FF000000\" color1=\"FF0000FA\"/>"
      "<type atlas=\"1\" rate=\"100\" life_ms=\"500\" speed=\"0\" size0=\"10\" size1=\"10\" rot_speed_deg=\"9000\""
      " color0=\"FF000000\" color1=\"FF0000FA\"/></emitter></particles>";
  magic::FileHandle f = 0;
  magic::EmitterHandle e = 0;
  ASSERT_NO_FATAL_FAILURE(OpenOwn(text, "pair", f, e));
  magic::EmitterToInterval1(e, 1.0f, f);
  // The first corner after 0, 1, 2 and 3 quarter turns: 9000 degrees a second for 10 ms are 90
  // degrees a step. The fifth step starts over, hence the age modulo 4 below.
  const float corner[4][2] = {{-5.0f, -5.0f}, {-5.0f, 5.0f}, {5.0f, 5.0f}, {5.0f, -5.0f}};
  for (int steps = 1; steps <= 8; ++steps) {
    SCOPED_TRACE(steps);
    ASSERT_TRUE(magic::Update(e, 10.0));
    // A flash is alive at ages 0, 10 and 20 ms and gone at 30, because its life is 25 ms; so at
    // most three exist at once.
    const int flashes = std::min(steps, 3);
    ASSERT_EQ(magic::GetParticleCount(e), flashes + steps);
    magic::RenderedList list;
    ASSERT_EQ(magic::CreateFirstRenderedParticlesList(e, &list), magic::kOk);
    ASSERT_EQ(list.atlas, 0);
    ASSERT_EQ(list.count, flashes);
    for (int i = 0; i < flashes; ++i) {  // oldest first: ages (flashes - 1 - i) steps
      magic::ParticleVertexes v{};
      ASSERT_EQ(magic::GetNextParticleVertexes(&list, &v), magic::kOk);
      // Blue runs from 0 to 0xFA = 250 over the life. For a flash one step is 10 / 25 of that, or
      // 100.
      EXPECT_EQ(v.color & 0xFFu, static_cast<uint32_t>(100 * (flashes - 1 - i))) << i;
      EXPECT_FLOAT_EQ(v.x1, -5.0f);
      EXPECT_FLOAT_EQ(v.y1, -5.0f);
    }
    ASSERT_EQ(magic::CreateNextRenderedParticlesList(&list), magic::kOk);
    ASSERT_EQ(list.atlas, 1);
    ASSERT_EQ(list.count, steps);
    for (int i = 0; i < steps; ++i) {
      const int age = steps - 1 - i;
      magic::ParticleVertexes v{};
      ASSERT_EQ(magic::GetNextParticleVertexes(&list, &v), magic::kOk);
      // A glow gains 250 * 10 / 500 = 5 a step. After six steps the oldest has age 5, so its blue
      // is 25 and its corner is entry 1. A wrong age or turn here would mean that removing a flash
      // disturbed its neighbours' data.
      EXPECT_EQ(v.color & 0xFFu, static_cast<uint32_t>(5 * age)) << i;
      EXPECT_NEAR(v.x1, corner[age % 4][0], 1e-4) << i;
      EXPECT_NEAR(v.y1, corner[age % 4][1], 1e-4) << i;
    }
  }
  magic::UnloadEmitter(e);
  magic::CloseFile(f);
}

TEST_F(MagicTest, EachParticleFallsWithItsOwnTypesGravityWhileOthersDieAmongThem) {
  // One of each type a step, each type on its own atlas; short-lived types (under three
  // steps) are thrown along x, the others start at rest. Where a particle is tells its type
  // and age.
  struct Type {
    // Short-lived stands for a life of 25 ms instead of 500; speed and gravity are in units per
    // second and per second squared.
    bool short_lived;
    float speed, gx, gy;
  };
  const std::vector<std::vector<Type>> cases = {
      // A short-lived type between two long-lived ones of its gravity, then one of another.
      {{false, 0.0f, 0.0f, 3000.0f},
       {true, 100.0f, 0.0f, 3000.0f},
       {false, 0.0f, 0.0f, 3000.0f},
       {false, 0.0f, -2000.0f, 0.0f}},
      // One type: the oldest leave each step.
      {{true, 100.0f, 0.0f, 3000.0f}},
      // Two types of one life and gravity, one thrown.
      {{true, 100.0f, -2000.0f, 3000.0f}, {true, 0.0f, -2000.0f, 3000.0f}},
  };
  for (const std::vector<Type>& types : cases) {
    SCOPED_TRACE(types.size());
    std::string text = "<particles><emitter name=\"fall\" duration_ms=\"10000\" update_ms=\"10\">";
    for (size_t i = 0; i < types.size(); ++i) {
      // The type's index serves as its atlas, so each rendered list holds exactly one type and the
      // lists come in the order of the types.
      text += "<type atlas=\"" + std::to_string(i) + "\" rate=\"100\" life_ms=\"" +
              (types[i].short_lived ? "25" : "500") + "\" speed=\"" + std::to_string(types[i].speed) + "\" gravity=\"" +
              std::to_string(types[i].gx) + " " + std::to_string(types[i].gy) + "\"/>";
    }
    text += "</emitter></particles>";
    magic::FileHandle f = 0;
    magic::EmitterHandle e = 0;
    ASSERT_NO_FATAL_FAILURE(OpenOwn(text, "fall", f, e));
    const magic::Point at{100.0f, 200.0f};
    magic::SetEmitterPosition(e, &at);
    magic::EmitterToInterval1(e, 1.0f, f);
    // The particle's centre after `moves` steps of 10 ms, by the same float sums.
    auto centre = [&](const Type& type, int moves) {
      // Velocity is advanced before position, and the order shows in the result. With gravity 3000
      // downwards, the first move makes vy 30 and y 200.3, the second makes vy 60 and y 200.9.
      // Adding the position first would leave y at 200 after one move.
      const float dts = 0.01f;
      float x = at.x, y = at.y, vx = type.speed, vy = 0.0f;
      for (int m = 0; m < moves; ++m) {
        vx += type.gx * dts;
        vy += type.gy * dts;
        x += vx * dts;
        y += vy * dts;
      }
      return std::pair<float, float>(x, y);
    };
    for (int steps = 1; steps <= 8; ++steps) {
      SCOPED_TRACE(steps);
      ASSERT_TRUE(magic::Update(e, 10.0));
      int total = 0;
      // The same reasoning as for the flashes: at most three short-lived particles, and one more
      // long-lived one each step.
      for (const Type& type : types) total += type.short_lived ? std::min(steps, 3) : steps;
      ASSERT_EQ(magic::GetParticleCount(e), total);
      magic::RenderedList list;
      ASSERT_EQ(magic::CreateFirstRenderedParticlesList(e, &list), magic::kOk);
      // The loop's last part advances the type and the list together; they must stay in step for
      // the atlas check to hold.
      for (size_t type = 0; type < types.size(); ++type, magic::CreateNextRenderedParticlesList(&list)) {
        SCOPED_TRACE(type);
        const int alive = types[type].short_lived ? std::min(steps, 3) : steps;
        ASSERT_EQ(list.atlas, static_cast<int>(type));
        ASSERT_EQ(list.count, alive);
        for (int i = 0; i < alive; ++i) {  // oldest first
          magic::ParticleVertexes v{};
          ASSERT_EQ(magic::GetNextParticleVertexes(&list, &v), magic::kOk);
          // The newest particle has not moved yet and the oldest has moved alive - 1 times, since
          // a particle is not moved in the step that creates it.
          const auto [x, y] = centre(types[type], alive - 1 - i);
          // The midpoint of two opposite corners is the centre whatever the size, so the text need
          // not give one.
          EXPECT_NEAR(0.5f * (v.x1 + v.x3), x, 1e-3f) << i;
          EXPECT_NEAR(0.5f * (v.y1 + v.y3), y, 1e-3f) << i;
        }
      }
    }
    magic::UnloadEmitter(e);
    magic::CloseFile(f);
  }
}

TEST_F(MagicTest, AgesAndDeathsFollowTheSumsOfTheStepsWhateverTheirLengths) {
  // One type, its blue channel the age in ms. Steps of one length over many lives, then of
  // others while particles live, then the first again: the count and every particle's colour
  // follow a model that sums each run's age step by step.
  const std::string text =
      "<particles><emitter name=\"age\" duration_ms=\"100000\" update_ms=\"10\">"
      "<type rate=\"100\" life_ms=\"250\" speed=\"0\" color0=\"FF000000\" color1=\"FF0000FA\"/>"
      "</emitter></particles>";
  magic::FileHandle f = 0;
  magic::EmitterHandle e = 0;
  ASSERT_NO_FATAL_FAILURE(OpenOwn(text, "age", f, e));
  magic::EmitterToInterval1(e, 1.0f, f);
  // Particles born in one update share their age for life, so the model keeps one age and a count
  // for each such group.
  struct ModelRun {
    double age;
    int count;
  };
  std::vector<ModelRun> model;
  double acc = 0.0;
  std::vector<double> steps(120, 10.0);
  // Five steps of each length add up to 172.5 ms, less than one life of 250 ms, so particles born
  // under the regular steps are still alive when the odd ones end.
  for (double ms : {7.0, 3.3, 9.1, 0.7, 10.0, 4.4}) steps.insert(steps.end(), 5, ms);
  steps.insert(steps.end(), 60, 10.0);
  for (size_t i = 0; i < steps.size(); ++i) {
    SCOPED_TRACE(i);
    const double dt = steps[i];
    ASSERT_TRUE(magic::Update(e, dt));
    std::vector<ModelRun> kept;
    for (ModelRun run : model) {
      // Ages are added up step by step, as the test's expected deaths depend on the rounding of
      // these sums. Ageing comes before the births below, so a newborn starts at 0.
      run.age += dt;
      // A particle whose age reaches exactly 250 is dead: with steps of 10 ms it is seen at ages 0
      // to 240, 25 times in all.
      if (run.age < 250.0) kept.push_back(run);
    }
    model = kept;
    // The fraction of a particle is carried over. Starting from nothing, steps of 7 ms bring 0.7
    // and then 1.4, which gives one birth and leaves 0.4.
    acc += 100.0 * dt / 1000.0;
    const double whole = std::floor(acc);
    acc -= whole;
    if (whole > 0.0) model.push_back(ModelRun{0.0, static_cast<int>(whole)});
    int total = 0;
    for (const ModelRun& run : model) total += run.count;
    ASSERT_EQ(magic::GetParticleCount(e), total);
    magic::RenderedList list;
    ASSERT_EQ(magic::CreateFirstRenderedParticlesList(e, &list), magic::kOk);
    ASSERT_EQ(list.count, total);
    for (const ModelRun& run : model) {
      // Rounds to the nearest whole number. At age 10 this is 250 * 0.04 = 10, so the blue value
      // reads directly as the age in milliseconds.
      const auto blue = static_cast<uint32_t>(std::floor(250.0 * std::clamp(run.age / 250.0, 0.0, 1.0) + 0.5));
      // Groups are kept oldest first, the order in which the list returns its particles.
      for (int k = 0; k < run.count; ++k) {
        magic::ParticleVertexes v{};
        ASSERT_EQ(magic::GetNextParticleVertexes(&list, &v), magic::kOk);
        ASSERT_EQ(v.color & 0xFFu, blue) << run.age;
      }
    }
  }
  magic::UnloadEmitter(e);
  magic::CloseFile(f);
}

// A particle's launch velocity is the same float, bit for bit, that libm's sine and cosine
// give: at the quadrants' edges, for zeros and odd speeds, and over the angles flashes use.
TEST(MagicLaunch, VelocitiesAreTheFloatsOfLibmsSineAndCosine) {
  int checked = 0, wrong = 0;
  // Compares bit patterns rather than values: this tells -0 from 0, and it lets a NaN match the
  // same NaN, which an ordinary comparison would never do. The product is formed in double and
  // narrowed once, and y is negated because up is negative on the screen.
  auto expect_libm = [&](double rad, float speed) {
    float vx = 0.0f, vy = 0.0f;
    magic::detail::LaunchVelocity(rad, speed, vx, vy);
    const float want_x = static_cast<float>(std::cos(rad) * static_cast<double>(speed));
    const float want_y = static_cast<float>(-std::sin(rad) * static_cast<double>(speed));
    ++checked;
    if (std::bit_cast<uint32_t>(vx) == std::bit_cast<uint32_t>(want_x) &&
        std::bit_cast<uint32_t>(vy) == std::bit_cast<uint32_t>(want_y))
      return;
    // Only the first five mismatches are printed; the total is checked at the end.
    if (++wrong <= 5)
      ADD_FAILURE() << std::hexfloat << "at " << rad << " and " << speed << ": " << vx << ", " << vy << " instead of "
                    << want_x << ", " << want_y;
  };
  const double pi = 3.14159265358979323846;
  const float inf = std::numeric_limits<float>::infinity();
  // Covers both zeros, a denormal, values near the float limits, the infinities and NaN, where a
  // shortcut in the arithmetic would show first.
  const float speeds[] = {0.0f, -0.0f, 1e-45f, 1e-38f, 1.0f, -3.5f, 60.0f, 3.4e38f, inf, -inf, std::nanf("")};
  const double angles[] = {0.0,
                           -0.0,
                           1e-300,
                           -5e-324,
                           pi / 4,
                           pi / 2,
                           pi,
                           3 * pi / 2,
                           99999.9,
                           1e5,
                           -1e6,
                           1e300,
                           std::numeric_limits<double>::infinity(),
                           std::nan("")};
  for (float speed : speeds) {
    for (double rad : angles) expect_libm(rad, speed);
    // Whole degrees, where the quadrants meet and sines and cosines reach 0, and just past.
    for (int deg = -1440; deg <= 1440; ++deg) {
      // Converted the same way for every degree from -1440 to 1440, four turns in each direction.
      const double rad = deg * pi / 180.0;
      expect_libm(rad, speed);
      // The very next double above the angle, which can already belong to the next quadrant.
      expect_libm(std::nextafter(rad, 1e9), speed);
    }
  }
  std::mt19937_64 random(7);
  std::uniform_real_distribution<float> direction(-720.0f, 720.0f), speed(0.0f, 2000.0f);
  for (int i = 0; i < 300000; ++i) {
    // The top 24 bits fit a float exactly, so this is an even spread from -0.5 up to but not
    // including 0.5, later scaled to a full turn.
    const double spread = static_cast<double>(static_cast<float>(random() >> 40) * (1.0f / 16777216.0f)) - 0.5;
    expect_libm((static_cast<double>(direction(random)) + spread * 360.0) * pi / 180.0, speed(random));
    // Small angles and speeds of every size.
    const double tiny = std::ldexp(static_cast<double>(random() >> 11), -53 - static_cast<int>(random() % 60));
    expect_libm((random() & 1) != 0 ? tiny : -tiny,
                std::ldexp(static_cast<float>(random() >> 40), static_cast<int>(random() % 80) - 60));
  }
  EXPECT_EQ(wrong, 0);
  // Guards against loops that quietly check too little. The tables give 11 * (14 + 2 * 2881) =
  // 63536 checks and the random loop adds 600000.
  EXPECT_GT(checked, 600000);
}

TEST_F(MagicTest, EmittersOutliveTheirFile) {
  magic::EmitterHandle e = Load("top");
  magic::FileHandle f = file_;
  magic::CloseFile(f);
  // A new file goes into file_ so that TearDown has an open one to close.
  file_ = magic::OpenFileInMemory(kFile, sizeof(kFile) - 1);
  // The emitter runs without its file: handle 0 is accepted here, so the definition must live on
  // with the emitter.
  magic::EmitterToInterval1(e, 1.0f, 0);
  EXPECT_TRUE(magic::Update(e, 50.0));
  EXPECT_FALSE(Stream(e).empty());
}

}  // namespace
