/*
 * Keeps a player's balance, settings, tutorial state, level results and upgrades as child elements
 * and attributes of the current profile element in the store's XML document. Getters read the
 * document directly, apart from small caches for volumes and upgrade levels, and some add a
 * missing element with its default. Setters change the document and then save it whole. The
 * profile pointer belongs to the store's document, so a change of profile has to go through
 * setProfileElement, which also drops the caches. The host may be absent; when present it supplies
 * the running mode, the episode layout and the upgrade catalogue.
 */
#include "game/model/BrimProgress.h"

#include <algorithm>
#include <climits>

#include <tinyxml2.h>

#include "corvex/files/Profiles.h"
#include "corvex/foundation/StringUtils.h"
#include "game/model/GameMode.h"
#include "game/model/ModelHost.h"
#include "game/model/UpgradeCatalogue.h"

namespace {

// Written into the profile's "version" attribute by ensureSections.
constexpr int kFormatVersion = 4;

// Results and balances come from the profile file: sums must not overflow.
int32_t SaturatedSum(int64_t a, int64_t b) {
  // The sum is formed in 64 bits and then clamped: 2147483647 + 1 stays 2147483647 instead of
  // turning negative.
  return static_cast<int32_t>(std::clamp<int64_t>(a + b, INT32_MIN, INT32_MAX));
}

std::string Utf8(const std::u16string& s) { return base::ToNarrowString(s, base::CODEPAGE_UTF8); }

// A missing attribute and one that is not a number both read as 0, so callers cannot tell them
// from a stored 0.
int Int(const tinyxml2::XMLElement* e, const char* name) { return e->IntAttribute(name, 0); }

LevelRecord RecordOf(const tinyxml2::XMLElement* e) {
  LevelRecord r;
  r.kills = Int(e, "kills");
  r.combo = Int(e, "combo");
  r.healthBonus = Int(e, "healthBonus");
  r.stars = Int(e, "stars");
  r.gems = Int(e, "gems");
  r.high = Int(e, "high");
  r.mode = Int(e, "mode");
  return r;
}

// Walks from the first child of that name on through the following siblings of any name.
template <class F>
tinyxml2::XMLElement* FindChild(tinyxml2::XMLElement* parent, const char* first, F matches) {
  if (parent == nullptr) return nullptr;
  for (tinyxml2::XMLElement* e = parent->FirstChildElement(first); e; e = e->NextSiblingElement())
    if (matches(e)) return e;
  return nullptr;
}

std::string VisitedKey(int32_t episode, int32_t mode) {
  // Hardcore has its own key and the other modes share one: episode 2 gives "episode2h" or
  // "episode2n".
  return "episode" + std::to_string(episode) + (mode == kModeHardcore ? 'h' : 'n');
}

std::string EventKey(int32_t n) { return "event" + std::to_string(n); }

}  // namespace

// The score compared with "high": kills plus health bonus. Combo, stars and gems do not enter it.
int32_t LevelRecord::total() const { return SaturatedSum(kills, healthBonus); }

// The steps depend on their order: the store must be loaded before it has a current profile, and
// ensureSections writes through mProfile. Registration comes last, so whoever asks for the volumes
// finds a profile already set. Without a given store, the one of the running game is used.
BrimProgress::BrimProgress(file::ProfileStore* store)
    : file::ProfileVolumes(store != nullptr ? store : file::Profiles::Instance(), nullptr) {
  if (!mStore->IsLoaded()) mStore->Load();
  setProfileElement(mStore->GetCurrentProfile());
  refreshProfileNames();
  ensureSections();
  file::SetProgressVolumes(this);
}

BrimProgress::~BrimProgress() {
  // Another object may have registered since, and its registration must stay.
  if (file::GetProgressVolumes() == this) file::SetProgressVolumes(nullptr);
}

void BrimProgress::setProfileElement(tinyxml2::XMLElement* profile) {
  mProfile = profile;
  upgradeLevelCache.clear();  // the cache belongs to one profile
  // Comparing profile pointers is not enough for the volume caches, since a new element may get
  // the address of a deleted one; clearing the flags forces a fresh read.
  mMusicVolume.valid = mSoundVolume.valid = false;
}

float BrimProgress::cachedVolume(VolumeCache& cache, const char* element) {
  // GetVolume walks the profile and parses text, so its result is kept until a setter or a change
  // of profile invalidates it.
  if (!cache.valid || cache.profile != mProfile) cache = VolumeCache{mProfile, true, GetVolume(element)};
  return cache.value;
}

float BrimProgress::getMusicVolume() { return cachedVolume(mMusicVolume, "music"); }
float BrimProgress::getSoundVolume() { return cachedVolume(mSoundVolume, "sound"); }

CXResultEnum BrimProgress::setMusicVolume(float volume) {
  // The cache is invalidated rather than filled with the new value, so the next read goes through
  // GetVolume and its limits: after setting 1.5 the document holds 1.5, but the getter returns 1.
  mMusicVolume.valid = false;
  return SetVolume("music", volume);
}

CXResultEnum BrimProgress::setSoundVolume(float volume) {
  mSoundVolume.valid = false;
  return SetVolume("sound", volume);
}

tinyxml2::XMLElement* BrimProgress::child(const char* name) {
  // Finds or creates a section of the profile. The result is not null, but mProfile must be set
  // before the call.
  tinyxml2::XMLElement* e = mProfile->FirstChildElement(name);
  return e != nullptr ? e : mProfile->InsertNewChildElement(name);
}

namespace {

// 0 easy .. 3 hardcore; any other value names no mode and reads as the default.
int32_t ModeOf(const tinyxml2::XMLElement* e) {
  const int32_t mode = e != nullptr ? Int(e, "v") : 0;
  // A stored 7 or -1 reads as 0, so callers get a value from 0 to kModeHardcore.
  return mode < 0 || mode > kModeHardcore ? 0 : mode;
}

}  // namespace

// The host's running mode goes before the saved one. Unlike getMode, this adds nothing to the
// profile when the element is missing.
int32_t BrimProgress::mapMode() const {
  if (mHost != nullptr) return mHost->mode();
  return mProfile != nullptr ? ModeOf(mProfile->FirstChildElement("mode")) : 0;
}

void BrimProgress::save() { mStore->Save(); }

// ---- settings and balances ----

int32_t BrimProgress::getGems() {
  tinyxml2::XMLElement* e = mProfile->FirstChildElement("gems");
  if (e == nullptr) {
    mProfile->InsertNewChildElement("gems")->SetAttribute("amount", 0);
    return 0;
  }
  // A planted negative balance (nothing in play makes one) reads as none; the file keeps it
  // until a change writes the balance.
  return std::max(0, Int(e, "amount"));
}

void BrimProgress::setGems(int32_t n) {
  // A balance that reads as n already keeps its text: storing what was read (a planted
  // value clamped, "+40" for 40) must not rewrite it.
  tinyxml2::XMLElement* e = mProfile->FirstChildElement("gems");
  // The null test comes first because getGems would itself add an element with 0. With a stored
  // -50, which reads as 0, setGems(0) leaves the text alone and setGems(10) replaces it.
  if (e == nullptr || getGems() != n) child("gems")->SetAttribute("amount", n);
  save();
}

// Changes the balance in memory only, so that saveLevelResult can write it together with the level
// in one save.
void BrimProgress::addGemsUnsaved(int32_t n) {
  tinyxml2::XMLElement* e = mProfile->FirstChildElement("gems");
  if (e == nullptr) {
    mProfile->InsertNewChildElement("gems")->SetAttribute("amount", n);
    return;
  }
  // A negative stored balance counts as none before the sum: -500 plus 30 gives 30.
  e->SetAttribute("amount", SaturatedSum(std::max(0, Int(e, "amount")), n));
}

void BrimProgress::addGems(int32_t n) {
  addGemsUnsaved(n);
  save();
}

int32_t BrimProgress::getMode() {
  tinyxml2::XMLElement* e = mProfile->FirstChildElement("mode");
  if (e == nullptr) {
    mProfile->InsertNewChildElement("mode")->SetAttribute("v", 0);
    return 0;
  }
  return ModeOf(e);
}

void BrimProgress::setMode(int32_t mode) {
  // Called for its side effect: it creates the element when missing, so the lookup on the next
  // line cannot return null.
  getMode();
  mProfile->FirstChildElement("mode")->SetAttribute("v", mode);
  save();
}

bool BrimProgress::isFullscreen() {
  tinyxml2::XMLElement* e = mProfile->FirstChildElement("fs");
  if (e == nullptr) {
    // The first query records how the game is running now; later queries answer from the profile.
    // Without a host that is windowed.
    const bool fullscreen = mHost != nullptr && mHost->runsFullscreen();
    mProfile->InsertNewChildElement("fs")->SetAttribute("v", fullscreen ? 1 : 0);
    return fullscreen;
  }
  return e->BoolAttribute("v", false);
}

void BrimProgress::setFullscreen(bool fullscreen) {
  child("fs")->SetAttribute("v", fullscreen ? 1 : 0);
  save();
}

int32_t BrimProgress::getLastEpisode() { return Int(mProfile, "lastEpisode"); }

int32_t BrimProgress::getProfileInt(const std::string& attribute) { return Int(mProfile, attribute.c_str()); }

// ---- tutorial ----

bool BrimProgress::isTutorialEnabled() {
  const tinyxml2::XMLElement* e = mProfile->FirstChildElement("tutorial");
  // No tutorial element means enabled, but an element without "avail" means disabled.
  return e == nullptr || e->BoolAttribute("avail", false);
}

void BrimProgress::setTutorialEnabled(bool enabled) {
  child("tutorial")->SetAttribute("avail", enabled ? 1 : 0);
  save();
}

// withAvail matters only when the element is created here; an existing one is returned unchanged.
// It decides what isTutorialEnabled answers afterwards, because an element without "avail" reads
// as disabled.
tinyxml2::XMLElement* BrimProgress::tutorialNode(bool withAvail) {
  tinyxml2::XMLElement* e = mProfile->FirstChildElement("tutorial");
  if (e == nullptr) {
    e = mProfile->InsertNewChildElement("tutorial");
    if (withAvail) e->SetAttribute("avail", 1);
  }
  return e;
}

tinyxml2::XMLElement* BrimProgress::stepNode(int32_t id) {
  tinyxml2::XMLElement* tutorial = tutorialNode(true);
  // Steps and params share the tutorial element as parent, so the walk names "step" for the
  // siblings too.
  for (tinyxml2::XMLElement* e = tutorial->FirstChildElement("step"); e; e = e->NextSiblingElement("step"))
    if (Int(e, "id") == id) return e;
  tinyxml2::XMLElement* e = tutorial->InsertNewChildElement("step");
  e->SetAttribute("id", id);
  e->SetAttribute("state", 0);
  // A step asked for the first time is stored with state 0 and saved at once, so even reading a
  // state can write the file.
  save();
  return e;
}

int32_t BrimProgress::getTutorialStepState(int32_t id) { return Int(stepNode(id), "state"); }

void BrimProgress::setTutorialStepState(int32_t id, int32_t state) {
  stepNode(id)->SetAttribute("state", state);
  save();
}

tinyxml2::XMLElement* BrimProgress::paramNode(const std::u16string& name) {
  tinyxml2::XMLElement* tutorial = tutorialNode(false);
  // The document holds UTF-8, so the name is converted once and compared as bytes.
  const std::string utf8 = Utf8(name);
  for (tinyxml2::XMLElement* e = tutorial->FirstChildElement("param"); e; e = e->NextSiblingElement("param")) {
    const char* n = e->Attribute("name");
    // A param without a name yields null here and must not reach the comparison.
    if (n != nullptr && utf8 == n) return e;
  }
  tinyxml2::XMLElement* e = tutorial->InsertNewChildElement("param");
  e->SetAttribute("name", utf8.c_str());
  e->SetAttribute("v", 0);
  save();
  return e;
}

int32_t BrimProgress::getTutorialParam(const std::u16string& name) { return Int(paramNode(name), "v"); }

void BrimProgress::setTutorialParam(const std::u16string& name, int32_t value) {
  paramNode(name)->SetAttribute("v", value);
  save();
}

void BrimProgress::reloadTutorial() {
  // Not made here: when it is first used it reads this profile itself.
  if (mHost != nullptr) mHost->reloadTutorial();
}

// ---- level records ----

tinyxml2::XMLElement* BrimProgress::findLevelNode(int32_t episode, int32_t level, int32_t mode) {
  // A record is identified by level, episode and mode together, so the same level has separate
  // results for each mode. A missing record is appended with just these three attributes, its
  // results reading as 0, and is not saved here; it reaches the file with the next save.
  tinyxml2::XMLElement* levels = child("levels");
  tinyxml2::XMLElement* found = FindChild(levels, "level", [&](const tinyxml2::XMLElement* e) {
    return Int(e, "n") == level && Int(e, "episode") == episode && Int(e, "mode") == mode;
  });
  if (found != nullptr) return found;
  tinyxml2::XMLElement* e = levels->InsertNewChildElement("level");
  e->SetAttribute("n", level);
  e->SetAttribute("episode", episode);
  e->SetAttribute("mode", mode);
  return e;
}

LevelRecord BrimProgress::getLevelResult(int32_t episode, int32_t level, int32_t mode) {
  return RecordOf(findLevelNode(episode, level, mode));
}

std::vector<LevelRecord> BrimProgress::getLevelResults(int32_t episode, int32_t mode, int32_t count) {
  std::vector<LevelRecord> out;
  if (count <= 0) return out;
  // The walk findLevelNode makes for one level, made once for all of them: the first match
  // of each level wins, and the missing ones are appended in level order.
  tinyxml2::XMLElement* levels = child("levels");
  // Indexed by level number, with null for a level not met yet. The null test in the loop below
  // makes the first match win, as it does in findLevelNode.
  std::vector<tinyxml2::XMLElement*> found(static_cast<size_t>(count), nullptr);
  for (tinyxml2::XMLElement* e = levels->FirstChildElement("level"); e; e = e->NextSiblingElement()) {
    const int n = Int(e, "n");
    if (n >= 0 && n < count && found[static_cast<size_t>(n)] == nullptr && Int(e, "episode") == episode &&
        Int(e, "mode") == mode)
      found[static_cast<size_t>(n)] = e;
  }
  out.reserve(found.size());
  for (int32_t i = 0; i < count; ++i) {
    tinyxml2::XMLElement*& e = found[static_cast<size_t>(i)];
    if (e == nullptr) {
      e = levels->InsertNewChildElement("level");
      e->SetAttribute("n", i);
      e->SetAttribute("episode", episode);
      e->SetAttribute("mode", mode);
    }
    out.push_back(RecordOf(e));
  }
  return out;
}

// Combo, kills, health bonus and gems describe the latest run and are overwritten, while the high
// score and the stars only rise.
void BrimProgress::saveLevelResult(int32_t episode, int32_t level, int32_t mode, const LevelRecord& result) {
  tinyxml2::XMLElement* e = findLevelNode(episode, level, mode);
  e->SetAttribute("combo", result.combo);
  e->SetAttribute("kills", result.kills);
  e->SetAttribute("healthBonus", result.healthBonus);
  e->SetAttribute("gems", result.gems);
  // With a stored high of 900, a run of 700 kills and 150 health bonus totals 850 and leaves 900
  // in place.
  e->SetAttribute("high", std::max(Int(e, "high"), result.total()));
  e->SetAttribute("stars", std::max(Int(e, "stars"), result.stars));
  mProfile->SetAttribute("lastEpisode", episode);
  addGemsUnsaved(result.gems);  // every replay pays its gems again
  save();
}

// Episode -1 sums over all episodes. Modes are not told apart, so a level finished in two modes
// counts for both.
int32_t BrimProgress::totalStars(int32_t episode) {
  const tinyxml2::XMLElement* levels = mProfile->FirstChildElement("levels");
  if (levels == nullptr) return 0;
  int64_t total = 0;
  for (const tinyxml2::XMLElement* e = levels->FirstChildElement(); e; e = e->NextSiblingElement())
    // A level counts as the plates show it, three stars at most: a planted count must not
    // open episodes or lock them.
    if (episode == -1 || Int(e, "episode") == episode) total += std::clamp(Int(e, "stars"), 0, 3);
  return SaturatedSum(total, 0);
}

int32_t BrimProgress::highestPlayableLevel(int32_t episode, int32_t mode) {
  // Without a host there are no levels to look at, and the result is 0 - 1 = -1.
  const int32_t count = mHost != nullptr ? mHost->episodeLevelCount(episode, mode) : 0;
  // The first level without stars is the one to play next. When all have stars the last one is
  // returned: 10 levels give 9. The lookup adds records for levels that have none.
  for (int32_t i = 0; i < count; ++i)
    if (Int(findLevelNode(episode, i, mode), "stars") == 0) return i;
  return SaturatedSum(count, -1);
}

bool BrimProgress::isLevelUnlocked(int32_t /*episode*/, int32_t /*level*/, int32_t /*mode*/) { return true; }

// Picks the highest unlocked episode and, within it, the highest level with stars in the current
// mode. Without such a level, or without a host, level stays 0.
void BrimProgress::findLastPlayed(int32_t& episode, int32_t& level) {
  episode = 0;
  level = 0;
  if (mHost == nullptr) return;
  for (int32_t e = mHost->episodeCount() - 1; e >= 0; --e) {
    if (!mHost->isEpisodeUnlocked(e)) continue;
    episode = e;
    // The normal levels' count, whatever the mode.
    const int32_t count = mHost->episodeLevelCount(e, kModeNormal);
    for (int32_t j = count - 1; j >= 0; --j) {
      if (Int(findLevelNode(e, j, mHost->mode()), "stars") > 0) {
        level = j;
        break;
      }
    }
    // Only the highest unlocked episode is examined, even when it has no stars yet.
    return;
  }
}

int32_t BrimProgress::getEpisodeVisited(int32_t episode, int32_t mode) {
  const tinyxml2::XMLElement* e = mProfile->FirstChildElement("episodeVisited");
  return e != nullptr ? Int(e, VisitedKey(episode, mode).c_str()) : 0;
}

void BrimProgress::setEpisodeVisited(int32_t episode, int32_t mode, int32_t value) {
  child("episodeVisited")->SetAttribute(VisitedKey(episode, mode).c_str(), value);
  save();
}

bool BrimProgress::getEventFlag(int32_t n) {
  const tinyxml2::XMLElement* e = mProfile->FirstChildElement("episodeVisited");
  return e != nullptr && e->BoolAttribute(EventKey(n).c_str(), false);
}

void BrimProgress::setEventFlag(int32_t n) {
  // Event flags share the "episodeVisited" element with the visit values; the prefixes "event" and
  // "episode" keep their attribute names apart.
  child("episodeVisited")->SetAttribute(EventKey(n).c_str(), 1);
  save();
}

// ---- build spots and upgrades ----

void BrimProgress::addOwnedSpot(const std::u16string& name, int32_t episode, int32_t level) {
  tinyxml2::XMLElement* spot = child("owned")->InsertNewChildElement("spot");
  spot->SetAttribute("name", Utf8(name).c_str());
  spot->SetAttribute("episode", episode);
  spot->SetAttribute("level", level);
  // The mode is stored with the spot because isSpotOwned separates hardcore from the rest.
  spot->SetAttribute("mode", mapMode());
  save();
}

bool BrimProgress::isSpotOwned(const std::u16string& name, int32_t episode, int32_t level) {
  const std::string utf8 = Utf8(name);
  const bool hardcore = mapMode() == kModeHardcore;
  return FindChild(mProfile->FirstChildElement("owned"), "spot", [&](const tinyxml2::XMLElement* e) {
           const char* n = e->Attribute("name");
           if (n == nullptr || utf8 != n || Int(e, "episode") != episode || Int(e, "level") != level) return false;
           // Only hardcore against the rest matters: a spot bought on easy is also owned in the
           // other modes below hardcore, but not in hardcore itself.
           return (Int(e, "mode") == kModeHardcore) == hardcore;
         }) != nullptr;
}

int32_t BrimProgress::getUpgradeLevel(int32_t id) {
  if (mapMode() == kModeHardcore) return -1;  // permanent upgrades never apply in hardcore
  return getStoredUpgradeLevel(id);
}

int32_t BrimProgress::clampedUpgradeLevel(int32_t id, int32_t level) {
  // A planted level beyond the catalogue's steps (2147483647 overflowed the shop's next step)
  // reads as the last step; below "not bought" as not bought.
  if (level < -1) return -1;
  // Without a host, or for an id the catalogue does not know, there is no upper limit to apply and
  // the level passes unchanged.
  const UpgradeCatalogue* catalogue = mHost != nullptr ? mHost->upgradeCatalogue() : nullptr;
  const UpgradeDef* def = catalogue != nullptr ? catalogue->findById(id) : nullptr;
  // With three steps the levels run from 0 to 2, so 3 and above read as 2. The cast keeps the
  // comparison signed: against an unsigned size, -1 would become a huge number and read as the
  // last step.
  if (def != nullptr && level >= static_cast<int32_t>(def->steps.size()))
    return static_cast<int32_t>(def->steps.size()) - 1;
  return level;
}

int32_t BrimProgress::getStoredUpgradeLevel(int32_t id) {
  // Repeated queries are answered without walking the document. This holds only while the cache
  // belongs to the current profile, so setProfileElement has to clear it.
  if (auto it = upgradeLevelCache.find(id); it != upgradeLevelCache.end()) return it->second;
  upgradeLevelCache[id] = -1;
  if (tinyxml2::XMLElement* upgrades = mProfile->FirstChildElement("upgrades")) {
    for (tinyxml2::XMLElement* e = upgrades->FirstChildElement(); e; e = e->NextSiblingElement()) {
      // The limited level goes into the cache; the document keeps its own text.
      if (Int(e, "id") == id) return upgradeLevelCache[id] = clampedUpgradeLevel(id, Int(e, "level"));
    }
    return -2;
  }
  // The first query writes the whole list, every upgrade not bought.
  tinyxml2::XMLElement* upgrades = mProfile->InsertNewChildElement("upgrades");
  if (const UpgradeCatalogue* catalogue = mHost != nullptr ? mHost->upgradeCatalogue() : nullptr) {
    for (const UpgradeDef* def : catalogue->upgrades) {
      tinyxml2::XMLElement* e = upgrades->InsertNewChildElement("upgrade");
      e->SetAttribute("id", def->id);
      e->SetAttribute("level", -1);
    }
  }
  save();
  return -1;
}

void BrimProgress::setUpgradeLevel(int32_t id, int32_t level) {
  // The cache is updated along with the document; otherwise getStoredUpgradeLevel would go on
  // returning the old level.
  upgradeLevelCache[id] = level;
  tinyxml2::XMLElement* upgrades = child("upgrades");
  tinyxml2::XMLElement* e = upgrades->FirstChildElement();
  while (e != nullptr && Int(e, "id") != id) e = e->NextSiblingElement();
  if (e == nullptr) {
    e = upgrades->InsertNewChildElement("upgrade");
    e->SetAttribute("id", id);
  }
  e->SetAttribute("level", level);
  save();
}

// ---- profiles ----

void BrimProgress::selectProfile(const std::u16string& name) {
  currentProfileName = name;
  mStore->Select(name);
  // Select may have changed the current element, so the pointer must be fetched again before
  // anything reads or writes progress.
  setProfileElement(mStore->GetCurrentProfile());
  save();
  // The game takes the profile's gems, mode, tutorial progress and window mode itself.
  if (mHost != nullptr) mHost->profileSelected(*this);
  refreshProfileNames();
}

void BrimProgress::createProfile(const std::u16string& name) {
  selectProfile(name);
  ensureSections();
}

void BrimProgress::renameProfile(const std::u16string& name) {
  mStore->RenameCurrentProfile(name);
  mStore->Select(name);
  save();
  refreshProfileNames();
}

void BrimProgress::deleteProfile() {
  mStore->DeleteProfile(currentProfileName);
  mProfile = nullptr;  // gone with its element; the selection below sets the next
  const std::vector<std::u16string> names = mStore->GetProfileNames();
  // The first name in the store's list is kept out of the player's list, as in
  // refreshProfileNames, so the next candidate is names[1].
  if (names.size() > 1) {
    selectProfile(names[1]);
  } else {
    selectProfile(mStore->GetCurrentProfileName());
    currentProfileName.clear();
  }
  refreshProfileNames();
}

void BrimProgress::resetProfile() {
  // In place: deleting the element would make another profile current, and the next save
  // would write the reset over that profile instead.
  std::vector<std::string> attributes;
  // Names are collected first and deleted afterwards, since deleting during the walk would free
  // the attribute it stands on. "name" stays, because it identifies the profile.
  for (const tinyxml2::XMLAttribute* a = mProfile->FirstAttribute(); a; a = a->Next())
    if (std::string(a->Name()) != "name") attributes.emplace_back(a->Name());
  for (const std::string& a : attributes) mProfile->DeleteAttribute(a.c_str());
  for (tinyxml2::XMLNode* n = mProfile->FirstChild(); n != nullptr;) {
    // Taken before the possible deletion, which would leave n without a sibling to ask.
    tinyxml2::XMLNode* next = n->NextSibling();
    const tinyxml2::XMLElement* e = n->ToElement();
    const std::string tag = e != nullptr ? e->Name() : "";
    // Volumes and window mode survive a reset. Everything else goes, including nodes that are not
    // elements, whose tag is empty here.
    if (tag != "music" && tag != "sound" && tag != "fs") mProfile->DeleteChild(n);
    n = next;
  }
  // Has to follow the deletions, which removed the sections and the version attribute it puts
  // back.
  ensureSections();
  setProfileElement(mProfile);  // clears the upgrade cache
  reloadTutorial();             // no tutorial element: enabled
  save();
}

void BrimProgress::refreshProfileNames() {
  const std::vector<std::u16string> names = mStore->GetProfileNames();
  // The first profile is left out of the list: for A, B, C it holds B and C. With one profile or
  // none the list is empty.
  profileNames.assign(names.size() > 1 ? names.begin() + 1 : names.end(), names.end());
  // With a single profile the name is empty, since that profile is not in the list.
  currentProfileName = names.size() == 1 ? std::u16string() : mStore->GetCurrentProfileName();
}

void BrimProgress::ensureSections() {
  child("levels");
  child("towers");
  mProfile->SetAttribute("version", kFormatVersion);
}
