/*
 * Checks how sheet text becomes unit records: field parsing, tiers under their parents, list
 * order, interrupted reading, reloading and private copies; a last test reads build spots from
 * XML. Most tests build a ProtoDatabase straight from a string, while the file-based one goes
 * through BrimMap::loadRecordSheets. The current map and the end signal are process-wide state, so
 * the tests that set them also put them back.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <tinyxml2.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "RecordSheet.h"
#include "game/world/BrimMap.h"
#include "game/world/BrimRecords.h"
#include "game/world/Game.h"
#include "game/world/MapServices.h"
#include "platform/win32/EndSignals.h"
#include "support/TempDir.h"
#include "support/Wiring.h"

namespace {

using worldtest::databaseOf;

// Keeps the order of records(), where later rows of a section stand before earlier ones: rows 1, 2
// give 2, 1. Tiers do not appear, as their parent holds them.
std::vector<int32_t> topLevelIds(const ProtoDatabase& db) {
  std::vector<int32_t> ids;
  for (const UnitProto* p : db.records()) ids.push_back(p->id);
  return ids;
}

TEST(Records, SheetCases) {
  using Ids = std::vector<int32_t>;
  struct Case {
    const char* what;
    std::string sheet;
    // A failed ASSERT inside a check leaves only that lambda, so the remaining cases still run.
    std::function<void(const ProtoDatabase&)> check;
  };
  const Case cases[] = {
      {"decimal comma and a tier", "id;parent;strength\n5;-1;1,5\n6;5;2\n",
       [](const ProtoDatabase& db) {
         const UnitProto* five = db.findProto(5);
         ASSERT_NE(five, nullptr);
         EXPECT_EQ(five->strength, 1.5f);
         ASSERT_EQ(five->tiers.size(), 1u);
         // The lookup reaches into tiers as well and returns the very object the parent holds.
         EXPECT_EQ(db.findProto(6), five->tiers[0]);
         EXPECT_EQ(db.findProto(6)->strength, 2.0f);
         EXPECT_EQ(topLevelIds(db), Ids{5});
       }},
      {"the later of two equal ids stands first", "id;cost\n7;1\n7;2\n",
       [](const ProtoDatabase& db) {
         // Both rows are kept, and the later one, placed in front, is found first.
         EXPECT_EQ(db.findProto(7)->cost, 2.0f);
         EXPECT_EQ(db.records().size(), 2u);
       }},
      {"a parent further down makes a top-level row", "id;parent\n9;8\n8;-1\n",
       [](const ProtoDatabase& db) {
         // Row 9 is read before its parent 8 exists, so it becomes top-level, and 8 then goes in
         // front of it.
         EXPECT_EQ(topLevelIds(db), (Ids{8, 9}));
         EXPECT_TRUE(db.findProto(8)->tiers.empty());
       }},
      {"a tier's tier is top-level", "id;parent\n1;-1\n2;1\n3;2\n",
       [](const ProtoDatabase& db) {
         // Record 2 is itself a tier and so does not count as a parent: 3 becomes top-level, and
         // tiers stay one level deep.
         EXPECT_EQ(topLevelIds(db), (Ids{3, 1}));
         EXPECT_EQ(db.findProto(1)->tiers.size(), 1u);
       }},
      {"air only for the integer 1", "id;air\n1;true\n2;1\n3;2\n",
       [](const ProtoDatabase& db) {
         EXPECT_FALSE(db.findProto(1)->air);
         EXPECT_TRUE(db.findProto(2)->air);
         EXPECT_FALSE(db.findProto(3)->air);
       }},
      {"fill colours", "id;fillColor\n1;80ff0010\n2;#ff0000\n3\n",
       [](const ProtoDatabase& db) {
         // Digits are read as hexadecimal and a leading # is skipped. Six digits leave the top
         // byte 0, and a row without the field gets all bits set.
         EXPECT_EQ(db.findProto(1)->fillColor, 0x80FF0010u);
         EXPECT_EQ(db.findProto(2)->fillColor, 0x00FF0000u);
         EXPECT_EQ(db.findProto(3)->fillColor, 0xFFFFFFFFu);
       }},
      {"addons split at slashes", "id;addons\n1; a / /b\n",
       [](const ProtoDatabase& db) {
         // Pieces are trimmed and blank ones dropped, so " a / /b" gives two addons, not three.
         EXPECT_EQ(db.findProto(1)->addons, (std::vector<std::string>{"a", "b"}));
       }},
      {"a tier inherits nothing", "id;parent;cost\n1;-1;50\n2;1\n",
       [](const ProtoDatabase& db) {
         EXPECT_EQ(db.findProto(1)->cost, 50.0f);
         EXPECT_EQ(db.findProto(2)->cost, 0.0f);
       }},
      {"an empty line of a CR LF sheet is no row", "id;parent\r\n\r\n4;-1\r\n \r\n",
       [](const ProtoDatabase& db) { EXPECT_EQ(topLevelIds(db), (Ids{4})); }},
      {"leading numbers, flags and texts",
       "id;levelid;dropChance;splash;dot;hold;stun;debufftower;onHit;psd\n"
       "1;12.7;x;true;2;yes;false;0.5;a,b;towers/dart;extra\n",
       [](const ProtoDatabase& db) {
         const UnitProto* p = db.findProto(1);
         // Integers keep the leading whole number, 12 from "12.7", and text without one gives 0.
         EXPECT_EQ(p->levelid, 12);
         EXPECT_EQ(p->dropChance, 0);
         // These flags count "true", 2 and 0.5 as set but not "yes", whereas air takes only 1.
         EXPECT_TRUE(p->splash);
         EXPECT_TRUE(p->dot);
         EXPECT_FALSE(p->hold);
         EXPECT_FALSE(p->stun);
         EXPECT_TRUE(p->debufftower);
         EXPECT_EQ(p->onHit, "a.b");  // the decimal-comma rule reaches every field
         EXPECT_EQ(p->psd, "towers/dart");
       }},
      {"no rows", "id;parent\n", [](const ProtoDatabase& db) { EXPECT_TRUE(db.records().empty()); }},
      {"empty sheet", "", [](const ProtoDatabase& db) { EXPECT_TRUE(db.records().empty()); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The temporary database lives until this statement ends, so a check may use record pointers
    // but must not keep them.
    c.check(*databaseOf(c.sheet));
  }
}

// A sheet read (and let go) in time linear in its size, as the narrow sheet it holds reads:
// 100,000 more columns than any record reads, a column given twice, and 100,000 rows whose
// parent is the first of as many top-level rows.
TEST(Records, AWideOrTallSheetReadsAsTheRecordsItHolds) {
  std::string wide = "id;parent;cost";
  for (int i = 0; i < 100000; ++i) wide += ";x" + std::to_string(i);
  wide += ";cost\n";
  const std::string filler = [] {
    std::string f;
    for (int i = 0; i < 100000; ++i) f += ";0";
    return f;
  }();
  // Each row puts 1 under the first "cost" and its own id under the second, so the value read
  // tells which column won.
  for (int id = 1; id <= 10; ++id) wide += std::to_string(id) + ";-1;1" + filler + ";" + std::to_string(id) + "\n";
  wide += "11;1;7\n";  // a tier of record 1, its row short of the second "cost"
  const std::unique_ptr<ProtoDatabase> db = databaseOf(wide);
  ASSERT_EQ(db->records().size(), 10u);
  for (int32_t id = 1; id <= 10; ++id) {
    ASSERT_NE(db->findProto(id), nullptr);
    EXPECT_EQ(db->findProto(id)->cost, static_cast<float>(id));  // the later "cost"
  }
  ASSERT_EQ(db->findProto(1)->tiers.size(), 1u);
  // With no field under the second "cost", the first one's 7 stands.
  EXPECT_EQ(db->findProto(11)->cost, 7.0f);

  std::string tall = "id;parent\n";
  constexpr int kRows = 100000;
  for (int id = 1; id <= kRows; ++id) tall += std::to_string(id) + ";-1\n";
  // Record 1 ends up last in the list because later rows go in front, so walking the list for each
  // of these 100,000 tiers would take about 10^10 steps.
  for (int id = kRows + 1; id <= 2 * kRows; ++id) tall += std::to_string(id) + ";1\n";
  const std::unique_ptr<ProtoDatabase> tallDb = databaseOf(tall);
  EXPECT_EQ(tallDb->records().size(), static_cast<size_t>(kRows));
  ASSERT_NE(tallDb->findProto(1), nullptr);
  EXPECT_EQ(tallDb->findProto(1)->tiers.size(), static_cast<size_t>(kRows));
}

// A sheet being read when an end signal comes is read no further: the run closes at its
// next pass, in time.
TEST(Records, AnEndSignalStopsTheSheetBeingRead) {
  win32::InstallEndSignals();
  // raise returns only after the handler has run, so the signal is already noted when the next
  // sheet is read. Without the handlers installed, SIGTERM would end the test process.
  ASSERT_EQ(::raise(SIGTERM), 0);
  EXPECT_TRUE(databaseOf("id;parent\n1;-1\n2;-1\n")->records().empty());
  // Without this reset, sheets read by later tests in the process would come out empty too.
  win32::ResetEndSignals();
  EXPECT_EQ(databaseOf("id;parent\n1;-1\n2;-1\n")->records().size(), 2u);
}

TEST(Records, SheetsLoadUnitsTowersAmmoAndReload) {
  testutil::TempDir dir;
  dir.Enter();
  dir.Write("brim/towers_sheet.csv", "id;parent\n100;-1\n101;100\n");
  dir.Write("brim/units_sheet.csv", "id\n1\n2\n");
  // No ammunition sheet: its section stays empty.
  BrimMap map{worldtest::Listener()};
  map.loadRecordSheets();
  ASSERT_NE(map.services().protoDatabase(), nullptr);
  // Order is reversed within a section, but the sections follow one another: units 2 and 1, then
  // tower 100. Row 101 is a tier of 100.
  EXPECT_EQ(topLevelIds(*map.services().protoDatabase()), (std::vector<int32_t>{2, 1, 100}));
  ProtoDatabase* first = map.services().protoDatabase();
  dir.Write("brim/ammo_sheet.csv", "id\n900\n");
  map.loadRecordSheets();
  EXPECT_EQ(map.services().protoDatabase(), first);  // the same database, reloaded
  // Reloading replaces the records instead of appending to them: the old ids appear once, and 900
  // follows from the new section.
  EXPECT_EQ(topLevelIds(*map.services().protoDatabase()), (std::vector<int32_t>{2, 1, 100, 900}));
  EXPECT_NE(map.services().protoDatabase()->findProto(101), nullptr);
}

TEST(Records, UpgradedCopiesArePrivate) {
  BrimMap map{worldtest::Listener()};
  map.services().setProtoDatabase(
      databaseOf("id;parent;strength;dropChance;addons;psd\n5;-1;3;4;dot/air;units/none\n6;5;2\n"));
  // createUpgradedProto takes only an id and finds the database through the current map.
  Game::setMap(&map);
  // The caller owns the returned copy, hence the unique_ptr.
  std::unique_ptr<UnitProto> copy(createUpgradedProto(5));
  ASSERT_NE(copy, nullptr);
  EXPECT_TRUE(copy->tiers.empty());
  EXPECT_EQ(copy->strength, 3.0f);
  EXPECT_EQ(copy->addons, (std::vector<std::string>{"dot", "air"}));
  // Not every field is carried over: the sheet gives 4, the copy has 0.
  EXPECT_EQ(copy->dropChance, 0);
  // The sprite set is shared from the cache; a record naming none has none.
  EXPECT_NE(copy->spriteSet, nullptr);
  EXPECT_EQ(copy->spriteSet, map.services().protoDatabase()->findProto(5)->spriteSet);
  EXPECT_EQ(map.services().protoDatabase()->findProto(6)->spriteSet, nullptr);
  copy->strength = 99.0f;
  copy->addons.clear();
  EXPECT_EQ(map.services().protoDatabase()->findProto(5)->strength, 3.0f);
  EXPECT_EQ(map.services().protoDatabase()->findProto(5)->addons.size(), 2u);
  EXPECT_EQ(createUpgradedProto(404), nullptr);  // unknown ids give none
  // Clears the pointer before the local map is destroyed, and shows that without a map there is no
  // copy.
  Game::setMap(nullptr);
  EXPECT_EQ(createUpgradedProto(5), nullptr);
}

TEST(Records, Spots) {
  tinyxml2::XMLDocument doc;
  doc.Parse(
      "<spots><other x=\"9\"/>"
      "<spot x=\"3\" y=\"4\"><param name=\"cost_real\" value=\"3\"/>"
      "<param name=\"type\" value=\"2.9\"/></spot>"
      "<pad x=\"1\"><param name=\"cost_gold\" value=\"-0.5\"/></pad>"
      "<spot><param name=\"cost_gold\" value=\"-7.9\"/></spot></spots>");
  base::OwnedList<SpotDef> spots;
  loadSpots(doc.RootElement(), spots);
  ASSERT_EQ(spots.size(), 3u);
  // A spot is free when its costs are zero after truncation toward zero: 3 and -7 are not, while
  // -0.5 is. The type is cut the same way, from 2.9 to 2.
  EXPECT_FALSE(spots[0]->free);
  EXPECT_EQ(spots[0]->cost_real, 3);
  EXPECT_EQ(spots[0]->type, 2);
  EXPECT_EQ(spots[0]->y, 4.0f);
  EXPECT_TRUE(spots[1]->free);  // -0.5 truncates to 0
  EXPECT_EQ(spots[1]->x, 1.0f);
  EXPECT_EQ(spots[2]->cost_gold, -7);
  EXPECT_FALSE(spots[2]->free);
}

}  // namespace
