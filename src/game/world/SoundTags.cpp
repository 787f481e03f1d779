/*
 * Maps short tags to sounds read from a semicolon-separated sheet and plays them at the player's
 * volume. Loading fills entries; play turns a tag into an index through resolve, which remembers
 * misses as well as hits, and playEntry starts the sound. Because entries is open to outside code,
 * checkTable looks for a change before a remembered index is used, and a new table number makes
 * the indices kept in SoundTag objects stale.
 */
#include "game/world/SoundTags.h"

#include "corvex/files/ProgressVolumes.h"
#include "corvex/files/ReadTextFile.h"
#include "corvex/foundation/StringUtils.h"
#include "corvex/foundation/Tokenizer.h"
#include "corvex/sound/SoundSystem.h"
#include "game/world/TextUtils.h"

namespace {

// The player's setting; full volume while no progress store is registered.
float PlayerSoundVolume() {
  // Read at each call, so a changed setting applies from the next sound played.
  file::ProgressVolumes* volumes = file::GetProgressVolumes();
  return volumes != nullptr ? volumes->getSoundVolume() : 1.0f;
}

float PlayerMusicVolume() {
  file::ProgressVolumes* volumes = file::GetProgressVolumes();
  return volumes != nullptr ? volumes->getMusicVolume() : 1.0f;
}

}  // namespace

namespace w9 {

SoundTagEntry::~SoundTagEntry() { delete sound; }

SoundTags::~SoundTags() { clear(); }

uint64_t SoundTags::newTable() {
  static uint64_t last = 0;
  // The first number is 1, so a SoundTag still at 0 matches no table and is looked up when first
  // played.
  return ++last;
}

void SoundTags::checkTable() {
  // An added entry changes the count and a reallocation the address; either way the remembered
  // indices may no longer fit.
  if (resolvedCount_ == entries.size() && resolvedData_ == entries.data()) return;
  resolved_.clear();
  resolvedCount_ = entries.size();
  resolvedData_ = entries.data();
  table_ = newTable();
}

void SoundTags::clear() {
  resolved_.clear();
  // A reload can end with the same count and address as before, which checkTable would take for no
  // change, so the number is renewed here.
  table_ = newTable();
  while (!entries.empty()) {
    delete entries.front();
    entries.erase(entries.begin());
  }
}

bool SoundTags::load(const std::u16string& path) { return loadText(base::ReadTextFile(path)); }

bool SoundTags::loadText(const std::string& text) {
  clear();
  // A line without a volume or group keeps the previous line's.
  float volume = 0.0f;
  int32_t group = 0;
  base::Tokenizer lines(text, '\n', true);
  std::string line;
  while (lines.Next(line)) {
    line = stripChar(sheetLine(line), ' ');
    if (line.empty()) continue;
    base::Tokenizer fields(line, ';', false);
    std::string tag;
    std::string file;
    std::string field;
    fields.Next(tag);
    fields.Next(file);
    if (fields.Next(field)) volume = base::ParseFloat(field);
    if (fields.Next(field)) group = base::ParseInt(field);
    // Tested after the fields are read, so a commented line also passes its volume and group on to
    // the lines below.
    if (!tag.empty() && tag[0] == '#') continue;
    auto* entry = new SoundTagEntry();
    entry->tag = base::ToWideString(tag, base::CODEPAGE_UTF8);
    entry->file = base::ToWideString(file, base::CODEPAGE_UTF8);
    entry->group = group;
    entry->volume = volume;
    if (!file.empty()) entry->sound = SoundSystem::Instance()->CreateSound("brim/data/sound/" + file);
    entries.push_back(entry);
  }
  return true;
}

int32_t SoundTags::resolve(const std::u16string& tag) {
  checkTable();
  // Starting from -1 stores a failed search too, so an unknown tag is not searched for again.
  auto [it, added] = resolved_.try_emplace(tag, -1);
  if (added) {
    for (size_t i = 0; i < entries.size(); ++i) {
      // If entry 0 has the tag but no file and entries 1 and 2 have both, the result is 1.
      if (entries[i]->tag == tag && !entries[i]->file.empty()) {
        it->second = static_cast<int32_t>(i);
        break;
      }
    }
  }
  return it->second;
}

SoundTag& RecordSoundTags::of(int32_t id) {
  auto it = tags_.find(id);
  // Prefix "tower", id 7 and suffix "shot" give "tower7shot". References into an unordered_map
  // survive its growth, so callers may keep the result.
  if (it == tags_.end()) it = tags_.emplace(id, SoundTag(prefix_ + decimalText(id) + suffix_)).first;
  return it->second;
}

bool SoundTags::play(const std::u16string& tag) {
  if (requested != nullptr) requested->push_back(tag);
  const int32_t index = resolve(tag);
  if (index < 0) return false;
  return playEntry(entries[static_cast<size_t>(index)]);
}

bool SoundTags::play(SoundTag& tag) {
  if (requested != nullptr) requested->push_back(tag.text);
  checkTable();
  if (tag.table != table_) {
    tag.index = resolve(tag.text);
    tag.table = table_;
  }
  if (tag.index < 0) return false;
  return playEntry(entries[static_cast<size_t>(tag.index)]);
}

bool SoundTags::playEntry(SoundTagEntry* entry) {
  if (entry->sound != nullptr) {
    if (entry->group != 0) {
      for (SoundTagEntry* other : entries) {
        // Starting a group 2 sound stops the others of group 2 and leaves group 3 playing; the
        // entry itself is not stopped first.
        if (other != entry && other->group == entry->group && other->sound != nullptr && other->sound->IsPlaying())
          other->sound->Stop();
      }
    }
    entry->sound->PlayAtVolume(PlayerSoundVolume());
  }
  // True even with a null sound: the result says that the tag names a file, not that something is
  // heard.
  return true;
}

}  // namespace w9

void playMusicTrack(const std::u16string& path) {
  SoundSystem* sound = SoundSystem::Instance();
  sound->PlayPlaylist({base::ToNarrowString(path, base::CODEPAGE_UTF8)});
  sound->SetMusicVolume(PlayerMusicVolume());
}
