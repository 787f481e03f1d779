#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

class BrimProgress;
class BrimUnlockTable;
class FloatingIcons;
class ModelHost;
class ProtoDatabase;
class SpellSheet;
class UpgradeCatalogue;

// One episode of "brim/setup_sheet.csv".
struct SetupRow {
  int32_t levelCount = 0;  // normal levels
  int32_t hardcoreLevelCount = 0;
  int32_t starsRequired = 0;
  bool flag = false;  // opens the episode whatever the stars
};

// What a setup sheet may ask: 99 episodes (ids 0 to 98) of at most 99 levels a mode, what
// the level files' two-digit numbers count. Beyond them the screens and the progress store
// would build and walk a plate and a record for every level asked.
constexpr int32_t kMaxEpisodes = 99;
constexpr int32_t kMaxEpisodeLevels = 99;

// Parses setup sheet text into rows by episode id: rows are added or replaced, earlier rows
// the text does not list stay. A row of an id outside 0 .. kMaxEpisodes - 1 is refused (-1 is
// skipped without a word), a level count above kMaxEpisodeLevels is cut to it; each with a
// line in the log.
void parseSetupSheet(const std::string& text, std::map<int32_t, SetupRow>& rows);

// What the screens keep beside a map (their HUD and its window stack): the map holds it for
// the run and lets it go in its order, never knowing its kind.
class MapScreenData {
 public:
  virtual ~MapScreenData() = default;
};

// The services the map holds for the whole run: the screens' data, the progress store, the upgrade
// catalogue, the unlock table, the record database, the spell and setup sheets, the floating
// icons, the menu art's language and whether the map is running. The map makes them in its
// init and lets them go in its destructor's order; the screens make their data. The objects keep
// their own state: callers use them through the pointers given, but only these operations
// change which objects the map holds. The progress store and the catalogue it takes get the
// map's model host.
class MapServices {
 public:
  explicit MapServices(ModelHost* host = nullptr);
  ~MapServices();
  MapServices(const MapServices&) = delete;
  MapServices& operator=(const MapServices&) = delete;

  // The screens' data (their HUD); null until the screens make it (WorldListener::mapMade).
  MapScreenData* screenData() const { return screenData_.get(); }
  void setScreenData(std::unique_ptr<MapScreenData> data);

  // The player's progress over the current profile.
  BrimProgress* progress() const { return progress_.get(); }
  void setProgress(std::unique_ptr<BrimProgress> progress);

  // The permanent upgrades of "brim/upgrades.xml".
  UpgradeCatalogue* upgradeCatalogue() const { return upgradeCatalogue_.get(); }
  void setUpgradeCatalogue(std::unique_ptr<UpgradeCatalogue> catalogue);

  // The towers allowed per episode and level.
  BrimUnlockTable* unlockTable() const { return unlockTable_.get(); }
  void setUnlockTable(std::unique_ptr<BrimUnlockTable> table);

  // Unit, tower and ammunition records; made by the first sheet load.
  ProtoDatabase* protoDatabase() const { return protoDatabase_.get(); }
  void setProtoDatabase(std::unique_ptr<ProtoDatabase> database);
  std::unique_ptr<ProtoDatabase> takeProtoDatabase();

  // Spell rows of "brim/spells_sheet.csv".
  SpellSheet* spellSheet() const { return spellSheet_.get(); }
  void setSpellSheet(std::unique_ptr<SpellSheet> sheet);

  // Floating status icons and texts over the map.
  FloatingIcons* floatingIcons() const { return floatingIcons_.get(); }
  void setFloatingIcons(std::unique_ptr<FloatingIcons> icons);

  // Rows of "brim/setup_sheet.csv" by episode id.
  const std::map<int32_t, SetupRow>& setupSheet() const { return setupSheet_; }
  // Text of the sheet over the rows there are (parseSetupSheet).
  void readSetupSheet(const std::string& text);
  void setSetupSheet(const std::map<int32_t, SetupRow>& rows);
  void setSetupRow(int32_t episode, const SetupRow& row);

  // Language code of the main menu's art: "en" for the game (a test shows another's art).
  const std::u16string& language() const { return language_; }
  void setLanguage(const std::u16string& language);

  // 1 once the map and its resources are ready; while 0 the map neither updates nor draws.
  uint8_t running() const { return running_; }
  void setRunning(uint8_t running);

 private:
  ModelHost* host_ = nullptr;
  std::map<int32_t, SetupRow> setupSheet_;
  std::u16string language_ = u"en";
  uint8_t running_ = 0;
  std::unique_ptr<UpgradeCatalogue> upgradeCatalogue_;
  std::unique_ptr<BrimUnlockTable> unlockTable_;
  std::unique_ptr<BrimProgress> progress_;
  std::unique_ptr<MapScreenData> screenData_;
  std::unique_ptr<SpellSheet> spellSheet_;
  std::unique_ptr<FloatingIcons> floatingIcons_;
  std::unique_ptr<ProtoDatabase> protoDatabase_;
};
