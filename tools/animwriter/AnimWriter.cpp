/*
 * Serialises animation and mesh library structures into a byte string, which Save can put on disk.
 * Both Write functions walk their structure in file order and append through one Out object, so
 * the order of the calls is the file format. Counts come from the containers unless an override is
 * set. Nothing is validated, which lets a test produce inconsistent files on purpose.
 */
#include "animwriter/AnimWriter.h"

#include <cstring>
#include <filesystem>
#include <fstream>

namespace animwriter {
namespace {

class Out {
 public:
  void U32(uint32_t v) {
    // Shifting takes the lowest byte first whatever the byte order of the host: 0x01020304 becomes
    // 04 03 02 01.
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<char>((v >> (8 * i)) & 0xFFu));
  }
  // The cast keeps the bit pattern, so -1 is stored as four FF bytes.
  void I32(int32_t v) { U32(static_cast<uint32_t>(v)); }
  void F32(float f) {
    uint32_t v;
    // Copies the bits of the float instead of converting its value: 1.0 is stored as 00 00 80 3F.
    std::memcpy(&v, &f, 4);
    U32(v);
  }
  void Str(const std::string& s) {
    // No terminator is written, so "anim" takes 4 + 4 = 8 bytes.
    U32(static_cast<uint32_t>(s.size()));
    bytes += s;
  }
  void Env(const Envelope& e) {
    // An override changes the stored number only; the keys present are still all written. An
    // envelope takes 12 bytes plus 36 for each key.
    U32(e.overrideCount ? e.count : static_cast<uint32_t>(e.keys.size()));
    I32(e.pre);
    I32(e.post);
    for (const Key& k : e.keys) {
      // Value comes before time on disk, the reverse of the pairs given to Keys.
      F32(k.value);
      F32(k.time);
      I32(k.shape);
      for (float p : k.params) F32(p);
    }
  }
  std::string bytes;
};

}  // namespace

// A single key at time 0; the behaviour before and after it stays at the Envelope default,
// kConstant.
Envelope Constant(float value) { return Keys({{0.0f, value}}); }

Envelope Keys(std::initializer_list<std::pair<float, float>> timeValue, int32_t shape) {
  Envelope e;
  for (const auto& [t, v] : timeValue) {
    Key k;
    k.time = t;
    k.value = v;
    k.shape = shape;
    e.keys.push_back(k);
  }
  return e;
}

Object RestObject(const std::string& name) {
  Object o;
  o.name = name;
  for (int c = 0; c < kChannelCount; ++c) o.motion[c] = Constant(0.0f);
  // Scale has to be set after the loop, which gives all channels 0.
  o.motion[kSX] = o.motion[kSY] = o.motion[kSZ] = Constant(1.0f);
  return o;
}

std::string Write(const Anim& anim) {
  Out out;
  out.Str(anim.header);
  out.F32(anim.start);
  out.F32(anim.end);
  // As with envelopes, the override leaves the list of objects itself unchanged.
  out.U32(anim.overrideCount ? anim.count : static_cast<uint32_t>(anim.objects.size()));
  for (const Object& o : anim.objects) {
    out.Str(o.name);
    out.Str(o.meshLibrary);
    out.Str(o.meshName);
    out.I32(o.parent);
    out.I32(o.firstFlag);
    out.I32(o.secondFlag);
    out.I32(o.hasColour);
    // The flag is stored as it is, but any value other than 1 leaves out the four colour envelopes
    // and the motion follows directly.
    if (o.hasColour == 1)
      for (const Envelope& e : o.colour) out.Env(e);
    for (const Envelope& e : o.motion) out.Env(e);
  }
  return out.bytes;
}

std::string Write(const Library& lib) {
  Out out;
  // One switch overrides all three counts, so a test that wants a single wrong count must fill in
  // the other two itself.
  out.U32(lib.overrideCounts ? lib.indexCount : static_cast<uint32_t>(lib.indices.size()));
  for (uint32_t i : lib.indices) out.U32(i);
  out.U32(lib.overrideCounts ? lib.vertexCount : static_cast<uint32_t>(lib.vertices.size()));
  for (const Vertex& v : lib.vertices) {
    out.F32(v.x);
    out.F32(v.y);
    out.F32(v.z);
    out.F32(v.u);
    out.F32(v.v);
  }
  out.U32(lib.overrideCounts ? lib.meshCount : static_cast<uint32_t>(lib.meshes.size()));
  for (const Mesh& m : lib.meshes) {
    out.Str(m.name);
    out.Str(m.texture);
    out.I32(m.firstVertex);
    out.I32(m.vertexCount);
    out.I32(m.firstIndex);
    out.I32(m.indexCount);
  }
  // The version comes last, so leaving it out simply ends the file after the meshes.
  if (lib.writeVersion) out.I32(lib.version);
  return out.bytes;
}

bool Save(const std::string& path, const std::string& bytes) {
  std::error_code ec;
  const std::filesystem::path p(path);
  // A bare file name has no folder to create. An error here is not reported by itself; a folder
  // that is still missing makes the open below fail.
  if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path(), ec);
  std::ofstream f(p, std::ios::binary | std::ios::trunc);
  if (!f) return false;
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(f);
}

}  // namespace animwriter
