#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "corvex/foundation/Singleton.h"

class Sound;

namespace w9 {

// One line of the sound sheet.
struct SoundTagEntry {
  SoundTagEntry() = default;
  ~SoundTagEntry();
  SoundTagEntry(const SoundTagEntry&) = delete;
  SoundTagEntry& operator=(const SoundTagEntry&) = delete;

  std::u16string tag;
  std::u16string file;  // below "brim/data/sound/"
  int32_t group = 0;
  float volume = 0.0f;     // kept from the sheet; playback uses the player's setting
  Sound* sound = nullptr;  // owned; none when the line names no file
};

// A tag played often, spelt once: it keeps the entry it was found at, and the table it was
// found in, so that playing it again looks up nothing while the table stays as it is.
struct SoundTag {
  explicit SoundTag(std::u16string tagText) : text(std::move(tagText)) {}
  std::u16string text;
  int32_t index = -1;
  uint64_t table = 0;  // 0: not looked up yet
};

// The tags of one kind spelt from a record's id ("tower" id "shot"): each spelt once, when
// its record first plays it.
class RecordSoundTags {
 public:
  RecordSoundTags(std::u16string prefix, std::u16string suffix)
      : prefix_(std::move(prefix)), suffix_(std::move(suffix)) {}
  SoundTag& of(int32_t id);

 private:
  std::u16string prefix_, suffix_;
  std::unordered_map<int32_t, SoundTag> tags_;
};

// Game code plays short tags ("simple", "buildTower") instead of naming sound files; the
// sheet "brim/sounds_sheet.csv" maps each tag to a sound.
class SoundTags : public base::Singletone<SoundTags> {
 public:
  SoundTags() = default;
  ~SoundTags() override;

  // Replaces the table with the sheet's lines. A missing sheet leaves it empty.
  bool load(const std::u16string& path);
  // The same from the sheet's text.
  bool loadText(const std::string& text);
  // Plays the first entry of the tag that names a file, at the player's sound volume.
  // Group 0 sounds overlap freely; a sound of another group first silences the other
  // playing sounds of its group. False when no entry of the tag names a file.
  bool play(const std::u16string& tag);
  // The same for a tag spelt once.
  bool play(SoundTag& tag);

  void clear();

  std::vector<SoundTagEntry*> entries;  // owned, in sheet order
  // When set, every tag asked to play is appended, whether it sounds or not (tests listen).
  std::vector<std::u16string>* requested = nullptr;

 private:
  // The index of the entry that playing the tag sounds, or -1 when none names a file. Each
  // tag is searched for once while the table stays as it is.
  int32_t resolve(const std::u16string& tag);
  bool playEntry(SoundTagEntry* entry);
  // Forgets the tags searched for when the entry list changed since.
  void checkTable();

  // Tags already searched for, with the table they were searched in (entries may be added
  // from outside: a changed table is searched again).
  std::unordered_map<std::u16string, int32_t> resolved_;
  size_t resolvedCount_ = 0;
  const void* resolvedData_ = nullptr;
  // Names the table the searches were made in; new with every change, unique in the process.
  uint64_t table_ = newTable();
  static uint64_t newTable();
};

}  // namespace w9

// Starts one music file as the whole playlist, at the player's music volume.
void playMusicTrack(const std::u16string& path);
