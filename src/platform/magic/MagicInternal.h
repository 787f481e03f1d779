// Internal records of the particle library stand-in: parsed file contents and the
// per-emitter simulation state. Not part of the interface.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/magic/Magic.h"

namespace magic::detail {

// Limits that bound what one file may ask of the simulator.
constexpr int kMaxTypesPerEmitter = 32;
constexpr int kMaxEmitters = 4096;
constexpr int kMaxFolders = 4096;
constexpr int kMaxAtlases = 256;
constexpr int kMaxFolderDepth = 32;
constexpr size_t kMaxParticles = 20000;
constexpr int kMaxSubsteps = 1000;
constexpr double kMaxTimeMs = 1.0e7;

struct Emitter;

struct TypeDef {
  int atlas = 0;
  float u0 = 0.0f, v0 = 0.0f, u1 = 1.0f, v1 = 1.0f;
  double rate = 0.0;  // particles per second
  double life_ms = 1000.0;
  float speed = 0.0f;  // pixels per second
  float spread_deg = 0.0f;
  float dir_deg = 0.0f;
  float size0 = 1.0f, size1 = 1.0f;
  float rot_speed_deg = 0.0f;
  float gravity_x = 0.0f, gravity_y = 0.0f;  // pixels per second squared
  uint32_t color0 = 0xFFFFFFFFu, color1 = 0xFFFFFFFFu;
  int intense = -1;  // -1 = the emitter's
  // The first type of the emitter with the very same gravity (bit for bit): particles of
  // one group move alike, whatever their type.
  int gravity_group = 0;
};

struct EmitterDef {
  std::string name;
  std::string path;  // folder path plus name, for the default seed
  double duration_ms = 1000.0;
  double interval1_ms = 0.0;
  double update_ms = 33.0;
  int loop = kNoLoop;
  int intense = 0;
  bool has_seed = false;
  uint64_t seed = 0;
  std::vector<TypeDef> types;
  bool turns = false;    // some type has a rotation speed: its particles keep an angle
  bool uniform = false;  // it has types, all of one life and one gravity group
  // About how many particles and runs it holds at most.
  size_t particles_hint = 0;
  size_t runs_hint = 0;
  // Records of unloaded emitters of this definition, cleared, their blocks kept: the next
  // emitters made from it take them rather than the heap (a hit flash costs no allocation).
  mutable std::vector<std::unique_ptr<Emitter>> spare;
};

// At most this many spare records a definition, and about this many bytes of their blocks.
constexpr size_t kMaxSpareRecords = 64;
constexpr size_t kMaxSpareBytes = 256 * 1024;

struct Entry {
  bool folder = false;
  int index = 0;  // into File::folders or File::emitters
};

struct FolderDef {
  std::string name;
  int parent = -1;
  std::vector<Entry> entries;
};

struct File {
  std::string name;
  bool has_name = false;
  std::vector<FolderDef> folders;  // [0] = root
  std::vector<std::shared_ptr<const EmitterDef>> emitters;
  std::vector<std::string> atlas_files;
  std::vector<int> atlas_widths, atlas_heights;
  int current = 0;
  std::string current_path = "/";
};

// How much of an emitter's runs and particles the look-ahead hint fetches, and how much the
// step itself fetches at its start.
constexpr size_t kPrefetchedAhead = 256;
constexpr size_t kPrefetchBytes = 2048;

// Hints that the bytes [from, to) of a block are read soon.
inline void PrefetchBytes(const void* block, size_t from, size_t to) {
  const char* bytes = static_cast<const char*>(block);
  for (size_t at = from; at < to; at += 64) __builtin_prefetch(bytes + at);
}

// Parses a particle file; on failure returns false and sets error.
bool ParseFile(const char* text, size_t size, File& out, std::string& error);

// What the step reads and writes of every particle: 16 bytes, four to a cache line.
struct Particle {
  float x = 0.0f, y = 0.0f;
  float vx = 0.0f, vy = 0.0f;
};

// Particles of one type born in one step lie next to each other and age alike (the same
// sums from 0), so they share their type and age: a run. The runs lie in their own array,
// so that finding the next one does not wait for the count of the one before.
struct Run {
  // The age, unless the emitter's ages are steady: then it is its clock's count since born.
  double age_ms = 0.0;
  uint32_t born = 0;
  uint16_t type = 0;
  uint16_t count = 0;
};
static_assert(sizeof(Run) == 16);
static_assert(kMaxParticles <= UINT16_MAX && kMaxTypesPerEmitter <= UINT16_MAX);

// A drawn particle: its run and its place among the particles.
struct Drawn {
  int run = 0;
  int particle = 0;
};

// Fractional emission per type: in the record for the few types an emitter usually has.
class Accumulators {
 public:
  void assign(size_t types) {
    more_.assign(types > kInline ? types : 0, 0.0);
    for (double& a : inline_) a = 0.0;
  }
  double& operator[](size_t type) { return more_.empty() ? inline_[type] : more_[type]; }

 private:
  static constexpr size_t kInline = 2;
  double inline_[kInline] = {0.0, 0.0};
  std::vector<double> more_;
};

struct ListRange {
  int start = 0;
  int count = 0;
  int atlas = 0;
  uint8_t intense = 0;
};

// The fields a step reads come first, so that they share the first cache lines.
struct Emitter {
  std::shared_ptr<const EmitterDef> def;
  uint64_t rng = 0;
  Point position;
  float direction_deg = 0.0f;
  int loop = kNoLoop;
  bool interpolation = false;
  bool interrupt = false;
  bool started = false;
  bool move_particles = false;
  // Every live run was born since the steps became steady_dt long, so that a run's age is
  // the sum of its count of those steps from 0: the steps do not add to each run.
  bool steady = false;
  unsigned generation = 1;
  uint32_t clock = 0;  // steady steps, counted on (wrapping) while the ages are steady
  double time_ms = 0.0;
  double steady_dt = 0.0;
  // Steady steps of steady_dt after which a particle's age reaches its life (0: too many).
  uint32_t steady_steps = 0;
  // The runs before it are dead: the oldest leave by moving the front, not the others.
  uint32_t run_front = 0;
  std::vector<Run> runs;            // in the order they were born
  std::vector<Particle> particles;  // the runs' particles, in the same order
  Accumulators accumulators;
  // Angles in degrees, one a particle in order, when the definition turns; otherwise every
  // angle is 0 (a sum of zero turns from 0) and none is kept.
  std::vector<float> angles;
  uint64_t seed = 0;
  uint64_t duplicates = 0;
  // Rendered lists: rebuilt at CreateFirstRenderedParticlesList, storage reused.
  std::vector<Drawn> order;
  std::vector<ListRange> lists;
  std::vector<double> drawn_ages;  // the runs' ages, by run
};

// A record for a new emitter of def: a spare one, or a new one; as fresh either way.
std::unique_ptr<Emitter> NewRecord(const std::shared_ptr<const EmitterDef>& def);
// Clears the record and keeps it as a spare of its definition (or frees it).
void DropRecord(std::unique_ptr<Emitter> e);

// Simulation steps (Simulator.cpp).
void Rewind(Emitter& e);
void Step(Emitter& e, double dt_ms);
inline bool Emitting(const Emitter& e) {
  if (!e.started || e.interrupt) return false;
  return e.loop != kNoLoop || e.time_ms < e.def->duration_ms;
}
// A new particle's velocity at rad (radians, counter-clockwise) and speed: the floats of
// cos(rad) * speed and -sin(rad) * speed, with libm's sine and cosine.
void LaunchVelocity(double rad, float speed, float& vx, float& vy);
void BuildLists(Emitter& e);
void ParticleCorners(const Emitter& e, const Drawn& drawn, ParticleVertexes& out);
// Removes every particle.
void ClearParticles(Emitter& e);
uint64_t SplitMix(uint64_t& state);

}  // namespace magic::detail
