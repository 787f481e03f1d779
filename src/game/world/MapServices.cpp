/*
 * Holds the map's long-lived helper objects and turns setup sheet text into rows by episode id.
 * Each pointer setter takes ownership and deletes the object held before, so a pointer fetched
 * earlier from its getter must not be used afterwards. Sheet text goes through parseSetupSheet and
 * merges over the rows already held, while setSetupSheet replaces them all.
 */
#include "game/world/MapServices.h"

#include "corvex/foundation/Log.h"
#include "corvex/foundation/Tokenizer.h"
#include "game/model/BrimProgress.h"
#include "game/model/UpgradeCatalogue.h"
#include "game/world/BrimEffects.h"
#include "game/world/BrimRecords.h"
#include "game/world/BrimUnlockTable.h"
#include "game/world/SpellSheet.h"
#include "game/world/TextUtils.h"

namespace {

// A setup sheet row: episode id, normal levels, hardcore levels, stars required, flag.
constexpr size_t kSetupFields = 5;

}  // namespace

void parseSetupSheet(const std::string& text, std::map<int32_t, SetupRow>& rows) {
  base::Tokenizer lines(text, '\n', false);
  std::string line;
  while (lines.Next(line)) {
    line = stripChar(sheetLine(line), ' ');
    base::Tokenizer fields(line, ';', false);
    // Headers, comments and blank lines are anything but five fields.
    if (line.empty() || fields.Count() != kSetupFields) continue;
    int32_t values[kSetupFields] = {};
    std::string field;
    for (int32_t& v : values) {
      fields.Next(field);
      v = base::ParseInt(field);
    }
    if (values[0] == -1) continue;
    // Id 98 passes and 99 is refused; testing the id before the level counts gives a refused row
    // one log line at most.
    if (values[0] < 0 || values[0] >= kMaxEpisodes) {
      CX_LOG(u"Setup sheet: the row of episode %d is refused: episodes are numbered 0 to %d\n")
          << values[0] << kMaxEpisodes - 1;
      continue;
    }
    // Pointers into values let the cut reach the row built below: 120 levels become 99, logged
    // first while the number asked for is still there.
    for (int32_t* count : {&values[1], &values[2]}) {
      if (*count <= kMaxEpisodeLevels) continue;
      CX_LOG(u"Setup sheet: episode %d asks for %d %s levels; %d are kept\n")
          << values[0] << *count << (count == &values[1] ? u"normal" : u"hardcore") << kMaxEpisodeLevels;
      *count = kMaxEpisodeLevels;
    }
    // When the text lists an episode twice, the later row wins.
    rows[values[0]] = SetupRow{values[1], values[2], values[3], values[4] != 0};
  }
}

MapServices::MapServices(ModelHost* host) : host_(host) {}
// Defined here because unique_ptr needs complete types to delete, and the header only declares
// them. Members still held go in reverse order of declaration, the record database first and the
// upgrade catalogue last.
MapServices::~MapServices() = default;

void MapServices::setScreenData(std::unique_ptr<MapScreenData> data) { screenData_ = std::move(data); }
void MapServices::setProgress(std::unique_ptr<BrimProgress> progress) {
  // A null store is allowed and just drops the current one.
  if (progress != nullptr) progress->setHost(host_);
  progress_ = std::move(progress);
}

void MapServices::setUpgradeCatalogue(std::unique_ptr<UpgradeCatalogue> catalogue) {
  if (catalogue != nullptr) catalogue->setHost(host_);
  upgradeCatalogue_ = std::move(catalogue);
}
void MapServices::setUnlockTable(std::unique_ptr<BrimUnlockTable> table) { unlockTable_ = std::move(table); }
void MapServices::setProtoDatabase(std::unique_ptr<ProtoDatabase> database) { protoDatabase_ = std::move(database); }
// The caller becomes the owner, and protoDatabase() gives null until another is set.
std::unique_ptr<ProtoDatabase> MapServices::takeProtoDatabase() { return std::move(protoDatabase_); }
void MapServices::setSpellSheet(std::unique_ptr<SpellSheet> sheet) { spellSheet_ = std::move(sheet); }
void MapServices::setFloatingIcons(std::unique_ptr<FloatingIcons> icons) { floatingIcons_ = std::move(icons); }

void MapServices::readSetupSheet(const std::string& text) { parseSetupSheet(text, setupSheet_); }
void MapServices::setSetupSheet(const std::map<int32_t, SetupRow>& rows) { setupSheet_ = rows; }
void MapServices::setSetupRow(int32_t episode, const SetupRow& row) { setupSheet_[episode] = row; }

void MapServices::setLanguage(const std::u16string& language) { language_ = language; }

void MapServices::setRunning(uint8_t running) { running_ = running; }
