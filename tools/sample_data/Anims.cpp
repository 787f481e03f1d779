// Dialog animations: one object on the rest pose, with keyed channels from a description.
#include <set>
#include "Generator.h"
#include "animwriter/AnimWriter.h"

namespace gen {

namespace {

struct ChannelName {
  const char* name;
  animwriter::Channel channel;
};
constexpr ChannelName kChannels[] = {
    {"X", animwriter::kX},   {"Y", animwriter::kY},
    {"Z", animwriter::kZ},   {"H", animwriter::kH},
    {"P", animwriter::kP},   {"B", animwriter::kB},
    {"SX", animwriter::kSX}, {"SY", animwriter::kSY},
    {"SZ", animwriter::kSZ}, {"Dissolve", animwriter::kDissolve},
};

}  // namespace

// Starts from one object at rest and replaces only the channels that the description keys; a
// channel no line names keeps what RestObject gave it. A second time line overrides the first.
void WriteAnimation(const fs::path& description, const fs::path& out) {
  animwriter::Anim anim;
  anim.objects.push_back(animwriter::RestObject("root"));
  // The reference stays valid because nothing is added to anim.objects after this.
  animwriter::Object& object = anim.objects.back();
  bool timed = false;
  std::set<int> keyed;
  for (const Line& line : ReadDescription(description)) {
    const std::string& cmd = line.words[0];
    if (cmd == "time" && line.words.size() == 3) {
      anim.start = static_cast<float>(ParseDouble(description, line.number, line.words[1]));
      anim.end = static_cast<float>(ParseDouble(description, line.number, line.words[2]));
      timed = true;
    } else if (cmd == "key" && line.words.size() == 4) {
      const ChannelName* found = nullptr;
      for (const ChannelName& c : kChannels)
        if (line.words[1] == c.name) found = &c;
      // The next line dereferences found, so this relies on Fail not returning.
      if (!found) Fail(description, line.number, "unknown channel '" + line.words[1] + "'");
      animwriter::Envelope& e = object.motion[found->channel];
      // insert reports true only for a channel's first key, so the rest keys are dropped once and
      // later keys are appended.
      if (keyed.insert(found->channel).second) e.keys.clear();
      animwriter::Key k;
      k.time = static_cast<float>(ParseDouble(description, line.number, line.words[2]));
      k.value = static_cast<float>(ParseDouble(description, line.number, line.words[3]));
      k.shape = animwriter::kLinear;
      // Times must rise strictly within a channel: X keys at 0 and 0 fail, while lines of
      // different channels may interleave.
      if (!e.keys.empty() && k.time <= e.keys.back().time) Fail(description, line.number, "keys out of time order");
      e.keys.push_back(k);
    } else {
      Fail(description, line.number, "expected 'time start end' or 'key channel time value'");
    }
  }
  if (!timed || anim.end <= anim.start) Fail(description, 0, "no valid 'time start end' line");
  WriteFile(out, animwriter::Write(anim));
}

}  // namespace gen
