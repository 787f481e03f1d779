// Records: the three record sheets turned into an XML tree, the records read from it, and
// the build spots of a level.
#include "game/world/BrimRecords.h"

#include <tinyxml2.h>

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <map>
#include <string_view>
#include <unordered_map>

#include "corvex/files/ReadTextFile.h"
#include "corvex/foundation/StringUtils.h"
#include "corvex/foundation/Tokenizer.h"
#include "game/model/ParamSet.h"
#include "game/model/UpgradeCatalogue.h"
#include "game/world/BrimMap.h"
#include "game/world/Game.h"
#include "game/world/MapModelHost.h"
#include "game/world/MapServices.h"
#include "game/world/SpriteSet.h"
#include "game/world/TextUtils.h"
#include "platform/win32/EndSignals.h"

namespace {

// The value of hex digit a.
constexpr int32_t kTenDigit = 10;
// The largest float below 2^31: from it on a cast to int32_t would overflow.
constexpr float kIntLimit = 2147483520.0f;

// The leading integer of a text (scanf rules); false when it has none. Out-of-range values
// are clamped.
bool leadingInt(const char* text, int32_t& out) {
  if (text == nullptr) return false;
  char* end = nullptr;
  errno = 0;
  const long long v = std::strtoll(text, &end, 10);
  if (end == text) return false;
  out = static_cast<int32_t>(v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : v);
  return true;
}

// The columns a reader of the converted sheets looks up: the records' fields ("id" and
// "parent" among them) and the sprite set's "psd" and "img". Only these become attributes
// of a row: tinyxml2 looks each new attribute's name up among the row's others, so every
// column more would make a wide sheet cost the square of its width for each row. A reader
// of a new field adds its name here (a lookup of another name fails an assertion).
constexpr std::string_view kRecordColumns[] = {
    "addons",     "aimed",       "air",           "ammoid",     "aoe",
    "blocktower", "boostTower",  "carrier",       "commander",  "cooldown",
    "cost",       "debufftower", "dot",           "dropChance", "explodeRadius",
    "explodeStr", "fillColor",   "fire_dmg_only", "firesplash", "fps",
    "goldIncome", "haste_buff",  "healer",        "health",     "hold",
    "ice",        "id",          "img",           "invisible",  "invisibleArea",
    "level",      "levelid",     "onAmmo",        "onFire",     "onHit",
    "parent",     "pierce",      "poisonImmun",   "psd",        "r",
    "raiseDead",  "regen",       "require",       "rotating",   "showInvisible",
    "special",    "speed",       "splash",        "stars",      "stone",
    "straight",   "strength",    "stun",          "summon",     "teleportEnemy",
    "tierCost",   "tierK",       "tierUpdates",   "timeout",    "type",
};

static_assert(std::is_sorted(std::begin(kRecordColumns), std::end(kRecordColumns)));

bool isRecordColumn(std::string_view name) {
  return std::binary_search(std::begin(kRecordColumns), std::end(kRecordColumns), name);
}

const char* recordAttribute(const tinyxml2::XMLElement* e, const char* name) {
  assert(isRecordColumn(name));
  return e->Attribute(name);
}

int32_t intAttr(const tinyxml2::XMLElement* e, const char* name, int32_t absent = 0) {
  int32_t v = absent;
  return leadingInt(recordAttribute(e, name), v) ? v : absent;
}

float floatAttr(const tinyxml2::XMLElement* e, const char* name) {
  const char* text = recordAttribute(e, name);
  return text == nullptr ? 0.0f : base::ParseFloat(text);
}

// An integer (non-zero is true) or the words "true" and "false"; anything else is false.
bool flagAttr(const tinyxml2::XMLElement* e, const char* name) {
  const char* text = recordAttribute(e, name);
  int32_t v = 0;
  if (leadingInt(text, v)) return v != 0;
  return text != nullptr && std::strcmp(text, "true") == 0;
}

std::string textAttr(const tinyxml2::XMLElement* e, const char* name) {
  const char* text = recordAttribute(e, name);
  return text == nullptr ? std::string() : std::string(text);
}

// Hex digits shifted in one by one; other characters shift in zero. Only the last eight
// digits stay.
uint32_t colourFromText(const std::string& text) {
  uint32_t v = 0;
  for (const char c : text) {
    v <<= 4;
    if (c >= '0' && c <= '9') v += static_cast<uint32_t>(c - '0');
    else if (c >= 'a' && c <= 'f') v += static_cast<uint32_t>(c - 'a' + kTenDigit);
    else if (c >= 'A' && c <= 'F') v += static_cast<uint32_t>(c - 'A' + kTenDigit);
  }
  return v;
}

std::vector<std::string> addonNames(const std::string& text) {
  std::vector<std::string> names;
  base::Tokenizer pieces(text, '/', true);
  std::string piece;
  while (pieces.Next(piece)) names.push_back(piece);
  return names;
}

std::vector<std::string> splitFields(const std::string& line) {
  std::vector<std::string> fields;
  base::Tokenizer tokens(line, ';', false);
  std::string field;
  while (tokens.Next(field)) fields.push_back(field);
  return fields;
}

int32_t truncated(float v) {
  if (std::isnan(v)) return 0;
  if (v >= kIntLimit) return INT32_MAX;
  if (v <= -kIntLimit) return INT32_MIN;
  return static_cast<int32_t>(v);
}

}  // namespace

// ---- sheets ----

void loadSheetTextAsXml(const std::string& text, tinyxml2::XMLElement* section, tinyxml2::XMLDocument& document) {
  if (section == nullptr) return;
  base::Tokenizer lines(text, '\n', true);
  std::string line;
  do {
    if (!lines.Next(line)) return;
    line = sheetLine(line);
  } while (line.empty());
  const std::vector<std::string> columns = splitFields(line);
  // The positions of each column a record reads, in header order (a name given twice ends
  // with its later field, where the row has one); the rest of a row is never looked at.
  std::map<std::string_view, std::vector<size_t>> positions;
  for (size_t i = 0; i < columns.size(); ++i)
    if (isRecordColumn(columns[i])) positions[columns[i]].push_back(i);
  std::vector<const std::vector<size_t>*> kept;
  kept.reserve(positions.size());
  for (const auto& [name, at] : positions) kept.push_back(&at);
  std::sort(kept.begin(), kept.end(), [](const auto* a, const auto* b) { return a->front() < b->front(); });
  // The section's direct children by id, as its first one of each id: the rows already
  // there, then each new one, which goes first.
  std::unordered_map<int32_t, tinyxml2::XMLElement*> byId;
  for (auto* child = section->FirstChildElement(); child != nullptr; child = child->NextSiblingElement())
    byId.try_emplace(intAttr(child, "id"), child);
  while (lines.Next(line)) {
    // An end signal came: the run closes at its next pass, which a long sheet must not hold
    // up; nothing is played with the rows not read.
    if (win32::EndRequestPending()) break;
    line = sheetLine(line);
    if (line.empty()) continue;
    for (char& c : line) {
      if (c == ',') c = '.';
    }
    const std::vector<std::string> fields = splitFields(line);
    tinyxml2::XMLElement* row = document.NewElement("unit");
    for (const std::vector<size_t>* at : kept) {
      const auto past = std::lower_bound(at->begin(), at->end(), fields.size());
      if (past == at->begin()) continue;
      row->SetAttribute(columns[at->front()].c_str(), fields[*(past - 1)].c_str());
    }
    const int32_t parent = intAttr(row, "parent", -1);
    const auto owner = parent != -1 ? byId.find(parent) : byId.end();
    if (owner != byId.end()) {
      owner->second->InsertEndChild(row);
    } else {
      section->InsertFirstChild(row);
      byId[intAttr(row, "id")] = row;
    }
  }
}

void loadSheetAsXml(const std::u16string& path, tinyxml2::XMLElement* section, tinyxml2::XMLDocument& document) {
  loadSheetTextAsXml(base::ReadTextFile(path), section, document);
}

// ---- records ----

namespace {

// Deletes every record of the list, front to back. No record's destructor looks at a list,
// so each may go without the rest moving down behind it, which would cost a sheet of many
// rows the square of their number at every reload.
void deleteRecords(base::OwnedList<UnitProto>& records) {
  records.keepIf([](const UnitProto*) { return false; });
}

}  // namespace

UnitProto::~UnitProto() { deleteRecords(tiers); }

void UnitProto::loadFromXML(const tinyxml2::XMLElement* e, bool readTiers) {
  if (e == nullptr) return;
  parent = intAttr(e, "parent");
  type = intAttr(e, "type");
  id = intAttr(e, "id");
  strength = floatAttr(e, "strength");
  cooldown = floatAttr(e, "cooldown");
  health = floatAttr(e, "health");
  speed = floatAttr(e, "speed");
  r = floatAttr(e, "r");
  special = textAttr(e, "special");
  psd = textAttr(e, "psd");
  img = textAttr(e, "img");
  haste_buff = flagAttr(e, "haste_buff");
  fire_dmg_only = flagAttr(e, "fire_dmg_only");
  explodeStr = floatAttr(e, "explodeStr");
  explodeRadius = floatAttr(e, "explodeRadius");
  debufftower = floatAttr(e, "debufftower") != 0.0f;
  poisonImmun = flagAttr(e, "poisonImmun");
  regen = flagAttr(e, "regen");
  raiseDead = flagAttr(e, "raiseDead");
  invisible = flagAttr(e, "invisible");
  invisibleArea = flagAttr(e, "invisibleArea");
  blocktower = flagAttr(e, "blocktower");
  healer = flagAttr(e, "healer");
  commander = flagAttr(e, "commander");
  summon = flagAttr(e, "summon");
  carrier = flagAttr(e, "carrier");
  straight = flagAttr(e, "straight");
  ice = flagAttr(e, "ice");
  stone = flagAttr(e, "stone");
  pierce = flagAttr(e, "pierce");
  splash = flagAttr(e, "splash");
  firesplash = flagAttr(e, "firesplash");
  dot = flagAttr(e, "dot");
  aoe = flagAttr(e, "aoe");
  hold = flagAttr(e, "hold");
  stun = flagAttr(e, "stun");
  boostTower = flagAttr(e, "boostTower");
  showInvisible = flagAttr(e, "showInvisible");
  // Only the integer 1 makes a flier (or a tower that reaches fliers).
  air = intAttr(e, "air") == 1;
  aimed = flagAttr(e, "aimed");
  rotating = flagAttr(e, "rotating");
  ammoid = intAttr(e, "ammoid");
  tierUpdates = intAttr(e, "tierUpdates");
  tierK = floatAttr(e, "tierK");
  cost = floatAttr(e, "cost");
  tierCost = floatAttr(e, "tierCost");
  require = intAttr(e, "require");
  levelid = intAttr(e, "levelid");
  level = intAttr(e, "level");
  fps = floatAttr(e, "fps");
  timeout = floatAttr(e, "timeout");
  teleportEnemy = flagAttr(e, "teleportEnemy");
  goldIncome = intAttr(e, "goldIncome");
  stars = intAttr(e, "stars");
  dropChance = intAttr(e, "dropChance");
  const char* colour = recordAttribute(e, "fillColor");
  fillColor = colourFromText(colour == nullptr ? "ffffffff" : colour);
  onFire = textAttr(e, "onFire");
  onAmmo = textAttr(e, "onAmmo");
  onHit = textAttr(e, "onHit");
  addons = addonNames(textAttr(e, "addons"));
  spriteSet = BrimResources::Instance()->getSpriteSet(e);
  if (!readTiers) return;
  for (auto* child = e->FirstChildElement(); child != nullptr; child = child->NextSiblingElement()) {
    auto* tier = new UnitProto();
    tier->loadFromXML(child, false);
    tiers.push_back(tier);
  }
}

void UnitProto::assign(const UnitProto& other) {
  const int32_t ownDropChance = dropChance;
  static_cast<UnitProtoFields&>(*this) = other;
  dropChance = ownDropChance;
}

namespace {
uint64_t gRevision = 1;
}  // namespace

uint64_t ProtoDatabase::revision() { return gRevision; }

ProtoDatabase::ProtoDatabase(const tinyxml2::XMLElement* data) { load(data); }

ProtoDatabase::~ProtoDatabase() { clear(); }

void ProtoDatabase::clear() {
  ++gRevision;
  deleteRecords(records_);
}

void ProtoDatabase::load(const tinyxml2::XMLElement* data) {
  ++gRevision;
  if (data == nullptr) return;
  for (const char* name : {"units", "towers", "ammo"}) {
    const tinyxml2::XMLElement* section = data->FirstChildElement(name);
    if (section == nullptr) continue;
    for (auto* child = section->FirstChildElement(); child != nullptr; child = child->NextSiblingElement()) {
      auto* record = new UnitProto();
      record->loadFromXML(child, true);
      records_.push_back(record);
    }
  }
}

UnitProto* ProtoDatabase::findProto(int32_t id) const {
  for (UnitProto* record : records_) {
    if (record->id == id) return record;
    for (UnitProto* tier : record->tiers) {
      if (tier->id == id) return tier;
    }
  }
  return nullptr;
}

UnitProto* createUpgradedProto(int32_t id) {
  const BrimMap* map = Game::getMap();
  if (map == nullptr || map->services().protoDatabase() == nullptr) return nullptr;
  const UnitProto* source = map->services().protoDatabase()->findProto(id);
  if (source == nullptr) return nullptr;
  auto* copy = new UnitProto();
  copy->assign(*source);
  if (map->services().upgradeCatalogue() != nullptr) applyUpgradesToRecord(*map->services().upgradeCatalogue(), *copy);
  return copy;
}

// ---- spots ----

SpotDef::SpotDef(const tinyxml2::XMLElement* element) : params(std::make_unique<ParamSet>(element)) {
  cost_gold = truncated(params->getFloat("cost_gold"));
  cost_real = truncated(params->getFloat("cost_real"));
  type = truncated(params->getFloat("type"));
  if (element != nullptr) {
    element->QueryFloatAttribute("x", &x);
    element->QueryFloatAttribute("y", &y);
  }
  free = cost_gold == 0 && cost_real == 0;
}

SpotDef::~SpotDef() = default;

void loadSpots(const tinyxml2::XMLElement* spotsElement, base::OwnedList<SpotDef>& spots) {
  if (spotsElement == nullptr) return;
  for (auto* e = spotsElement->FirstChildElement("spot"); e != nullptr; e = e->NextSiblingElement()) {
    spots.push_back(new SpotDef(e));
  }
}
