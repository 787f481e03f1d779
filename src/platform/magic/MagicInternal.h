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
  bool turns = false;  // some type has a rotation speed: its particles keep an angle
  size_t slots_hint = 0;  // about how many slots its runs and particles fill at most
};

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

// Parses a particle file; on failure returns false and sets error.
bool ParseFile(const char* text, size_t size, File& out, std::string& error);

// What the step reads and writes of every particle: 16 bytes, four to a cache line.
struct Particle {
  float x = 0.0f, y = 0.0f;
  float vx = 0.0f, vy = 0.0f;
};

// Particles of one type born in one step lie next to each other and age alike (the same
// sums from 0), so they share their type and age: a run.
struct Run {
  double age_ms = 0.0;
  int type = 0;
  int count = 0;
};

// A run's record and then its particles' lie in one array, so that a step streams through
// one block of memory.
union Slot {
  Particle particle;
  Run run;
  Slot() : particle() {}
  explicit Slot(const Particle& p) : particle(p) {}
  explicit Slot(const Run& r) : run(r) {}
};
static_assert(sizeof(Slot) == 16);

// A drawn particle: its slot, its run's slot and its place among the particles.
struct Drawn {
  int slot = 0;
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

struct Emitter {
  std::shared_ptr<const EmitterDef> def;
  uint64_t seed = 0;
  uint64_t rng = 0;
  uint64_t duplicates = 0;
  Point position;
  float direction_deg = 0.0f;
  bool move_particles = false;
  int loop = kNoLoop;
  bool interpolation = false;
  bool interrupt = false;
  bool started = false;
  double time_ms = 0.0;
  Accumulators accumulators;
  std::vector<Slot> slots;  // runs and their particles, in the order they were born
  size_t particle_count = 0;
  // Angles in degrees, one a particle in order, when the definition turns; otherwise every
  // angle is 0 (a sum of zero turns from 0) and none is kept.
  std::vector<float> angles;
  // Rendered lists: rebuilt at CreateFirstRenderedParticlesList, storage reused.
  std::vector<Drawn> order;
  std::vector<ListRange> lists;
  unsigned generation = 1;
};

// Simulation steps (Simulator.cpp).
void Rewind(Emitter& e);
void Step(Emitter& e, double dt_ms);
bool Emitting(const Emitter& e);
void BuildLists(Emitter& e);
void ParticleCorners(const Emitter& e, const Drawn& drawn, ParticleVertexes& out);
// Removes every particle.
void ClearParticles(Emitter& e);
uint64_t SplitMix(uint64_t& state);

}  // namespace magic::detail
