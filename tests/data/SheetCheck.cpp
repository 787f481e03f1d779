// Sheets, levels, texts, upgrades, tutorial, switches and the dialog effects: they parse, and
// every name one of them gives resolves in another.
#include <tinyxml2.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "DataRoot.h"
#include "corvex/foundation/Formatter.h"
#include "corvex/foundation/StringUtils.h"
#include "game/model/ParamSet.h"
#include "game/model/UpgradeCatalogue.h"
#include "game/screens/BrimSplashScreens.h"
#include "game/world/BrimMap.h"
#include "game/world/BrimMapLayer.h"
#include "game/world/BrimPaths.h"
#include "game/world/BrimRecords.h"
#include "game/world/BrimRoutes.h"
#include "game/world/BrimUnlockTable.h"
#include "game/world/BrimWaves.h"
#include "game/world/FeatureConfig.h"
#include "game/world/Game.h"
#include "game/world/LocalStrings.h"
#include "game/world/MapContent.h"
#include "game/world/MapServices.h"
#include "game/world/SoundTags.h"
#include "game/world/SpellSheet.h"
#include "support/Wiring.h"

namespace datacheck {
namespace {

// Every test opens its files by relative paths such as brim/..., so SetUp enters the data root
// before each test body runs.
class Sheets : public ::testing::Test {
 protected:
  void SetUp() override { EnterDataRoot(); }
};

// The same three sheets are read twice, once by the game's reader into XML and ProtoDatabase and
// once by GetRecords. Walking the rows of the second reading and looking each id up in the first
// shows a row that the game's reader drops. After that the names and ids inside the records are
// followed to what they refer to.
TEST_F(Sheets, RecordSheetsLoadThroughTheGameReaderAndCrossCheck) {
  // The game's own sheet reader: every row becomes a record, tiers under their parents.
  tinyxml2::XMLDocument doc;
  // The document owns every element made from it, and the database is built from this one. Since
  // doc is declared before db it is destroyed after it, an order to keep when moving these lines.
  tinyxml2::XMLElement* data = doc.NewElement("data");
  doc.InsertEndChild(data);
  for (const char* section : {"units", "towers", "ammo"}) {
    tinyxml2::XMLElement* e = doc.NewElement(section);
    data->InsertEndChild(e);
    // The section name gives both the element and the file: "units" is filled from
    // brim/units_sheet.csv.
    loadSheetAsXml(base::ToWideString(std::string("brim/") + section + "_sheet.csv"), e, doc);
  }
  ProtoDatabase db(data);
  const Records& r = GetRecords();
  size_t rows = 0;
  // One set serves all three sheets, because findProto takes an id alone: a unit and a tower with
  // the same number could not be told apart.
  std::set<int> seen;
  for (const Sheet* s : {&r.towers, &r.units, &r.ammo}) {
    rows += s->rows.size();
    // This set starts empty for each sheet and is filled as the rows pass, so a parent has to
    // stand in the same sheet, above its tiers. Tiers are not added to it, which also refuses a
    // tier whose parent is itself a tier.
    std::set<int> topLevel;
    for (size_t i = 0; i < s->rows.size(); ++i) {
      const int id = s->Int(i, "id");
      EXPECT_TRUE(seen.insert(id).second) << "id " << id << " used twice";
      EXPECT_NE(db.findProto(id), nullptr) << "id " << id;
      const std::string parent = s->Get(i, "parent");
      // A top record may leave the field empty or write -1; both count as having no parent.
      if (parent.empty() || parent == "-1") {
        topLevel.insert(id);
      } else {
        EXPECT_TRUE(topLevel.count(std::atoi(parent.c_str()))) << "tier " << id << " before or without its parent";
      }
      // The comma is refused in every column, text columns included. In a number it would cut the
      // value short: atof reads "1,5" as 1 in the C locale.
      for (const auto& [column, field] : s->rows[i]) {
        EXPECT_EQ(field.find(','), std::string::npos) << column;
      }
    }
  }
  // The rows are summed over the three sheets, so the ids must match that total and not the size
  // of one sheet.
  EXPECT_EQ(r.ids.size(), rows);

  // Names the records give.
  const std::set<std::string> emitters = EmitterNames();
  // An empty effect column is allowed and means no name to resolve; a filled one has to be an
  // emitter that exists.
  for (size_t i = 0; i < r.ammo.rows.size(); ++i)
    for (const char* col : {"onFire", "onAmmo", "onHit"})
      if (!r.ammo.Get(i, col).empty()) {
        EXPECT_TRUE(emitters.count(r.ammo.Get(i, col))) << r.ammo.Get(i, col);
      }
  for (size_t i = 0; i < r.towers.rows.size(); ++i) {
    const int ammo = r.towers.Int(i, "ammoid");
    // A tower with a negative strength is let off the ammo check; from 0 upwards its ammoid has to
    // lead to a record.
    if (r.towers.Int(i, "strength") >= 0) {
      EXPECT_TRUE(r.Has(ammo)) << "tower " << r.towers.Get(i, "id") << " ammo " << ammo;
    }
    static const std::set<std::string> kAddons{"dot",  "aim",  "splash", "fsplash", "stun", "boost",
                                               "gold", "tele", "air",    "star1",   "star2"};
    // The column holds a list parted by '/': "dot/splash" is checked as two addons. An empty
    // column gives no addon to check and passes.
    for (const std::string& addon : Fields(r.towers.Get(i, "addons"), '/')) {
      if (!addon.empty()) {
        EXPECT_TRUE(kAddons.count(addon)) << addon;
      }
    }
  }
  for (size_t i = 0; i < r.units.rows.size(); ++i) {
    // A missing or unreadable figure fails here as well, since atof returns 0 for it.
    EXPECT_GT(std::atof(r.units.Get(i, "fps").c_str()), 0.0);
    if (r.units.Int(i, "carrier")) {
      EXPECT_TRUE(r.Has(11)) << "a carrier needs unit 11";
    }
    if (r.units.Int(i, "raiseDead")) {
      EXPECT_TRUE(r.Has(39)) << "a raiser needs unit 39";
    }
    // A summoner depends on two records: the fixed unit 0 and whatever its own ammoid names. The
    // second is looked up among the records of all sheets, not in the ammo sheet alone.
    if (r.units.Int(i, "summon")) {
      EXPECT_TRUE(r.Has(0)) << "a summoner needs unit 0";
      EXPECT_TRUE(r.Has(r.units.Int(i, "ammoid")));
    }
  }
  for (int id : {10000, 20000, 30000, 40000, 36, 37, 38, 3004, 2003}) EXPECT_TRUE(r.Has(id)) << id;
  // The tier is added to the kind's id, so kind 10000 needs 10001, 10002, 10100 and 10200, and the
  // four kinds need sixteen records together.
  for (int kind : {10000, 20000, 30000, 40000})
    for (int tier : {1, 2, 100, 200}) {
      EXPECT_TRUE(r.Has(kind + tier)) << kind + tier;
    }
}

TEST_F(Sheets, SetupUnlocksAndSpellsResolve) {
  // The game's readers of the setup sheet and the unlock table.
  std::map<int32_t, SetupRow> setup;
  const std::string setupText = ReadOrFail("brim/setup_sheet.csv");
  parseSetupSheet(setupText, setup);
  // The map is keyed by episode id, so two lines with the same id fill one entry and leave the
  // size one short of the line count.
  EXPECT_EQ(setup.size(), Lines(setupText).size()) << "every line is an episode";
  int episodes = 0;
  for (const auto& [id, row] : setup) {
    // The map is walked in rising id order, so a plain counter finds gaps: ids 0, 1, 3 fail at the
    // third, where 2 is expected.
    EXPECT_EQ(id, episodes++) << "episode ids from 0 without gaps";
    EXPECT_GT(row.levelCount, 0) << id;
  }
  EXPECT_EQ(episodes, 3);

  const Records& r = GetRecords();
  Layout message("brim/data/message");
  const std::set<std::string> keys = TextKeys();
  // Spell ids are gathered in the order the unlock rows are walked, to be tested for rising order
  // once all rows are read.
  std::vector<int> spellOrder;
  // The game's reader of the unlock table; rows in play order.
  BrimUnlockTable unlocks(ReadOrFail("brim/unlocks.csv"));
  std::set<int> unlocked;
  for (auto& [episode, levels] : unlocks.newAt)
    for (auto& [level, ids] : levels) {
      SCOPED_TRACE("unlock row " + std::to_string(episode) + ";" + std::to_string(level));
      // A row that is empty or begins with -1 names no single record to announce. It is passed
      // over whole, so it adds nothing to the unlocked set and cannot stand in for a tower or
      // spell missing from the other rows.
      if (ids.empty() || ids[0] == -1) continue;
      bool icon = false;
      for (int id : ids) {
        unlocked.insert(id);
        EXPECT_TRUE(r.Has(id)) << "unlock of an unknown record " << id;
        // A picture makes an id one that is announced, and then it needs its text too: icons/id36
        // calls for the key unlock_36. An id without a picture needs no text, as long as another
        // id of its row has a picture.
        if (message.HasPicture("icons/id" + std::to_string(id))) {
          icon = true;
          EXPECT_TRUE(keys.count("unlock_" + std::to_string(id))) << id;
        }
        // Ids from 3000 to 3999 are taken as spells, a wider range than the five ids checked
        // further down, so a spell added later is held to the same order.
        if (id >= 3000 && id < 4000) spellOrder.push_back(id);
      }
      EXPECT_TRUE(icon) << "nothing to announce";
    }
  // Everything the menus offer is unlocked somewhere: every tower kind and tier, every spell.
  for (size_t i = 0; i < r.towers.rows.size(); ++i) {
    // The loop runs over every row of the tower sheet, so each tier has to be listed by its own
    // id; unlocking its parent is not enough.
    EXPECT_TRUE(unlocked.count(r.towers.Int(i, "id"))) << r.towers.Get(i, "id");
  }
  for (int spell = 3000; spell <= 3004; ++spell) {
    EXPECT_TRUE(unlocked.count(spell)) << spell;
  }
  // Ids within one row count in the order they are written, so a row listing 3002 before 3001
  // fails just as two rows in the wrong order do.
  EXPECT_TRUE(std::is_sorted(spellOrder.begin(), spellOrder.end())) << "spells unlock in id order";

  int buttons = 0;
  for (const std::string& line : Lines(ReadOrFail("brim/spells_sheet.csv"))) {
    const std::vector<std::string> f = Fields(line, ';');
    // The test stops here on a wrong field count, because the fields are indexed below. The check
    // comes before the '#' line is skipped, so that line needs its six fields too.
    ASSERT_EQ(f.size(), 6u) << line;
    if (Trim(f[0]) == "#") continue;
    EXPECT_TRUE(r.Has(std::atoi(Trim(f[1]).c_str()))) << line;
    // The counter moves on for data lines alone, so the '#' line takes no button number and the
    // first spell row has to carry 0.
    EXPECT_EQ(std::atoi(Trim(f[4]).c_str()), buttons++) << "button ids 0-4 in order";
  }
  EXPECT_EQ(buttons, 5);
}

// Each sample sheet as a CR LF copy reads as the LF one through every sheet reader. Both
// get an empty line after the first line and at the end, as edited files often have.
TEST_F(Sheets, CrLfCopiesReadLikeTheSheets) {
  // The lines "a" and "b" with the end "\n" become "a\n\nb\n\n". The LF copy therefore differs
  // from the shipped text as well, and tests the empty lines apart from the CR.
  auto withEnds = [](const std::string& text, const std::string& end) {
    const std::vector<std::string> lines = Lines(text);
    std::string out;
    for (size_t i = 0; i < lines.size(); ++i) {
      out += lines[i] + end;
      if (i == 0) out += end;
    }
    return out + end;
  };
  // The table is flattened into one line for each level, such as "0;1: 5 7", so that two readings
  // compare as strings and a failure shows the row that differs.
  auto dumpIds = [](const BrimUnlockTable::Table& table) {
    std::string out;
    for (const auto& [episode, levels] : table)
      for (const auto& [level, ids] : levels) {
        out += std::to_string(episode) + ";" + std::to_string(level) + ":";
        for (int32_t id : ids) out += " " + std::to_string(id);
        out += "\n";
      }
    return out;
  };
  using Reader = std::function<std::string(const std::string&)>;
  // The three record sheets share this reader. The section is called "units" for all of them,
  // which does not disturb the comparison, since each sheet is compared with copies of itself read
  // under the same name.
  const Reader records = [](const std::string& text) {
    tinyxml2::XMLDocument doc;
    tinyxml2::XMLElement* section = doc.NewElement("units");
    doc.InsertEndChild(section);
    loadSheetTextAsXml(text, section, doc);
    tinyxml2::XMLPrinter printer;
    doc.Print(&printer);
    return std::string(printer.CStr());
  };
  // Each reader parses a text with the game's own code and writes out what was understood.
  // Comparing those outputs, not the texts, lets the line ends differ while any change in a value
  // shows. A field added to a row type must be added to its dump, or a difference in it goes
  // unseen.
  const std::pair<const char*, Reader> sheets[] = {
      {"brim/setup_sheet.csv",
       [](const std::string& text) {
         std::map<int32_t, SetupRow> rows;
         parseSetupSheet(text, rows);
         std::string out;
         for (const auto& [id, r] : rows)
           out += std::to_string(id) + ";" + std::to_string(r.levelCount) + ";" + std::to_string(r.hardcoreLevelCount) +
                  ";" + std::to_string(r.starsRequired) + ";" + std::to_string(r.flag) + "\n";
         return out;
       }},
      {"brim/unlocks.csv",
       [&dumpIds](const std::string& text) {
         BrimUnlockTable table(text);
         // The word between the two dumps keeps them apart, so a row that moved from one table to
         // the other could not give the same string.
         return dumpIds(table.cumulative) + "new\n" + dumpIds(table.newAt);
       }},
      {"brim/towers_sheet.csv", records},
      {"brim/units_sheet.csv", records},
      {"brim/ammo_sheet.csv", records},
      {"brim/spells_sheet.csv",
       [](const std::string& text) {
         SpellSheet sheet;
         sheet.loadText(text);
         std::string out;
         for (const std::unique_ptr<SpellSheetRow>& r : sheet.rows)
           out += std::to_string(r->recordId) + ";" + base::ToNarrowString(r->imagePath1) + ";" +
                  base::ToNarrowString(r->imagePath2) + ";" + std::to_string(r->spellId) + ";" +
                  std::to_string(r->gemPrice) + "\n";
         return out;
       }},
      {"brim/sounds_sheet.csv",
       [](const std::string& text) {
         // The tag list is a shared instance that outlives the call. It is cleared after the dump
         // so that the entries of one reading do not turn up in the next.
         w9::SoundTags* tags = w9::SoundTags::Instance();
         tags->loadText(text);
         std::string out;
         for (const w9::SoundTagEntry* e : tags->entries)
           out += base::ToNarrowString(e->tag) + ";" + base::ToNarrowString(e->file) + ";" + std::to_string(e->volume) +
                  ";" + std::to_string(e->group) + "\n";
         tags->clear();
         return out;
       }},
      {"brim/strings_en.csv",
       [](const std::string& text) {
         LocalStrings* strings = LocalStrings::Instance();
         // The string table is shared as well. It is emptied first so that the dump holds this
         // text's keys alone, and load() afterwards puts the game's own texts back for whatever
         // reads them next.
         strings->table.clear();
         strings->loadText(text);
         std::string out;
         for (const auto& [key, value] : strings->table)
           out += base::ToNarrowString(key) + ";" + base::ToNarrowString(value) + "\n";
         strings->load();
         return out;
       }},
      {"logo/logo.ini",
       [](const std::string& text) {
         std::string out;
         for (const std::u16string& path : parseSplashList(text)) out += base::ToNarrowString(path) + "\n";
         return out;
       }},
  };
  for (const auto& [path, read] : sheets) {
    SCOPED_TRACE(path);
    const std::string text = ReadOrFail(path);
    const std::string plain = read(text);
    // Without this check a reader that understood nothing would pass, as three empty results are
    // equal.
    EXPECT_FALSE(plain.empty());
    EXPECT_EQ(read(withEnds(text, "\n")), plain);
    EXPECT_EQ(read(withEnds(text, "\r\n")), plain);
  }
}

// Every level through the game's level reader (points, links, spots, waves and their
// records, the art), plus the rules of the data that the reader lets pass: one goal, all
// three spot multipliers, lanes, upgrade 1 on records without tiers.
void CheckLevel(BrimMap& map, const std::string& path) {
  SCOPED_TRACE(path);
  std::string why;
  // A failed ASSERT leaves this function and not the calling test, so one broken level is reported
  // and the remaining levels are still checked.
  ASSERT_TRUE(map.parseLevelXml(base::ToWideString(path), &why)) << why;
  const BrimPoint* goal = map.findGoal();
  ASSERT_NE(goal, nullptr);
  ASSERT_NE(map.content().waves(), nullptr);
  EXPECT_GE(map.content().waves()->waves.size(), 3u);
  for (const BrimWaveProto* w : map.content().waves()->waves) {
    // The wave holds the id of its spawn point. It is resolved first because findPath is given the
    // point itself, and an empty path means that the goal cannot be reached from there.
    const BrimPoint* spawn = map.findPoint(w->spawn);
    ASSERT_NE(spawn, nullptr) << "a wave names its spawn point";
    EXPECT_FALSE(map.findPath(spawn, goal).empty()) << "spawn " << w->spawn << " does not reach the goal";
    EXPECT_FALSE(w->entries.empty());
    for (const BrimWaveUnitEntry* e : w->entries) {
      EXPECT_EQ(e->upgrade, 1) << "unit " << e->id;
      EXPECT_TRUE(e->y >= -85 && e->y <= -45) << e->y;
    }
  }
  EXPECT_GE(map.content().spots().size(), 4u);
  for (const SpotDef* spot : map.content().spots()) {
    // A spot may leave tower_id out or set it to 0, and both mean no tower. The count comes first
    // because at() throws on a missing key.
    if (spot->params->values.count("tower_id") && spot->params->values.at("tower_id") != 0) {
      EXPECT_NE(map.services().protoDatabase()->findProto(static_cast<int32_t>(spot->params->values.at("tower_id"))),
                nullptr);
    }
  }

  const std::string text = ReadOrFail(path);
  tinyxml2::XMLDocument doc;
  ASSERT_EQ(doc.Parse(text.c_str(), text.size()), tinyxml2::XML_SUCCESS);
  const tinyxml2::XMLElement* root = doc.RootElement();
  int goals = 0;
  // findGoal hands back a single point, so a second goal would go unnoticed there. Here each goal
  // parameter with a value other than 0 adds one; a point that carries goal with 0 adds nothing.
  for (const auto* p = root->FirstChildElement("points")->FirstChildElement(); p; p = p->NextSiblingElement())
    for (const auto* q = p->FirstChildElement("param"); q; q = q->NextSiblingElement("param"))
      goals += std::strcmp(q->Attribute("name"), "goal") == 0 && q->IntAttribute("value") != 0;
  EXPECT_EQ(goals, 1) << "exactly one goal";
  int spot = 0;
  std::map<std::string, int> roles;  // spots bought with gold or crystals, with a bonus, with a tower
  for (const auto* s = root->FirstChildElement("spots")->FirstChildElement("spot"); s; s = s->NextSiblingElement()) {
    std::set<std::string> params;
    for (const auto* q = s->FirstChildElement("param"); q; q = q->NextSiblingElement("param")) {
      const std::string name = q->Attribute("name");
      params.insert(name);
      const double v = q->DoubleAttribute("value");
      if ((name == "cost_gold" || name == "cost_real" || name == "tower_id") && v != 0) ++roles[name];
      // The size is tested first because size() - 5 would wrap round for a shorter name. Every
      // multiplier other than 1 counts, so one spot with raised damage and raised income adds two
      // to "bonus".
      if (name.size() > 5 && name.substr(name.size() - 5) == "_mult" && v != 1) ++roles["bonus"];
    }
    // The parameters have to be written out even where they change nothing, such as a cost of 0 or
    // a multiplier of 1.
    for (const char* name : {"type", "cost_gold", "cost_real", "radius_mult", "damage_mult", "income_mult"}) {
      EXPECT_TRUE(params.count(name)) << "spot " << spot << " lacks " << name;
    }
    ++spot;
  }
  // The first level leaves every tower to the player's own build, which its tutorial teaches.
  const bool first = path == "brim/levels_normal/level_01_01.xml";
  for (const char* role : {"cost_gold", "cost_real", "tower_id", "bonus"}) {
    if (first && std::strcmp(role, "tower_id") == 0) {
      EXPECT_EQ(roles[role], 0) << "a tower stands on the first level from the start";
      continue;
    }
    // Indexing the map gives 0 for a role that no spot had, so a missing role fails here with its
    // name.
    EXPECT_GE(roles[role], 1) << "no spot with " << role;
  }
  const std::string art = levelArtPath(root->FirstChildElement("li")->GetText());
  // The folder is the art path up to its last slash: "a/b/c" gives "a/b".
  Layout artFolder(art.substr(0, art.rfind('/')));
  EXPECT_GT(artFolder.folder->GetImageCount(), 0) << "art folder of " << art;
}

TEST_F(Sheets, EveryLevelLoadsThroughTheLevelReaderAndItsPathsReachTheGoal) {
  BrimMap map{worldtest::Listener()};
  // The game keeps a plain pointer to this local map. It is set back to null at the end of the
  // test, before the map goes out of scope, or later code would reach a dead object.
  Game::setMap(&map);
  map.content().setWaves(std::make_unique<BrimWaveManager>());
  map.content().setRoutes(std::make_unique<BrimRoutes>());
  // The sheets come before everything below: the episode and level counts that drive the loops,
  // and the records that waves and spots name, are read from them.
  map.loadSheets();
  EXPECT_EQ(map.getEpisodeCount(), 3);
  int normal = 0, hardcore = 0;
  for (int e = 0; e < map.getEpisodeCount(); ++e) {
    char name[96];
    for (int l = 0; l < map.getEpisodeLevelCount(e); ++l, ++normal) {
      // Episodes and levels count from 0 in the code and from 1 in the file names: e = 0 and l = 2
      // give level_01_03.xml.
      std::snprintf(name, sizeof name, "brim/levels_normal/level_%02d_%02d.xml", e + 1, l + 1);
      CheckLevel(map, name);
    }
    for (int l = 0; l < map.getEpisodeHardcoreLevelCount(e); ++l, ++hardcore) {
      std::snprintf(name, sizeof name, "brim/levels_hardcore/level_%02d_%02d.xml", e + 1, l + 1);
      CheckLevel(map, name);
    }
  }
  // The loops follow the counts in the setup sheet, so a count set too low would leave levels
  // unchecked without any failure. The fixed totals catch that, and have to change along with the
  // number of levels.
  EXPECT_EQ(normal, 10);
  EXPECT_EQ(hardcore, 2);
  Game::setMap(nullptr);
}

TEST_F(Sheets, UpgradesTutorialAndSwitches) {
  const std::set<std::string> keys = TextKeys();
  const Records& r = GetRecords();
  Layout shop("brim/shop");
  // The game's catalogue reader.
  UpgradeCatalogue catalogue;
  catalogue.loadFromText(ReadOrFail("brim/upgrades.xml"));
  // A badge (an upgrade without steps) is offered once the furthest level won unlocks a target
  // of it: each of its targets is first unlocked at the last level of the last episode.
  std::map<int32_t, SetupRow> setup;
  parseSetupSheet(ReadOrFail("brim/setup_sheet.csv"), setup);
  ASSERT_FALSE(setup.empty());
  // The map is sorted by id, so its last entry is the last episode. One is taken off the count
  // because levels are numbered from 0: an episode of 4 levels ends at level 3.
  const int32_t lastEpisode = setup.rbegin()->first;
  const int32_t lastLevel = setup.rbegin()->second.levelCount - 1;
  BrimUnlockTable unlocks(ReadOrFail("brim/unlocks.csv"));
  // The first row that lists the id, or begins with -1 and so stands for every id, decides the
  // answer and ends the search. An id unlocked early and listed again at the end is therefore
  // false, and so is one found nowhere.
  auto firstUnlockedAtTheEnd = [&](int32_t id) {
    for (auto& [episode, levels] : unlocks.newAt)
      for (auto& [level, ids] : levels)
        if (std::find(ids.begin(), ids.end(), id) != ids.end() || (!ids.empty() && ids[0] == -1))
          return episode == lastEpisode && level == lastLevel;
    return false;
  };
  int badges = 0;
  bool has28 = false;
  int count = 0;
  for (int section = 0; section <= 2; ++section) {
    std::vector<UpgradeDef*> list;
    catalogue.findBySection(section, list);
    EXPECT_FALSE(list.empty()) << "shop tab " << section << " is empty";
    for (const UpgradeDef* u : list) {
      ++count;
      const std::string id = std::to_string(u->id);
      SCOPED_TRACE("upgrade " + id);
      has28 |= u->id == 28;
      EXPECT_TRUE(shop.HasPicture("icons/" + base::ToNarrowString(u->icon)));
      // A badge without targets would pass the loop over its targets below without a single check,
      // so an empty list stops the test here.
      ASSERT_FALSE(u->targets.empty());
      for (int32_t t : u->targets) {
        // The target -1 names no record and is not looked up. An upgrade with steps may use it; a
        // badge may not, as the check on badges refuses it.
        if (t != -1) {
          EXPECT_TRUE(r.Has(t)) << t;
        }
      }
      EXPECT_LE(u->steps.size(), 10u);
      if (u->steps.empty()) {
        ++badges;
        for (int32_t t : u->targets) EXPECT_TRUE(t != -1 && firstUnlockedAtTheEnd(t)) << "badge target " << t;
      }
      for (size_t k = 0; k < u->steps.size(); ++k) {
        // Step texts count from 0: an upgrade 5 with two steps needs upgrade_5_step0 and
        // upgrade_5_step1, besides its name and its complete text.
        EXPECT_TRUE(keys.count("upgrade_" + id + "_step" + std::to_string(k)));
      }
      EXPECT_TRUE(keys.count("upgrade_" + id + "_name"));
      EXPECT_TRUE(keys.count("upgrade_" + id + "_complete"));
    }
  }
  EXPECT_GE(count, 5);
  EXPECT_LE(badges, 1) << "one badge, for the end of the campaign";
  EXPECT_TRUE(has28);

  tinyxml2::XMLDocument tutorial;
  const std::string tut = ReadOrFail("brim/tutorial.xml");
  ASSERT_EQ(tutorial.Parse(tut.c_str(), tut.size()), tinyxml2::XML_SUCCESS);
  Layout shows("brim/data/tutorial");
  const std::set<int> knownSteps{0, 1, 2, 3, 4, 5, 6, 7, 8, 51};
  for (const auto* s = tutorial.RootElement()->FirstChildElement("step"); s; s = s->NextSiblingElement("step")) {
    // A step without an id reads as -1, which is not in the set, so it fails like an unknown one.
    EXPECT_TRUE(knownSteps.count(s->IntAttribute("id", -1)));
    for (const auto* show = s->FirstChildElement("show"); show; show = show->NextSiblingElement("show"))
      for (const auto* t = show->FirstChildElement("text"); t; t = t->NextSiblingElement("text")) {
        EXPECT_TRUE(keys.count(t->Attribute("string"))) << t->Attribute("string");
        // The layout must know the place by name yet have no picture for it: the entry serves for
        // its position, and the text is what gets drawn there.
        const base::ImageInfo* place = shows.Find(t->Attribute("place"));
        EXPECT_NE(place, nullptr) << t->Attribute("place");
        EXPECT_FALSE(shows.HasPicture(t->Attribute("place"))) << "text places are markers";
      }
  }

  // The game's reader of the switches.
  FeatureConfig* config = FeatureConfig::Instance();
  for (const char* f : {"spell_recharge", "reset_premium_points", "low_premium_points_dialog"}) {
    EXPECT_TRUE(config->isFeatureEnabled(f, "is_active")) << f;
  }
}

TEST_F(Sheets, EveryTextKeyTheCodeAndTheDataAskForExists) {
  // The game's text table reader, on the shipped sheet.
  LocalStrings& strings = *LocalStrings::Instance();
  std::vector<std::string> keys{"game_caption",
                                "game_wave",
                                "game_incoming",
                                "game_nextwave",
                                "towerUpgradeInfoRange",
                                "towerUpgradeInfoDamage",
                                "towerUpgradeInfoRof",
                                "towerUpgradeInfoIncome",
                                "options_OptionsTitle",
                                "options_OptionsSounds",
                                "options_OptionsGameType",
                                "options_OptionsWindowType",
                                "options_OptionsOk",
                                "options_caption",
                                "options_window_add",
                                "options_fs",
                                "IllegalResolutionMessage",
                                "b1_ok",
                                "b1_cancel",
                                "progress_confirm_text",
                                "profile_corrupt",
                                "profile_not_saved",
                                "convertCristallToMoneyDialogTitle",
                                "gemShopDialogTitle",
                                "gemShopDialogText",
                                "reset_shop_title",
                                "reset_shop_message",
                                "HardcoreTitle",
                                "HardcoreUnlockMessage",
                                "HardcoreDescMessage",
                                "profiles_caption",
                                "profiles_select",
                                "profiles_error",
                                "profiles_maxcount",
                                "empty_profile",
                                "default_player",
                                "profile_edit_caption",
                                "profile_delete_caption",
                                "profile_delete_message",
                                "profile_reset_caption",
                                "profile_reset_message",
                                "tutorial_skip_caption",
                                "tutorial_skip_message",
                                "tutorial_skip_label",
                                "greet_1",
                                "greet_2",
                                "unnamed_player",
                                "ingame_caption",
                                "level_d",
                                "episodes_caption",
                                "episodeSelectNew",
                                "unlockEpisodeText",
                                "comingSoon",
                                "level_tab_0",
                                "level_tab_1",
                                "level_tab_2",
                                "shop",
                                "shop_tab_0",
                                "shop_tab_1",
                                "shop_tab_2",
                                "game_win",
                                "game_lose",
                                "diff_easy",
                                "diff_normal",
                                "diff_hard",
                                "game_kill_score",
                                "game_life_bonus",
                                "game_total_score",
                                "gems",
                                "game_best_score",
                                "",
                                "unlock_caption",
                                "unlock_button",
                                "unlock_36",
                                "unlock_37",
                                "unlock_38",
                                "level_load_caption",
                                "level_load_failed"};
  // The loop gives the keys of two episodes, numbered from 0: episode0, episodeHardcore0, episode1
  // and episodeHardcore1.
  for (int e = 0; e < 2; ++e) {
    keys.push_back("episode" + std::to_string(e));
    keys.push_back("episodeHardcore" + std::to_string(e));
  }
  // The whole name of every captioned-button subgroup.
  for (const char* layout : {"brim/main_menu", "brim/data/profiles", "brim/data/ingame", "brim/data/mm"})
    for (const std::string& g : Layout(layout).Groups("button")) keys.push_back(g);
  // The table itself is searched, not get(), so the result does not depend on what get() hands
  // back for a key it lacks.
  for (const std::string& k : keys) EXPECT_TRUE(strings.table.count(base::ToWideString(k))) << "text key '" << k << "'";
  // Texts a number follows directly end with a no-break space, since the table trims blanks;
  // the level title puts a blank of its own between "level_d" and the number, and the name the
  // name entry offers ("default_player" and the number) is one the player could type again,
  // which a blank of any kind is not.
  EXPECT_EQ(strings.get(u"game_nextwave").back(), u'\u00A0');
  for (const char* k : {"level_d", "default_player"})
    EXPECT_NE(strings.get(base::ToWideString(k)).back(), u'\u00A0') << k;
  // One %d where the code fills one in.
  EXPECT_NE(strings.get(u"unlockEpisodeText").find(u"%d"), std::u16string::npos);
  // The upgrade lines are shares, cut or grown: "-55%" or "+20%", never "+-55".
  for (const char* k :
       {"towerUpgradeInfoRange", "towerUpgradeInfoDamage", "towerUpgradeInfoRof", "towerUpgradeInfoIncome"}) {
    // The two values catch opposite slips. A plus typed into the text turns -55 into "+-55%",
    // while a text that leaves the sign out altogether shows 20 as "20%".
    for (const auto& [value, shown] : {std::pair{-55, u"-55%"}, std::pair{20, u"+20%"}}) {
      base::WFormatter format(strings.get(base::ToWideString(k)));
      format << value;
      format.Finish();
      EXPECT_NE(format.GetOutput().find(shown), std::u16string::npos) << k << " " << value;
      EXPECT_EQ(format.GetOutput().find(u"+-"), std::u16string::npos) << k;
    }
  }
}

TEST_F(Sheets, NoTextHoldsTheFieldSeparator) {
  // The reader ends a text at the next ';': the rest of the line would never show.
  for (const std::string& line : Lines(ReadOrFail("brim/strings_en.csv"))) {
    // The first ';' parts the key from the text, so the search starts again behind it: "key;text"
    // passes and "key;one;two" fails. A line with no separator holds no text and is skipped.
    const size_t semi = line.find(';');
    if (semi == std::string::npos) continue;
    EXPECT_EQ(line.find(';', semi + 1), std::string::npos) << "a text cut at its second ';': " << line;
  }
}

// The currency has one name in every text: the word of the key "gems", singular or plural.
// A text naming it by any other of the names it has gone by (the HUD's crystal, a jewel, the
// premium points of the keys) would tell the player of a second currency.
TEST_F(Sheets, EveryTextNamesTheCurrencyWithOneWord) {
  // The cast to unsigned char is needed because tolower is undefined for negative values, which
  // the bytes of non-ASCII letters have where char is signed.
  auto lower = [](std::string t) {
    std::transform(t.begin(), t.end(), t.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return t;
  };
  auto words = [&](const std::string& text) {
    std::vector<std::string> out;
    std::string word;
    // A word is closed by the first character that is not a letter, so the blank added at the end
    // closes the last one. "Buy 5 Gems" gives "buy" and "gems".
    for (char c : lower(text) + " ") {
      if (std::isalpha(static_cast<unsigned char>(c))) {
        word += c;
      } else if (!word.empty()) {
        out.push_back(word);
        word.clear();
      }
    }
    return out;
  };
  std::map<std::string, std::string> texts;
  for (const std::string& line : Lines(ReadOrFail("brim/strings_en.csv"))) {
    const size_t semi = line.find(';');
    if (semi != std::string::npos) texts[line.substr(0, semi)] = line.substr(semi + 1);
  }
  ASSERT_EQ(texts.count("gems"), 1u);
  const std::vector<std::string> name = words(texts["gems"]);
  // The name has to be a single word, since the texts are compared word by word and a name of two
  // words could not be found that way.
  ASSERT_EQ(name.size(), 1u) << "the currency's own text: " << texts["gems"];
  std::string one = name[0];
  // One trailing s is taken off here and from each word compared below, so "gems" and "gem" meet
  // as "gem". The size test keeps a lone "s" from becoming empty.
  if (one.size() > 1 && one.back() == 's') one.pop_back();
  // The present name may stand in this list too, because a word equal to it is counted and passed
  // over before the search. Should the text of "gems" change to another of these words, "gem" is
  // then refused by itself.
  const std::vector<std::string> others = {"gem",     "crystal", "cristal", "jewel", "diamond",
                                           "premium", "shard",   "orb",     "ruby",  "pearl"};
  size_t naming = 0;
  for (const auto& [key, text] : texts) {
    for (std::string w : words(text)) {
      if (w.size() > 1 && w.back() == 's') w.pop_back();
      if (w == one) {
        ++naming;
        continue;
      }
      // Whole words are compared, so "orbit" is not taken for "orb".
      EXPECT_EQ(std::find(others.begin(), others.end(), w), others.end())
          << key << " names the currency '" << w << "', not '" << one << "': " << text;
    }
  }
  // The count is of words over all texts, the text of "gems" included. The lower bound keeps the
  // test from passing when hardly any text mentions the currency.
  EXPECT_GE(naming, 4u);  // the result window, the shop's boxes and the recharge's hint at least
}

}  // namespace
}  // namespace datacheck
