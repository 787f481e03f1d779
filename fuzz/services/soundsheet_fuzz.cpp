// Arbitrary bytes as brim/sounds_sheet.csv; every tag it defines is played on the null
// audio device.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "game/world/SoundTags.h"
#include "platform/bass/Bass.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool device = (bass::UseNullDevice(true), true);
  (void)device;
  w9::SoundTags* tags = w9::SoundTags::Instance();
  tags->loadText(std::string(reinterpret_cast<const char*>(data), size));
  std::vector<std::u16string> names;
  for (const w9::SoundTagEntry* e : tags->entries) {
    if (!e->tag.empty() && e->tag[0] == u'#') std::abort();  // comments define nothing
    names.push_back(e->tag);
  }
  for (const std::u16string& tag : names) {
    bool named = false;
    for (const w9::SoundTagEntry* e : tags->entries) named = named || (e->tag == tag && !e->file.empty());
    if (tags->play(tag) != named) std::abort();
  }
  tags->clear();
  return 0;
}
