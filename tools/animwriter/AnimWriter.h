#pragma once
// Writes animation files (".anim") and mesh libraries (".lib") byte for byte as the engine
// reads them: little endian, strings as a 32-bit byte count followed by the bytes. Every
// stored field is a plain member, so a test can write damaged files (wrong flags, counts
// that do not match, a missing version) and cut the result short where it likes.
#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace animwriter {

// Key shapes and behaviour codes as stored in the file.
enum Shape : int32_t { kTcb = 0, kHermite = 1, kBezier = 2, kLinear = 3, kStepped = 4, kBezier2D = 5 };
enum Behaviour : int32_t {
  kReset = 0,
  kConstant = 1,
  kRepeat = 2,
  kOscillate = 3,
  kOffsetRepeat = 4,
  kLinearBehaviour = 5
};

// One key: 36 bytes on disk (value, time, shape, six parameters).
struct Key {
  float value = 0.0f;
  float time = 0.0f;
  int32_t shape = kLinear;
  std::array<float, 6> params{};
};

struct Envelope {
  int32_t pre = kConstant;
  int32_t post = kConstant;
  std::vector<Key> keys;
  // Written instead of keys.size() when set (a count that does not match the keys).
  bool overrideCount = false;
  uint32_t count = 0;
};

// Motion channels in file order.
enum Channel { kX = 0, kY, kZ, kH, kP, kB, kSX, kSY, kSZ, kDissolve, kChannelCount };

struct Object {
  std::string name = "object";
  std::string meshLibrary = "null";  // "null"/"screen_res", or the library's name without ".lib"
  std::string meshName = "null";
  int32_t parent = 0;  // 0: none, else parent index + 1
  int32_t firstFlag = 0;
  int32_t secondFlag = 0;
  int32_t hasColour = 0;           // colour envelopes are written only when exactly 1
  std::array<Envelope, 4> colour;  // red, green, blue, fourth channel
  std::array<Envelope, kChannelCount> motion;
};

struct Anim {
  std::string header = "anim";
  float start = 0.0f;
  float end = 1.0f;
  std::vector<Object> objects;
  bool overrideCount = false;  // write `count` instead of objects.size()
  uint32_t count = 0;
};

struct Vertex {
  float x = 0, y = 0, z = 0, u = 0, v = 0;
};

struct Mesh {
  std::string name = "mesh";
  std::string texture = "texture.png";
  int32_t firstVertex = 0;
  int32_t vertexCount = 0;
  int32_t firstIndex = 0;
  int32_t indexCount = 0;
};

struct Library {
  std::vector<uint32_t> indices;
  std::vector<Vertex> vertices;
  std::vector<Mesh> meshes;
  int32_t version = 2012;
  bool writeVersion = true;
  // Counts written instead of the real sizes when set.
  bool overrideCounts = false;
  uint32_t indexCount = 0, vertexCount = 0, meshCount = 0;
};

// Envelopes made of keys, all of one shape.
Envelope Constant(float value);
Envelope Keys(std::initializer_list<std::pair<float, float>> timeValue, int32_t shape = kLinear);

// An object whose channels hold the rest pose: position 0, rotation 0, scale 1, dissolve 0.
Object RestObject(const std::string& name = "object");

std::string Write(const Anim& anim);
std::string Write(const Library& library);

// Writes bytes to a file, creating its folders; false on failure.
bool Save(const std::string& path, const std::string& bytes);

}  // namespace animwriter
