/*
 * Checks how the semicolon-separated sheets become episode rows and tower unlocks, and how the map
 * answers from them. The parsing tests hand single lines to parseSetupSheet with an empty row
 * table; the others write files into the test's data root, load them, and then query the map or
 * its unlock table. Files must be written before loadSheets or the construction of a
 * BrimUnlockTable, which is when they are read. Several unlock queries take no level but use the
 * map's current selection, so the tests set episode, level and mode before asking.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "corvex/foundation/Log.h"
#include "corvex/foundation/StringUtils.h"
#include "game/model/GameMode.h"
#include "game/world/MapEconomy.h"
#include "game/world/MapSelection.h"
#include "game/world/MapServices.h"
#include "support/ServicesFixture.h"

namespace {

using Ids = std::vector<int32_t>;

class Sheets : public worldtest::ServicesTest {};

// Exactly five fields make a row; four or six drop the line. The first field is the key in the row
// table and therefore does not appear in the expected SetupRow. Text that is no number reads as 0,
// which is how a five-field heading becomes a row for episode 0.
TEST_F(Sheets, SetupLinesOfFiveFieldsBecomeRows) {
  const struct {
    const char* text;
    bool used;
    SetupRow row;
  } cases[] = {
      {"2;10;5;30;1", true, {10, 5, 30, true}},
      {"2; 10 ;5;30;0", true, {10, 5, 30, false}},
      {"2;10;5;30;7\r", true, {10, 5, 30, true}},  // any non-zero flag, a CR after it
      {"2;10;5;30", false, {}},
      {"2;10;5;30;1;9", false, {}},
      {"-1;10;5;30;1", false, {}},
      {"episode;levels;hard;stars;flag", true, {0, 0, 0, false}},  // five fields: id 0
      {"", false, {}},
  };
  for (const auto& c : cases) {
    std::map<int32_t, SetupRow> rows;
    parseSetupSheet(c.text, rows);
    ASSERT_EQ(rows.size(), c.used ? 1u : 0u) << c.text;
    // A dropped line leaves the table empty, and begin() must not be dereferenced then.
    if (!c.used) continue;
    const SetupRow& r = rows.begin()->second;
    EXPECT_EQ(r.levelCount, c.row.levelCount) << c.text;
    EXPECT_EQ(r.hardcoreLevelCount, c.row.hardcoreLevelCount) << c.text;
    EXPECT_EQ(r.starsRequired, c.row.starsRequired) << c.text;
    EXPECT_EQ(r.flag, c.row.flag) << c.text;
  }
}

class CaptureOutput : public base::LogOutput {
 public:
  // Appends, so a message stays searchable as one text even if it arrives in several pieces.
  void Write(const std::u16string& text) override { text_ += text; }
  std::u16string text_;
};

// A sheet asks for at most 99 episodes (ids 0 to 98) of at most 99 levels a mode, what the
// level files' two-digit numbers count: a count beyond is cut to the bound, a row of another
// id is refused, each with a log line that names the row.
TEST_F(Sheets, SetupRowsBeyondTheBoundsAreCutOrRefusedAndSaidSo) {
  auto* capture = new CaptureOutput();
  base::MainLog::Instance()->AddTextOutput(capture);
  const struct {
    const char* text;
    bool used;
    SetupRow row;
    const char16_t* logged;  // a part of the line; null: nothing said
  } cases[] = {
      {"3;1000000000;5;30;1", true, {99, 5, 30, true}, u"episode 3 asks for 1000000000 normal levels; 99 are kept"},
      {"3;99;2147483647;0;0", true, {99, 99, 0, false}, u"episode 3 asks for 2147483647 hardcore levels"},
      {"98;99;99;0;0", true, {99, 99, 0, false}, nullptr},
      {"3;-1;0;0;0", true, {-1, 0, 0, false}, nullptr},  // "coming soon"
      {"99;3;0;0;0", false, {}, u"episode 99 is refused"},
      {"-7;3;0;0;0", false, {}, u"episode -7 is refused"},
      {"1000000000;3;0;0;0", false, {}, u"episode 1000000000 is refused"},
  };
  // The row for id 98 with 99 levels in both modes sits exactly on the bounds and must pass in
  // silence, while id 99 is the first one refused. A level count of -1 lies below the bound and is
  // kept as it stands.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // The capture stays attached for all cases, so without this a case could match the line logged
    // by an earlier one.
    capture->text_.clear();
    std::map<int32_t, SetupRow> rows;
    parseSetupSheet(c.text, rows);
    ASSERT_EQ(rows.size(), c.used ? 1u : 0u);
    if (c.logged == nullptr) {
      EXPECT_EQ(capture->text_, u"");
    } else {
      EXPECT_NE(capture->text_.find(c.logged), std::u16string::npos) << base::ToNarrowString(capture->text_);
    }
    if (!c.used) continue;
    const SetupRow& r = rows.begin()->second;
    EXPECT_EQ(r.levelCount, c.row.levelCount);
    EXPECT_EQ(r.hardcoreLevelCount, c.row.hardcoreLevelCount);
    EXPECT_EQ(r.starsRequired, c.row.starsRequired);
    EXPECT_EQ(r.flag, c.row.flag);
  }
}

TEST_F(Sheets, QueriesAndTotalsOverTheSetupFile) {
  // The heading has six fields here, so it is dropped and does not turn into a row for episode 0.
  data.Write("brim/setup_sheet.csv",
             "id;normal;hardcore;stars;flag;x\n"
             "0;5;2;0;1\n"
             "1;4;0;10;0\n"
             "1;6;3;12;0\n"   // a later row replaces the earlier one
             "2;0;9;0;0\n"    // no normal levels: not counted
             "4;7;7;0;0\n");  // after the gap at 3: not counted
  map.economy().setSellFactor(0.9f);
  map.loadSheets();
  // Loading the sheets also puts the sell factor back to 0.5, whatever was set before.
  EXPECT_EQ(map.economy().sellFactor(), 0.5f);
  // Six data lines would be too many: episode 1 appears twice but is one row, which leaves ids 0,
  // 1, 2 and 4. The count includes episodes 2 and 4, although the level totals below leave them
  // out.
  EXPECT_EQ(map.getEpisodeCount(), 4);
  EXPECT_EQ(map.getEpisodeLevelCount(1), 6);
  EXPECT_EQ(map.getEpisodeHardcoreLevelCount(1), 3);
  EXPECT_EQ(map.getEpisodeStarsRequired(1), 12);
  EXPECT_TRUE(map.getEpisodeFlag(0));
  EXPECT_EQ(map.getLevelTotals(), 5 + 2 + 6 + 3);
  // Absent episodes.
  EXPECT_EQ(map.getEpisodeLevelCount(3), -1);
  // An absent episode answers -1 for numbers, which differs from a real 0, but plain false for the
  // flag.
  EXPECT_EQ(map.getEpisodeHardcoreLevelCount(3), -1);
  EXPECT_EQ(map.getEpisodeStarsRequired(3), -1);
  EXPECT_FALSE(map.getEpisodeFlag(3));
}

// Without files nothing fails: the tables are simply empty, and an empty unlock table allows no
// tower.
TEST_F(Sheets, MissingFilesGiveNoRowsAndNoTowers) {
  map.loadSheets();
  EXPECT_EQ(map.getEpisodeCount(), 0);
  EXPECT_EQ(map.getLevelTotals(), 0);
  map.services().setUnlockTable(std::make_unique<BrimUnlockTable>());
  EXPECT_FALSE(map.services().unlockTable()->isTowerAllowed(10000));
  EXPECT_TRUE(map.services().unlockTable()->towersNewAt().empty());
}

// Each row stores the running list of all towers so far plus its own new ones. The running order
// is that of the file, not of the levels: episode 1, level 0 stands before episode 0, level 3,
// which therefore builds on it. A row with an empty tower field still gets the running list, with
// nothing new.
TEST_F(Sheets, UnlockRowsAccumulateInFileOrder) {
  // LF and CR LF line ends mixed; an empty CR LF line is no row for episode 0, level 0.
  data.Write("brim/unlocks.csv", "0;0;10000, 20000\n\n0;1;30000\r\n\r\n1;0;\r\n0;3;-1\n");
  map.services().setUnlockTable(std::make_unique<BrimUnlockTable>());
  BrimUnlockTable& t = *map.services().unlockTable();
  const struct {
    int32_t episode, level;
    Ids cumulative, fresh;
  } cases[] = {
      {0, 0, {10000, 20000}, {10000, 20000}},
      {0, 1, {10000, 20000, 30000}, {30000}},
      {1, 0, {10000, 20000, 30000}, {}},
      {0, 3, {10000, 20000, 30000, -1}, {-1}},
      {5, 5, {}, {}},  // no row: empty
  };
  for (const auto& c : cases) {
    EXPECT_EQ(t.cumulativeAt(c.episode, c.level), c.cumulative) << c.episode << "," << c.level;
    EXPECT_EQ(t.newAtLevel(c.episode, c.level), c.fresh) << c.episode << "," << c.level;
  }
  const struct {
    int32_t episode, level, id;
    bool allowed;
  } allowed[] = {
      {0, 0, 20000, true}, {0, 0, 30000, false}, {0, 1, 30000, true},
      {1, 0, 30000, true}, {0, 3, 777, true},    {0, 2, 10000, false},
  };
  // isTowerAllowed judges the selected level, so the selection is moved first. An id of -1 in the
  // list allows every tower, as 777 shows at level 3, and a level without a row, such as 0,2,
  // allows none.
  for (const auto& c : allowed) {
    map.selection().setEpisode(c.episode);
    map.selection().setLevel(c.level);
    EXPECT_EQ(t.isTowerAllowed(c.id), c.allowed) << c.episode << "," << c.level << ":" << c.id;
  }
  map.selection().setEpisode(1);
  map.selection().setLevel(0);
  EXPECT_TRUE(t.towersNewAt().empty());  // this level shows the banner
  map.selection().setEpisode(0);
  map.selection().setLevel(3);
  EXPECT_EQ(t.towersNewAt(), Ids{-1});  // every record: neither banner nor message
}

// In hardcore mode the rows are bypassed: tower 99 is in none of them and is still allowed, and
// the first level announces a fixed list. The level stays at 1 when the mode returns to normal, so
// the answer is then that row's own tower 2.
TEST_F(Sheets, HardcoreAllowsEverythingAndAnnouncesOnlyAtTheFirstLevel) {
  BrimUnlockTable t("0;0;1\n0;1;2\n");
  map.selection().setMode(kModeHardcore);
  EXPECT_TRUE(t.isTowerAllowed(99));
  EXPECT_EQ(t.towersNewAt(), (Ids{36, 37, 38}));
  map.selection().setLevel(1);
  EXPECT_TRUE(t.towersNewAt().empty());
  map.selection().setMode(kModeNormal);
  EXPECT_EQ(t.towersNewAt(), Ids{2});
}

// Unlike isTowerAllowed, this query looks at the saved progress and not at the selected level or
// mode, so each saved result can open the next row.
TEST_F(Sheets, ProgressUnlocksFollowTheLastPlayedLevel) {
  data.Write("brim/setup_sheet.csv", "0;3;0;0;0\n1;3;0;5;0\n");
  map.loadSheets();
  map.services().setUnlockTable(std::make_unique<BrimUnlockTable>("0;0;1\n0;1;2\n0;2;3\n1;0;4\n"));
  BrimProgress* p = StartProgress();
  map.selection().setMode(kModeHardcore);  // no hardcore exception here
  EXPECT_TRUE(map.services().unlockTable()->isTowerUnlockedForProgress(1));
  EXPECT_FALSE(map.services().unlockTable()->isTowerUnlockedForProgress(2));
  map.selection().setMode(kModeNormal);
  LevelRecord r;
  r.stars = 3;
  p->saveLevelResult(0, 1, 1, r);
  EXPECT_TRUE(map.services().unlockTable()->isTowerUnlockedForProgress(2));
  EXPECT_FALSE(map.services().unlockTable()->isTowerUnlockedForProgress(4));
  r.stars = 2;
  p->saveLevelResult(0, 2, 1, r);  // 5 stars open episode 1
  // The stars add up to 3 + 2 = 5, just what the setup row asks for episode 1, whose first level
  // brings tower 4. After the first result alone there were 3, and the tower stayed locked.
  EXPECT_TRUE(map.services().unlockTable()->isTowerUnlockedForProgress(4));
}

}  // namespace
