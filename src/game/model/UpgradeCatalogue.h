#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class ModelHost;
class ParamSet;
class UpgradeCatalogue;

// One buyable level of an upgrade. Its parameters are the whole bonus of that level.
struct UpgradeStep {
  UpgradeStep() = default;
  ~UpgradeStep();
  UpgradeStep(const UpgradeStep&) = delete;
  UpgradeStep& operator=(const UpgradeStep&) = delete;

  // 0 for a name the step does not set (and for every name of a step without parameters).
  float param(const std::string& name) const;

  int32_t costG = 0;               // kept, unused
  int32_t costR = 0;               // price in crystals
  ParamSet* attributes = nullptr;  // owned; none when the step has no parameters
};

// One permanent upgrade with its steps in buying order.
struct UpgradeDef {
  UpgradeDef() = default;
  ~UpgradeDef();
  UpgradeDef(const UpgradeDef&) = delete;
  UpgradeDef& operator=(const UpgradeDef&) = delete;

  // None for a negative index or one past the last step.
  UpgradeStep* getStep(int32_t index) const;
  // A map-wide target or one allowed by the unlock table, at the player's progress or at
  // the level being played.
  bool isAvailable(bool forProgress) const;
  // The step the player bought, none when not bought (or in hardcore).
  UpgradeStep* boughtStep() const;
  // The first target that is map-wide or allowed at the level being played exists.
  bool appliesHere() const;
  // The level map of the catalogue it is in; none outside one.
  ModelHost* host() const;

  const UpgradeCatalogue* catalogue = nullptr;  // the one that read it
  int32_t id = 0;
  int32_t section = 0;
  int32_t unlockEpisode = 0;
  int32_t unlockLevel = 0;
  std::u16string icon;
  std::vector<int32_t> targets;     // record ids; -1 is map-wide
  std::vector<UpgradeStep*> steps;  // owned
};

// The tower values an upgrade step changes, for a tower record or a built tower's boost.
struct UpgradeTowerValues {
  float r = 0.0f;
  float strength = 0.0f;
  float cost = 0.0f;
  float cooldown = 0.0f;
  int32_t goldIncome = 0;
  float speed = 0.0f;
};

// A record's values after one bought step, each rounded as the shop's prices promise.
void applyStepToRecord(const UpgradeStep& step, UpgradeTowerValues& record);
// What one bought step adds to a built tower's boost, from its tier's values. The cost is
// not rounded here and the bullet speed does not change; the cooldown share is what the
// tower's wait is shortened by.
void addStepToBoost(const UpgradeStep& step, const UpgradeTowerValues& tier, UpgradeTowerValues& boost);

// The map-wide bonuses of the bought upgrades: each one a bought step sets, the later
// upgrade's where two do.
struct UpgradeMapBonuses {
  std::optional<int32_t> maxLives;
  std::optional<float> enemyCost;    // a share: 0.25 for 25 percent
  std::optional<float> startBudget;  // a share
};

// The permanent upgrades of "brim/upgrades.xml", in file order.
class UpgradeCatalogue {
 public:
  UpgradeCatalogue() = default;
  ~UpgradeCatalogue();
  UpgradeCatalogue(const UpgradeCatalogue&) = delete;
  UpgradeCatalogue& operator=(const UpgradeCatalogue&) = delete;

  // A missing, unparsable or rootless file gives an empty catalogue and a log line.
  void loadFromXML(const std::u16string& path);
  // The same from the file's text.
  void loadFromText(const std::string& text);
  void clear();

  UpgradeDef* findById(int32_t id) const;
  void findBySection(int32_t section, std::vector<UpgradeDef*>& out) const;
  // The level map that holds the catalogue (its unlock table and progress store); none
  // until it takes it.
  ModelHost* host() const { return host_; }
  void setHost(ModelHost* host) { host_ = host; }

  // Lives, kill reward and start gold bonuses for the level map; none without a map.
  UpgradeMapBonuses mapBonuses() const;
  // The bought steps of the player's upgrades applied to a tower record's values in place.
  void applyToRecord(int32_t recordId, UpgradeTowerValues& record) const;
  // This frame's share of the bought steps for a tower of that tier record, added to its
  // boost from the tier's values; false when nothing bought applies and the boost stays.
  bool addToBoost(int32_t recordId, const UpgradeTowerValues& tier, UpgradeTowerValues& boost) const;
  // The bought steps of the upgrades that apply at this level and name the record.
  std::vector<const UpgradeStep*> stepsForRecord(int32_t recordId) const;
  // Around the towers' frame: meanwhile neither where an upgrade applies nor which of its
  // steps was bought changes, so each upgrade is asked once, not once a tower.
  void beginTowerPass() const;
  void endTowerPass() const;

  std::vector<UpgradeDef*> upgrades;  // owned

 private:
  // stepsForRecord's steps handed one by one, in catalogue order (once a frame per tower).
  template <class Use>
  void forEachStepOf(int32_t recordId, Use use) const;
  // The bought step of the upgrade at that place where it applies here, else null.
  const UpgradeStep* stepHere(size_t index) const;

  ModelHost* host_ = nullptr;

  struct PassStep {
    bool asked = false;
    const UpgradeStep* step = nullptr;
  };
  mutable bool inTowerPass_ = false;
  mutable uint64_t pass_ = 0;                // towers' frames begun
  mutable std::vector<PassStep> passSteps_;  // per upgrade, during the towers' frame
  // A bought step with the shares it names, as addStepToBoost reads them.
  struct StepShares {
    const UpgradeStep* step = nullptr;
    float radius = 0.0f;
    float strength = 0.0f;
    float cost = 0.0f;
    float cooldown = 0.0f;
    float goldIncome = 0.0f;
  };
  // Per tower record met in the towers' frames: the upgrades naming it, in catalogue order,
  // kept while the catalogue stays as loaded; and the frame's bought steps of those.
  struct PassRecord {
    int32_t id = 0;
    std::vector<uint32_t> naming;
    std::vector<StepShares> shares;  // per upgrade naming it, of the step last bought
    uint64_t pass = 0;               // the frame its steps are of
    std::vector<StepShares> steps;
  };
  mutable std::vector<PassRecord> passRecords_;
  mutable std::vector<int32_t> passIds_;                 // the records' ids, in the same order
  mutable const UpgradeDef* const* namedFor_ = nullptr;  // the list the naming was found in
  mutable size_t namedCount_ = 0;
  const std::vector<StepShares>& passStepsFor(int32_t recordId) const;
};
