/*
 * Loads the shop's upgrades from XML, owns them and their steps, and works out what the bought
 * steps do to towers and to the map. The bought level comes from the host's progress store and
 * picks one step per upgrade; that step's percentages then change a tower's values in place or add
 * up in a separate boost. Between beginTowerPass and endTowerPass the chosen steps are remembered,
 * so many towers can ask cheaply, but a purchase made in between shows only afterwards. Loading
 * drops the old upgrades first, so pointers taken earlier are dead after it.
 */
#include "game/model/UpgradeCatalogue.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include <tinyxml2.h>

#include "corvex/files/ReadTextFile.h"
#include "corvex/foundation/Log.h"
#include "corvex/foundation/Math.h"
#include "corvex/foundation/StringUtils.h"
#include "game/model/BrimProgress.h"
#include "game/model/ModelHost.h"
#include "game/model/ParamSet.h"

namespace {

// A missing or non-numeric attribute reads as 0.
int Int(const tinyxml2::XMLElement* e, const char* name) { return e->IntAttribute(name, 0); }

}  // namespace

// ---- steps and upgrades ----

UpgradeStep::~UpgradeStep() { delete attributes; }

// Looks the name up with find because ParamSet's own getters insert absent names; the loaded
// parameters stay as they were read, and a missing one counts as 0.
float UpgradeStep::param(const std::string& name) const {
  if (attributes == nullptr) return 0.0f;
  auto it = attributes->values.find(name);
  return it != attributes->values.end() ? it->second : 0.0f;
}

UpgradeDef::~UpgradeDef() {
  while (!steps.empty()) {
    delete steps.front();
    steps.erase(steps.begin());
  }
}

// Level 0 is the first step. A negative level, which stands for not bought, or one past the last
// step gives null.
UpgradeStep* UpgradeDef::getStep(int32_t index) const {
  if (index < 0 || static_cast<size_t>(index) >= steps.size()) return nullptr;
  return steps[static_cast<size_t>(index)];
}

ModelHost* UpgradeDef::host() const { return catalogue != nullptr ? catalogue->host() : nullptr; }

// One allowed target is enough. A target of -1 needs no host; without a host the others never
// count.
bool UpgradeDef::isAvailable(bool forProgress) const {
  const ModelHost* map = host();
  for (int32_t target : targets) {
    if (target == -1) return true;
    if (map == nullptr) continue;
    if (forProgress ? map->isTowerUnlockedForProgress(target) : map->isTowerAllowed(target)) return true;
  }
  return false;
}

// Null without a host or a progress store, and also when the upgrade is not bought, since the
// negative level falls outside the steps.
UpgradeStep* UpgradeDef::boughtStep() const {
  const ModelHost* map = host();
  if (map == nullptr || map->progress() == nullptr) return nullptr;
  return getStep(map->progress()->getUpgradeLevel(id));
}

// Tests the upgrade as a whole: with targets 10000 and 20000 and only 20000 allowed, it applies,
// and its step then reaches both records.
bool UpgradeDef::appliesHere() const {
  const ModelHost* map = host();
  for (int32_t target : targets)
    if (target == -1 || (map != nullptr && map->isTowerAllowed(target))) return true;
  return false;
}

// ---- rounding of the tower bonuses ----
// In 32-bit floats, the percentage divided by 100 before it multiplies: cost 100 with -15
// gives 84, as the shop has always shown it.

namespace {

float Share(float value, float percent) { return value * (percent / 100.0f); }

// Adds in 64 bits so the sum cannot overflow before it is clamped: INT32_MAX plus 5 stays
// INT32_MAX.
int32_t AddClamped(int32_t a, int32_t b) {
  return static_cast<int32_t>(std::clamp<int64_t>(static_cast<int64_t>(a) + b, INT32_MIN, INT32_MAX));
}

}  // namespace

// Each step takes its share of the values the previous step left, so steps compound and their
// order matters through the rounding. Strength 10 with 15 gives a share of 1.5, rounded up to 2,
// hence 12. Cooldown is subtracted: 2 with 25 becomes 1.5.
void applyStepToRecord(const UpgradeStep& step, UpgradeTowerValues& record) {
  record.r = record.r + Share(record.r, step.param("radius"));
  record.strength = record.strength + std::ceil(Share(record.strength, step.param("strength")));
  record.cost = record.cost + std::floor(Share(record.cost, step.param("cost")));
  record.cooldown = record.cooldown - Share(record.cooldown, step.param("cooldown"));
  const float income = Share(static_cast<float>(record.goldIncome), step.param("goldIncome"));
  record.goldIncome = AddClamped(record.goldIncome, math::TruncateToInt(income));
  record.speed = record.speed + std::floor(Share(record.speed, step.param("speed")));
}

// Shares are taken from the unchanged tier, so steps add up instead of compounding: two radius
// steps of 10 on a radius of 200 add 40, not 42. The cost share is left unrounded here, unlike in
// applyStepToRecord, and speed has no part in the boost.
void addSharesToBoost(float radius, float strength, float cost, float cooldown, float goldIncome,
                      const UpgradeTowerValues& tier, UpgradeTowerValues& boost) {
  boost.r += Share(tier.r, radius);
  boost.strength += std::ceil(Share(tier.strength, strength));
  boost.cost += Share(tier.cost, cost);
  // The tower waits its tier's cooldown less its boost: a faster-firing step adds here.
  boost.cooldown += Share(tier.cooldown, cooldown);
  const float income = Share(static_cast<float>(tier.goldIncome), goldIncome);
  boost.goldIncome = AddClamped(boost.goldIncome, math::TruncateToInt(income));
}

void addStepToBoost(const UpgradeStep& step, const UpgradeTowerValues& tier, UpgradeTowerValues& boost) {
  addSharesToBoost(step.param("radius"), step.param("strength"), step.param("cost"), step.param("cooldown"),
                   step.param("goldIncome"), tier, boost);
}

// ---- the catalogue ----

UpgradeCatalogue::~UpgradeCatalogue() { clear(); }

// The pass records must go with the upgrades. A reloaded list can reuse the same buffer with the
// same count, which beginTowerPass could not tell from the old one, and the records would keep
// pointers to deleted steps.
void UpgradeCatalogue::clear() {
  passRecords_.clear();  // the steps they keep go
  passIds_.clear();
  while (!upgrades.empty()) {
    delete upgrades.front();
    upgrades.erase(upgrades.begin());
  }
}

void UpgradeCatalogue::loadFromXML(const std::u16string& path) {
  const std::string text = base::ReadTextFile(path);
  if (text.empty()) {
    clear();
    CX_LOG(u"Upgrades: %s is missing or empty; no upgrades\n") << path;
    return;
  }
  loadFromText(text);
  if (upgrades.empty()) CX_LOG(u"Upgrades: %s holds no upgrades\n") << path;
}

// Clears before parsing, so a text that fails to parse leaves an empty catalogue, not the previous
// one. All that is kept is copied out of the document, which ends with this call.
void UpgradeCatalogue::loadFromText(const std::string& text) {
  clear();
  tinyxml2::XMLDocument doc;
  if (doc.Parse(text.data(), text.size()) != tinyxml2::XML_SUCCESS) {
    CX_LOG(u"Upgrades: the catalogue does not parse; no upgrades\n");
    return;
  }
  const tinyxml2::XMLElement* root = doc.RootElement();
  if (root == nullptr) return;
  for (const tinyxml2::XMLElement* u = root->FirstChildElement("upgrade"); u; u = u->NextSiblingElement()) {
    auto* def = new UpgradeDef();
    def->catalogue = this;
    def->id = Int(u, "id");
    def->section = Int(u, "section");
    const char* icon = u->Attribute("icon");
    def->icon = base::ToWideString(icon != nullptr ? icon : "", base::CODEPAGE_UTF8);
    if (const tinyxml2::XMLElement* unlock = u->FirstChildElement("unlock")) {
      def->unlockEpisode = Int(unlock, "episode");
      def->unlockLevel = Int(unlock, "level");
    }
    // Without a targets element the list stays empty and the upgrade applies nowhere.
    if (const tinyxml2::XMLElement* targets = u->FirstChildElement("targets")) {
      for (const tinyxml2::XMLElement* t = targets->FirstChildElement("target"); t; t = t->NextSiblingElement())
        def->targets.push_back(Int(t, "id"));
    }
    if (const tinyxml2::XMLElement* steps = u->FirstChildElement("steps")) {
      // Document order sets the levels, as getStep indexes this list. A step without attributes
      // has costs but reads 0 for every parameter.
      for (const tinyxml2::XMLElement* s = steps->FirstChildElement("step"); s; s = s->NextSiblingElement()) {
        auto* step = new UpgradeStep();
        step->costG = Int(s, "cost_g");
        step->costR = Int(s, "cost_r");
        if (const tinyxml2::XMLElement* attributes = s->FirstChildElement("attributes"))
          step->attributes = new ParamSet(attributes);
        def->steps.push_back(step);
      }
    }
    upgrades.push_back(def);
  }
}

// With duplicate ids the first in the catalogue is found.
UpgradeDef* UpgradeCatalogue::findById(int32_t id) const {
  for (UpgradeDef* def : upgrades)
    if (def->id == id) return def;
  return nullptr;
}

void UpgradeCatalogue::findBySection(int32_t section, std::vector<UpgradeDef*>& out) const {
  for (UpgradeDef* def : upgrades)
    if (def->section == section) out.push_back(def);
}

UpgradeMapBonuses UpgradeCatalogue::mapBonuses() const {
  UpgradeMapBonuses bonuses;
  if (host_ == nullptr) return bonuses;
  for (const UpgradeDef* def : upgrades) {
    // Only an upgrade whose first target is -1 changes the map; a -1 further down the list is not
    // looked at here.
    if (def->targets.empty() || def->targets.front() != -1) continue;
    const UpgradeStep* step = def->boughtStep();
    if (step == nullptr) continue;
    // An absent parameter reads 0 and leaves the bonus as it was, so a later upgrade replaces only
    // what it names. An enemyCost of 90 becomes the factor 0.9.
    const float maxHP = step->param("maxHP");
    const float enemyCost = step->param("enemyCost");
    const float startBudget = step->param("startBudget");
    // Assigned, not added: the later upgrade in the catalogue wins.
    if (maxHP > 0.0f) bonuses.maxLives = math::TruncateToInt(maxHP);
    if (enemyCost > 0.0f) bonuses.enemyCost = enemyCost / 100.0f;
    if (startBudget > 0.0f) bonuses.startBudget = startBudget / 100.0f;
  }
  return bonuses;
}

// Outside a pass the host and the store are asked every time. Within one, the first answer is
// kept, and the asked flag lets a null answer be remembered too.
const UpgradeStep* UpgradeCatalogue::stepHere(size_t index) const {
  const UpgradeDef* def = upgrades[index];
  if (!inTowerPass_ || index >= passSteps_.size()) return def->appliesHere() ? def->boughtStep() : nullptr;
  PassStep& known = passSteps_[index];
  if (!known.asked) known = PassStep{true, def->appliesHere() ? def->boughtStep() : nullptr};
  return known.step;
}

// Raising the pass number makes each record's step list stale, so it is rebuilt on first use.
void UpgradeCatalogue::beginTowerPass() const {
  inTowerPass_ = true;
  ++pass_;
  passSteps_.assign(upgrades.size(), PassStep{});
  // Which upgrades name a record holds while the list is the one loaded.
  if (namedFor_ != upgrades.data() || namedCount_ != upgrades.size()) {
    passRecords_.clear();
    passIds_.clear();
    namedFor_ = upgrades.data();
    namedCount_ = upgrades.size();
  }
}

// Drops the remembered answers only; which upgrades name a record, and the parameters already
// read, carry over to the next pass.
void UpgradeCatalogue::endTowerPass() const {
  inTowerPass_ = false;
  passSteps_.clear();
}

// Calls use in catalogue order, the order in which applyToRecord's compounding steps take effect.
template <class Use>
void UpgradeCatalogue::forEachStepOf(int32_t recordId, Use use) const {
  for (size_t i = 0; i < upgrades.size(); ++i) {
    // The name first: it is a plain look through the targets, where the table is asked.
    const std::vector<int32_t>& targets = upgrades[i]->targets;
    if (std::find(targets.begin(), targets.end(), recordId) == targets.end()) continue;
    if (const UpgradeStep* step = stepHere(i)) use(*step);
  }
}

std::vector<const UpgradeStep*> UpgradeCatalogue::stepsForRecord(int32_t recordId) const {
  std::vector<const UpgradeStep*> steps;
  forEachStepOf(recordId, [&](const UpgradeStep& step) { steps.push_back(&step); });
  return steps;
}

// Changes the record in place, so a second call on the same values would apply the steps again.
void UpgradeCatalogue::applyToRecord(int32_t recordId, UpgradeTowerValues& record) const {
  forEachStepOf(recordId, [&](const UpgradeStep& step) { applyStepToRecord(step, record); });
}

const std::vector<UpgradeCatalogue::StepShares>& UpgradeCatalogue::passStepsFor(int32_t recordId) const {
  // Looked for by id in a list of their own: a few lines, where the records lie far apart.
  PassRecord* known = nullptr;
  // passIds_ and passRecords_ grow together, so a position in one is the position in the other.
  const auto id = std::find(passIds_.begin(), passIds_.end(), recordId);
  if (id != passIds_.end()) known = &passRecords_[static_cast<size_t>(id - passIds_.begin())];
  if (known == nullptr) {
    passIds_.push_back(recordId);
    known = &passRecords_.emplace_back();
    known->id = recordId;
    for (size_t i = 0; i < upgrades.size(); ++i) {
      const std::vector<int32_t>& targets = upgrades[i]->targets;
      if (std::find(targets.begin(), targets.end(), recordId) != targets.end())
        known->naming.push_back(static_cast<uint32_t>(i));
    }
    known->shares.resize(known->naming.size());
  }
  if (known->pass == pass_) return known->steps;
  // The first tower of the record in a frame asks its upgrades as it always did; the others
  // of the frame would ask none anew.
  known->pass = pass_;
  known->steps.clear();
  // shares runs parallel to naming, one slot per upgrade. The slot is refilled only when the
  // bought step differs from the one it was read for.
  for (size_t k = 0; k < known->naming.size(); ++k) {
    const UpgradeStep* step = stepHere(known->naming[k]);
    if (step == nullptr) continue;
    // A step's parameters stay as loaded: read once for the step bought.
    StepShares& shares = known->shares[k];
    if (shares.step != step)
      shares = StepShares{step,
                          step->param("radius"),
                          step->param("strength"),
                          step->param("cost"),
                          step->param("cooldown"),
                          step->param("goldIncome")};
    known->steps.push_back(shares);
  }
  return known->steps;
}

// Within a pass, false tells the caller that no step applied. Outside a pass the result is true
// even when none did.
bool UpgradeCatalogue::addToBoost(int32_t recordId, const UpgradeTowerValues& tier, UpgradeTowerValues& boost) const {
  const std::vector<StepShares>* passSteps = inTowerPass_ ? &passStepsFor(recordId) : nullptr;
  if (passSteps != nullptr && passSteps->empty()) return false;  // nothing bought applies: the boost stays
  if (passSteps != nullptr) {
    for (const StepShares& step : *passSteps)
      addSharesToBoost(step.radius, step.strength, step.cost, step.cooldown, step.goldIncome, tier, boost);
  } else {
    forEachStepOf(recordId, [&](const UpgradeStep& step) { addStepToBoost(step, tier, boost); });
  }
  return true;
}
