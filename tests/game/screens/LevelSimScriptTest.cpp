// The level simulation's scripts: what reads, and what is refused with its line.
#include <gtest/gtest.h>

#include <string>

#include "Simulation.h"

namespace {

// Feeds short scripts to levelsim::parseScript and checks both outcomes. Accepted text has to fill
// the Script's settings and its list of actions. Refused text has to return false with a reason
// that opens with the number of the offending line. Every parse gets a fresh Script and reason
// string, so no case sees what another one left.
TEST(LevelSimScript, Reads) {
  levelsim::Script s;
  std::string why;
  ASSERT_TRUE(
      levelsim::parseScript("# a comment\nlevel 1 2\nmode 2\nseed 9\nspeed 2\nlimit 60\n\n"
                            "at 0 build 3 10000  # the first tower\nat 1.5 cast 0 400 250\nat 1.5 speed 1\n",
                            s, why))
      << why;
  EXPECT_EQ(s.episode, 1);
  EXPECT_EQ(s.level, 2);
  EXPECT_EQ(s.mode, 2);
  EXPECT_EQ(s.seed, 9u);
  EXPECT_EQ(s.speed, 2.0f);
  EXPECT_EQ(s.limit, 60.0f);
  ASSERT_EQ(s.actions.size(), 3u);
  // The stored text begins at the action's word: the time in front, the trailing comment and the
  // blanks before it are cut off.
  EXPECT_EQ(s.actions[0].line, "build 3 10000");
  EXPECT_EQ(s.actions[1].at, 1.5f);
  EXPECT_EQ(s.actions[1].args, (std::vector<float>{0, 400, 250}));
  EXPECT_FALSE(s.actions[0].waits);
  EXPECT_FALSE(s.traceLeaks);
}

// Waiting actions keep their script order whatever their times; a cast may name its spell alone.
TEST(LevelSimScript, ReadsWaitingActions) {
  levelsim::Script s;
  std::string why;
  ASSERT_TRUE(levelsim::parseScript(
      "leaks\nat 5 build 0 10000\nfrom 30 upgrade 0 1\nfrom 0 build 1 20000\nat 6 sell 1\nfrom 40 cast 2\n"
      "every 3 cast 1 400 300\n",
      s, why))
      << why;
  EXPECT_TRUE(s.traceLeaks);
  ASSERT_EQ(s.actions.size(), 6u);
  EXPECT_FALSE(s.actions[4].repeats);
  // "every" sets both flags, while "from" sets waits alone, as the cast at index 4 shows.
  EXPECT_TRUE(s.actions[5].waits);
  EXPECT_TRUE(s.actions[5].repeats);
  EXPECT_TRUE(s.actions[1].waits);
  // This is the "from 0" line, written after "from 30": sorting by time would have moved it ahead
  // of index 1.
  EXPECT_EQ(s.actions[2].at, 0.0f);
  EXPECT_FALSE(s.actions[3].waits);
  EXPECT_EQ(s.actions[4].args, (std::vector<float>{2}));
  EXPECT_EQ(s.actions[4].line, "cast 2");
}

TEST(LevelSimScript, RefusesWithTheLine) {
  const struct {
    const char* text;
    const char* why;
  } cases[] = {
      {"level 1\n", "line 1: level takes an episode and a level"},
      {"mode 4\n", "line 1: mode is 0 to 3"},
      {"seed 0\n", "line 1: seed is a number above 0"},
      {"speed 3\n", "line 1: speed is 1 or 2"},
      {"limit -1\n", "line 1: limit is seconds above 0"},
      {"\nat 5 jump 1\n", "line 2: unknown action 'jump'"},
      {"at 5 build 1\n", "line 1: build takes 2 numbers"},
      {"at 5 speed 3\n", "line 1: speed is 1 or 2"},
      {"at 5 sell 1\nat 4 sell 2\n", "line 2: actions go in time order"},
      {"at 5 sell 1 2\n", "line 1: more than the line takes"},
      {"at 5 cast 0 400\n", "line 1: cast takes 1 or 3 numbers"},
      {"at 5 cast 0 400 300 2\n", "line 1: more than the line takes"},
      {"from 5 speed 2\n", "line 1: speed does not wait"},
      {"every 5 build 1 10000\n", "line 1: only a cast comes again"},
      {"from x build 1 2\n", "line 1: from takes a time and an action"},
      {"from 9 sell 1\nat 5 sell 2\nat 4 sell 3\n", "line 3: actions go in time order"},
      {"fly\n", "line 1: unknown word 'fly'"},
  };
  for (const auto& c : cases) {
    levelsim::Script s;
    std::string why;
    EXPECT_FALSE(levelsim::parseScript(c.text, s, why)) << c.text;
    EXPECT_EQ(why, c.why) << c.text;
  }
}

}  // namespace
