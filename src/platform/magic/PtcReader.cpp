// Reader of the XML particle file. Missing attributes take their defaults; a value that is
// present but malformed or out of range fails the whole file with a message, so a broken
// effect is reported instead of half-loaded.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include <tinyxml2.h>

#include "platform/magic/MagicInternal.h"

namespace magic::detail {
namespace {

// Turns the XML text of a particle file into a File record. ParseFile lets tinyxml2 parse the
// document, creates the root folder and hands the root element to Reader, which walks the tree
// depth first: ReadFolder sorts the children by tag, ReadEmitter builds a definition and ReadType
// fills its particle types. The small value readers share one convention: an absent attribute
// leaves the output as it was and succeeds, a bad one returns false. That false travels up
// unchanged to ParseFile, which then discards the partly filled File and keeps the message.
struct Reader {
  File& file;
  std::string& error;
  int depth = 0;

  // Only the first message is kept, so error must be empty when reading starts. The constant false
  // lets callers write return Fail(...).
  bool Fail(const std::string& text) {
    if (error.empty()) error = text;
    return false;
  }

  static std::string Where(const tinyxml2::XMLElement* el) {
    return std::string("<") + el->Name() + "> line " + std::to_string(el->GetLineNum());
  }

  // Reads a finite double in [lo, hi]; absent keeps the default.
  bool Number(const tinyxml2::XMLElement* el, const char* name, double lo, double hi, double& out) {
    const char* text = el->Attribute(name);
    if (!text) return true;
    errno = 0;
    char* end = nullptr;
    double v = std::strtod(text, &end);
    while (end && (*end == ' ' || *end == '\t')) ++end;
    // end == text catches text without a number, and *end catches leftovers such as "12ms". strtod
    // also accepts "nan", which would pass both range comparisons because they are false for it,
    // hence isfinite.
    if (end == text || !end || *end != '\0' || !std::isfinite(v) || v < lo || v > hi)
      return Fail(Where(el) + ": bad value of \"" + name + "\"");
    out = v;
    return true;
  }

  bool Float(const tinyxml2::XMLElement* el, const char* name, double lo, double hi, float& out) {
    // Starting from the current value makes an absent attribute write the default back unchanged.
    double v = out;
    if (!Number(el, name, lo, hi, v)) return false;
    out = static_cast<float>(v);
    return true;
  }

  bool Integer(const tinyxml2::XMLElement* el, const char* name, int lo, int hi, int& out) {
    double v = out;
    if (!Number(el, name, lo, hi, v)) return false;
    // "3.0" and "3e1" pass, "2.5" fails. The range was checked before this, so the cast below
    // cannot overflow an int.
    if (v != std::floor(v)) return Fail(Where(el) + ": \"" + name + "\" is not a whole number");
    out = static_cast<int>(v);
    return true;
  }

  // Whitespace-separated list of exactly n finite floats.
  bool FloatList(const tinyxml2::XMLElement* el, const char* name, int n, float* out) {
    const char* text = el->Attribute(name);
    if (!text) return true;
    // Four slots bound n; the callers ask for 4 and 2. Collecting here first leaves out untouched
    // when a later value is bad.
    float tmp[4] = {0, 0, 0, 0};
    const char* p = text;
    for (int i = 0; i < n; ++i) {
      char* end = nullptr;
      double v = std::strtod(p, &end);
      // end == p also catches a list that is too short: "0 0 1" read with n = 4 fails on its
      // fourth pass.
      if (end == p || !std::isfinite(v) || std::fabs(v) > 1.0e6)
        return Fail(Where(el) + ": bad value of \"" + name + "\"");
      tmp[i] = static_cast<float>(v);
      p = end;
    }
    while (*p == ' ' || *p == '\t') ++p;
    if (*p != '\0') return Fail(Where(el) + ": too many values in \"" + name + "\"");
    for (int i = 0; i < n; ++i) out[i] = tmp[i];
    return true;
  }

  // AARRGGBB, one to eight hex digits.
  bool Color(const tinyxml2::XMLElement* el, const char* name, uint32_t& out) {
    const char* text = el->Attribute(name);
    if (!text) return true;
    size_t len = std::strlen(text);
    // Eight digits fill the 32 bits exactly, so the shifts below never push a digit out.
    if (len == 0 || len > 8) return Fail(Where(el) + ": bad colour \"" + name + "\"");
    uint32_t v = 0;
    for (size_t i = 0; i < len; ++i) {
      char c = text[i];
      uint32_t d;
      if (c >= '0' && c <= '9') d = static_cast<uint32_t>(c - '0');
      else if (c >= 'a' && c <= 'f') d = static_cast<uint32_t>(c - 'a' + 10);
      else if (c >= 'A' && c <= 'F') d = static_cast<uint32_t>(c - 'A' + 10);
      else return Fail(Where(el) + ": bad colour \"" + name + "\"");
      // Digits enter from the right, so short text leaves the high bits zero: "FF" becomes
      // 0x000000FF, blue with alpha 0.
      v = (v << 4) | d;
    }
    out = v;
    return true;
  }

  bool Name(const tinyxml2::XMLElement* el, std::string& out) {
    const char* name = el->Attribute("name");
    if (!name || !*name) return Fail(Where(el) + ": missing \"name\"");
    // Folder paths are split at '/' and ".." means the parent, so such names could not be
    // addressed.
    if (std::strchr(name, '/') || std::strcmp(name, "..") == 0 || std::strcmp(name, ".") == 0)
      return Fail(Where(el) + ": bad name");
    out = name;
    return true;
  }

  bool ReadType(const tinyxml2::XMLElement* el, TypeDef& t) {
    float uv[4] = {t.u0, t.v0, t.u1, t.v1};
    float gravity[2] = {t.gravity_x, t.gravity_y};
    // The default -1 lies outside the accepted 0 to 1, so only leaving the attribute out selects
    // the emitter's own setting.
    int intense = t.intense;
    bool ok = Integer(el, "atlas", 0, kMaxAtlases, t.atlas) && FloatList(el, "uv", 4, uv) &&
              Number(el, "rate", 0.0, 100000.0, t.rate) && Number(el, "life_ms", 1.0, kMaxTimeMs, t.life_ms) &&
              Float(el, "speed", -1.0e6, 1.0e6, t.speed) && Float(el, "spread_deg", -3600.0, 3600.0, t.spread_deg) &&
              Float(el, "dir_deg", -3600.0, 3600.0, t.dir_deg) && Float(el, "size0", 0.0, 1.0e5, t.size0) &&
              Float(el, "size1", 0.0, 1.0e5, t.size1) && Float(el, "rot_speed_deg", -1.0e6, 1.0e6, t.rot_speed_deg) &&
              FloatList(el, "gravity", 2, gravity) && Color(el, "color0", t.color0) && Color(el, "color1", t.color1) &&
              Integer(el, "intense", 0, 1, intense);
    if (!ok) return false;
    t.u0 = uv[0];
    t.v0 = uv[1];
    t.u1 = uv[2];
    t.v1 = uv[3];
    t.gravity_x = gravity[0];
    t.gravity_y = gravity[1];
    t.intense = intense;
    return true;
  }

  bool ReadEmitter(const tinyxml2::XMLElement* el, int folder, const std::string& folder_path) {
    if (static_cast<int>(file.emitters.size()) >= kMaxEmitters) return Fail("too many emitters");
    auto def = std::make_shared<EmitterDef>();
    if (!Name(el, def->name)) return false;
    // folder_path ends in '/', so "/fire/" and "spark" give "/fire/spark".
    def->path = folder_path + def->name;
    bool ok = Number(el, "duration_ms", 0.0, kMaxTimeMs, def->duration_ms) &&
              Number(el, "interval1_ms", 0.0, kMaxTimeMs, def->interval1_ms) &&
              Number(el, "update_ms", 1.0, 10000.0, def->update_ms) && Integer(el, "loop", 0, 2, def->loop) &&
              Integer(el, "intense", 0, 1, def->intense);
    if (!ok) return false;
    // Not read through Number, because a double holds whole numbers exactly only up to 2^53 and a
    // seed may use all 64 bits.
    if (const char* seed = el->Attribute("seed")) {
      char* end = nullptr;
      errno = 0;
      unsigned long long v = std::strtoull(seed, &end, 10);
      // strtoull reports overflow only through errno, which is why it is cleared first. It also
      // accepts a minus sign and wraps the value, so text starting with one is refused.
      if (end == seed || *end != '\0' || errno == ERANGE || seed[0] == '-')
        return Fail(Where(el) + ": bad value of \"seed\"");
      def->has_seed = true;
      def->seed = v;
    }
    for (const tinyxml2::XMLElement* c = el->FirstChildElement(); c; c = c->NextSiblingElement()) {
      if (std::strcmp(c->Name(), "type") != 0) continue;
      if (static_cast<int>(def->types.size()) >= kMaxTypesPerEmitter)
        return Fail(Where(el) + ": too many particle types");
      TypeDef t;
      if (!ReadType(c, t)) return false;
      t.gravity_group = static_cast<int>(def->types.size());
      for (const TypeDef& before : def->types) {
        // Bits are compared, so 0 and -0 make different groups. A type without a match keeps its
        // own index: gravities A, B, A give groups 0, 1, 0.
        if (std::memcmp(&before.gravity_x, &t.gravity_x, sizeof t.gravity_x) == 0 &&
            std::memcmp(&before.gravity_y, &t.gravity_y, sizeof t.gravity_y) == 0) {
          t.gravity_group = before.gravity_group;
          break;
        }
      }
      def->types.push_back(t);
      if (t.rot_speed_deg != 0.0f) def->turns = true;
      // A type's live particles: those born within a life and a step; and a run for each
      // step of a life, for steps down to half the emitter's own (frames of 1/60 s).
      def->particles_hint +=
          static_cast<size_t>(std::min(t.rate * (t.life_ms + def->update_ms) / 1000.0 + 1.0, 4096.0));
      // With a life of 1000 ms and a step of 33 ms this adds 62 runs. The cap is applied before
      // the cast, and again to the sums over all types below.
      def->runs_hint += static_cast<size_t>(std::min(2.0 * t.life_ms / def->update_ms + 2.0, 4096.0));
    }
    // all_of is true for an empty list, hence the separate test. Group 0 is the first type's, so
    // requiring it means one gravity for all.
    def->uniform = !def->types.empty() && std::all_of(def->types.begin(), def->types.end(), [&](const TypeDef& t) {
      return t.life_ms == def->types[0].life_ms && t.gravity_group == 0;
    });
    def->particles_hint = std::min<size_t>(def->particles_hint, 4096);
    def->runs_hint = std::min<size_t>(def->runs_hint, 4096);
    // The index is the size before the push_back below, so these two lines must keep their order.
    file.folders[static_cast<size_t>(folder)].entries.push_back(Entry{false, static_cast<int>(file.emitters.size())});
    file.emitters.push_back(std::move(def));
    return true;
  }

  bool ReadFolder(const tinyxml2::XMLElement* el, int folder, const std::string& path) {
    // The root counts as level 1, so 31 levels of folders fit below it.
    if (++depth > kMaxFolderDepth) return Fail("folders nested too deeply");
    for (const tinyxml2::XMLElement* c = el->FirstChildElement(); c; c = c->NextSiblingElement()) {
      const char* tag = c->Name();
      if (std::strcmp(tag, "folder") == 0) {
        if (static_cast<int>(file.folders.size()) >= kMaxFolders) return Fail("too many folders");
        FolderDef f;
        if (!Name(c, f.name)) return false;
        f.parent = folder;
        int index = static_cast<int>(file.folders.size());
        std::string child_path = path + f.name + "/";
        file.folders.push_back(std::move(f));
        // The parent is looked up by index again because the push_back above may have moved all
        // folders. Its entry is added before the recursion, which keeps document order.
        file.folders[static_cast<size_t>(folder)].entries.push_back(Entry{true, index});
        if (!ReadFolder(c, index, child_path)) return false;
      } else if (std::strcmp(tag, "emitter") == 0) {
        if (!ReadEmitter(c, folder, path)) return false;
      } else if (std::strcmp(tag, "atlas") == 0) {
        if (folder != 0) return Fail(Where(c) + ": atlases belong to the top level");
        if (static_cast<int>(file.atlas_files.size()) >= kMaxAtlases) return Fail("too many atlases");
        const char* name = c->Attribute("file");
        if (!name || !*name) return Fail(Where(c) + ": missing \"file\"");
        int w = 0, h = 0;
        if (!Integer(c, "width", 0, 65536, w) || !Integer(c, "height", 0, 65536, h)) return false;
        // The three arrays run in parallel; pushing only after every check keeps them equally
        // long.
        file.atlas_files.emplace_back(name);
        file.atlas_widths.push_back(w);
        file.atlas_heights.push_back(h);
      }
      // Unknown elements are ignored, so newer files still load.
    }
    // Skipped on failure, which is harmless since a failure ends the whole read.
    --depth;
    return true;
  }
};

}  // namespace

bool ParseFile(const char* text, size_t size, File& out, std::string& error) {
  out = File();
  error.clear();
  if (!text || size == 0) {
    error = "empty particle file";
    return false;
  }
  tinyxml2::XMLDocument doc;
  if (doc.Parse(text, size) != tinyxml2::XML_SUCCESS) {
    error = std::string("XML error: ") + (doc.ErrorStr() ? doc.ErrorStr() : "");
    return false;
  }
  const tinyxml2::XMLElement* root = doc.RootElement();
  if (!root || std::strcmp(root->Name(), "particles") != 0) {
    error = "the root element is not <particles>";
    return false;
  }
  if (const char* name = root->Attribute("name")) {
    out.name = name;
    out.has_name = true;
  }
  // The root must exist as folder 0 before the walk, which adds entries to it by index. Its parent
  // stays -1.
  out.folders.push_back(FolderDef{});
  Reader reader{out, error};
  if (!reader.ReadFolder(root, 0, "/")) {
    // Drops whatever was read before the failure, so the caller gets an empty File with the
    // message.
    out = File();
    return false;
  }
  return true;
}

}  // namespace magic::detail
