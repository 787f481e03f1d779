// Writes a few animation files into the corpus folder named by the only argument.
#include <filesystem>
#include <string>

#include "animwriter/AnimWriter.h"

// create_directories without an error_code throws when the folder cannot be made, so the code
// below can take it as present.
int main(int argc, char** argv) {
  if (argc != 2) return 1;
  const std::filesystem::path dir(argv[1]);
  std::filesystem::create_directories(dir);
  namespace aw = animwriter;
  auto save = [&](const std::string& name, const aw::Anim& a) { return aw::Save((dir / name).string(), aw::Write(a)); };
  aw::Anim rest;
  rest.objects = {aw::RestObject()};
  bool ok = save("rest.anim", rest);

  aw::Anim shapes;
  shapes.start = -1.0f;
  shapes.end = 2.0f;
  aw::Object o = aw::RestObject("shapes");
  o.hasColour = 1;
  for (auto& e : o.colour) e = aw::Keys({{0.0f, 0.0f}, {1.0f, 1.5f}}, aw::kTcb);
  // Seven entries, to match the % 7 below. Channel 0 gets kReset before its keys and kOscillate
  // after them; channel 4 wraps round to kOffsetRepeat before and kReset after.
  const int32_t behaviours[] = {
      aw::kReset, aw::kConstant, aw::kRepeat, aw::kOscillate, aw::kOffsetRepeat, aw::kLinearBehaviour, 9};
  for (int c = 0; c < aw::kChannelCount; ++c) {
    // The shape cycles with period 6 and the behaviours with period 7, so channel 6 is back at
    // shape 0 but starts from the behaviour 9.
    aw::Envelope e = aw::Keys({{0.0f, 0.0f}, {0.5f, 3.0f}, {1.0f, -2.0f}}, c % 6);
    e.keys[1].params = {0.5f, -0.25f, 0.3f, 0.1f, 0, 0};
    e.pre = behaviours[c % 7];
    e.post = behaviours[(c + 3) % 7];
    o.motion[c] = e;
  }
  shapes.objects = {o, aw::RestObject("second")};
  shapes.objects[1].parent = 1;
  shapes.objects[1].meshLibrary = "lib";
  shapes.objects[1].meshName = "mesh";
  // save stands before && so that the file is written even when an earlier one failed.
  ok = save("shapes.anim", shapes) && ok;

  aw::Anim same = rest;
  // Both keys lie at time 1.0, which leaves a span of zero length to interpolate over and to
  // repeat.
  same.objects[0].motion[aw::kX] = aw::Keys({{1.0f, 0.0f}, {1.0f, 5.0f}}, aw::kBezier2D);
  same.objects[0].motion[aw::kX].post = aw::kRepeat;
  ok = save("same_time.anim", same) && ok;
  return ok ? 0 : 1;
}
