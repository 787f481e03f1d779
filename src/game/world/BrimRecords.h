#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "corvex/foundation/OwnedList.h"

class BrimFrameEntry;
class ParamSet;
class SpriteSet;

namespace tinyxml2 {
class XMLDocument;
class XMLElement;
}  // namespace tinyxml2

// The fields of one record (unit, tower tier, ammunition or spell), in sheet-column names.
// Each consumer reads what it needs.
struct UnitProtoFields {
  int32_t parent = 0;
  static constexpr int32_t kBuildableTower = 1;  // a tower that a free build spot offers
  int32_t type = 0;
  int32_t id = 0;
  float strength = 0.0f;
  float cooldown = 0.0f;
  float health = 0.0f;
  float speed = 0.0f;
  float r = 0.0f;
  std::string special;
  std::string psd;
  bool haste_buff = false;
  bool fire_dmg_only = false;
  float explodeStr = 0.0f;
  float explodeRadius = 0.0f;
  bool debufftower = false;
  bool poisonImmun = false;
  bool regen = false;
  bool raiseDead = false;
  bool invisible = false;
  bool invisibleArea = false;
  bool blocktower = false;
  bool healer = false;
  bool commander = false;
  bool summon = false;
  bool carrier = false;
  bool straight = false;
  bool ice = false;
  bool stone = false;
  bool pierce = false;
  bool splash = false;
  bool firesplash = false;
  bool dot = false;
  bool aoe = false;
  bool hold = false;
  bool stun = false;
  bool boostTower = false;
  bool showInvisible = false;
  bool air = false;
  bool aimed = false;
  bool rotating = false;
  int32_t ammoid = 0;
  // The ammunition records the code tells apart: flame, frost and the cannon's arcing shell.
  static constexpr int32_t kFlameAmmo = 2001;
  static constexpr int32_t kFrostAmmo = 2002;
  static constexpr int32_t kCannonAmmo = 2003;
  int32_t tierUpdates = 0;
  float tierK = 0.0f;
  float cost = 0.0f;
  float tierCost = 0.0f;
  int32_t require = 0;
  int32_t levelid = 0;
  int32_t level = 0;
  float fps = 0.0f;
  float timeout = 0.0f;
  bool teleportEnemy = false;
  int32_t goldIncome = 0;
  int32_t stars = 0;
  int32_t dropChance = 0;
  uint32_t fillColor = 0xFFFFFFFFu;
  std::string onFire;
  std::string onAmmo;
  std::string onHit;
  std::vector<std::string> addons;
  std::string img;
  // Shared from the sprite-set cache (by "psd" or "img"); null when both are empty.
  SpriteSet* spriteSet = nullptr;
};

class UnitProto : public UnitProtoFields {
 public:
  UnitProto() = default;
  ~UnitProto();
  UnitProto(const UnitProto&) = delete;
  UnitProto& operator=(const UnitProto&) = delete;

  // Fills the record from its element; with readTiers, every child element becomes a tier.
  void loadFromXML(const tinyxml2::XMLElement* element, bool readTiers);
  // Every field of the other record except its tiers and its dropChance.
  void assign(const UnitProto& other);

  base::OwnedList<UnitProto> tiers;  // empty on tiers themselves
};

// Every record of the three sheets: units, then towers, then ammunition.
class ProtoDatabase {
 public:
  explicit ProtoDatabase(const tinyxml2::XMLElement* data);
  ~ProtoDatabase();
  ProtoDatabase(const ProtoDatabase&) = delete;
  ProtoDatabase& operator=(const ProtoDatabase&) = delete;

  // Appends the records of the "units", "towers" and "ammo" sections of the data element.
  void load(const tinyxml2::XMLElement* data);
  void clear();

  // Each top-level record, then its tiers; null for an id that names none.
  UnitProto* findProto(int32_t id) const;
  // Grows whenever any database gains or loses records: a record found under one revision
  // may be kept while the revision stays.
  static uint64_t revision();

  const base::OwnedList<UnitProto>& records() const { return records_; }

 private:
  base::OwnedList<UnitProto> records_;
};

// A record as an asker found it in a database under a key of its own (a unit's entry and
// tier, a tower's base record and chosen tier): it holds while the database, the records'
// revision and the key stay.
template <typename Key>
struct FoundProto {
  const ProtoDatabase* database = nullptr;
  uint64_t revision = 0;
  Key key{};
  UnitProto* record = nullptr;

  bool holds(const ProtoDatabase* in, const Key& under) const {
    return database == in && revision == ProtoDatabase::revision() && key == under;
  }
  UnitProto* keep(const ProtoDatabase* in, const Key& under, UnitProto* found) {
    *this = FoundProto{in, ProtoDatabase::revision(), under, found};
    return found;
  }
};

// Adds one "unit" element per row of a ';' sheet under section; rows naming a top-level
// parent row nest under it as tiers.
void loadSheetAsXml(const std::u16string& path, tinyxml2::XMLElement* section, tinyxml2::XMLDocument& document);
void loadSheetTextAsXml(const std::string& text, tinyxml2::XMLElement* section, tinyxml2::XMLDocument& document);

// A copy of the record that the caller owns, without tiers, with the player's permanent
// upgrades applied; null when the id names no record (callers skip it).
UnitProto* createUpgradedProto(int32_t id);

// One build spot of the level.
class SpotDef {
 public:
  explicit SpotDef(const tinyxml2::XMLElement* element);
  ~SpotDef();
  SpotDef(const SpotDef&) = delete;
  SpotDef& operator=(const SpotDef&) = delete;

  int32_t cost_gold = 0;
  int32_t cost_real = 0;
  int32_t type = 0;
  std::unique_ptr<ParamSet> params;
  float x = 0.0f;
  float y = 0.0f;
  bool free = false;
  std::vector<BrimFrameEntry*> icons;  // bonus icons under the marker, owned by the map layer
};

// Appends a spot for the first "spot" child and for every element after it.
void loadSpots(const tinyxml2::XMLElement* spotsElement, base::OwnedList<SpotDef>& spots);
