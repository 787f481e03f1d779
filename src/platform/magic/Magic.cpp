// Handle tables and the calls of the particle library stand-in.
#include "platform/magic/Magic.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/magic/MagicInternal.h"

namespace magic {
namespace {

using detail::Emitter;
using detail::File;

// Emitters by handle, looked up on every call of an emitter's update and never walked: an
// open-addressing table of (handle, emitter) pairs, so that a look-up reads one slot before
// the emitter. Handles are mostly consecutive, so they index the slots as they are, and the
// live ones fill long runs of slots. Each run is kept in the order of its entries' home
// slots (an entry that is further from home than the one in its way takes that slot), so
// that an erase moves back only the entries after it that are not home yet and stops at
// the first that is: a run of entries at home costs nothing to erase from.
class EmitterTable {
 public:
  EmitterTable() = default;
  EmitterTable(const EmitterTable&) = delete;
  EmitterTable& operator=(const EmitterTable&) = delete;
  ~EmitterTable() {
    for (Slot& slot : slots_) delete slot.emitter;
  }

  Emitter* find(int handle) const {
    if (slots_.empty() || handle <= 0) return nullptr;
    for (size_t i = Home(handle);; i = Next(i)) {
      const Slot& slot = slots_[i];
      if (slot.handle == handle) return slot.emitter;
      if (slot.handle == 0) return nullptr;
    }
  }

  bool count(int handle) const { return find(handle) != nullptr; }

  // The handle is new and above 0.
  void insert(int handle, std::unique_ptr<Emitter> emitter) {
    if ((size_ + 1) * 2 > slots_.size()) Grow();
    Place(Slot{handle, emitter.release()});
    ++size_;
  }

  // The emitter taken out of the table; null when the handle is not in it.
  std::unique_ptr<Emitter> erase(int handle) {
    if (slots_.empty() || handle <= 0) return nullptr;
    size_t i = Home(handle);
    while (slots_[i].handle != handle) {
      if (slots_[i].handle == 0) return nullptr;
      i = Next(i);
    }
    std::unique_ptr<Emitter> taken(slots_[i].emitter);
    size_t gap = i;
    for (size_t j = Next(i); slots_[j].handle != 0 && Distance(slots_[j].handle, j) > 0; j = Next(j)) {
      slots_[gap] = slots_[j];
      gap = j;
    }
    slots_[gap] = Slot{};
    --size_;
    return taken;
  }

 private:
  struct Slot {
    int handle = 0;  // 0: empty
    Emitter* emitter = nullptr;
  };

  size_t Home(int handle) const { return static_cast<size_t>(static_cast<unsigned>(handle)) & (slots_.size() - 1); }
  size_t Next(size_t i) const { return (i + 1) & (slots_.size() - 1); }
  // How far slot i lies past the handle's home.
  size_t Distance(int handle, size_t i) const { return (i - Home(handle)) & (slots_.size() - 1); }

  void Place(Slot entry) {
    for (size_t i = Home(entry.handle), d = 0;; i = Next(i), ++d) {
      if (slots_[i].handle == 0) {
        slots_[i] = entry;
        return;
      }
      const size_t resident = Distance(slots_[i].handle, i);
      if (resident < d) {
        std::swap(slots_[i], entry);
        d = resident;
      }
    }
  }

  void Grow() {
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(old.empty() ? 64 : old.size() * 2, Slot{});
    for (const Slot& slot : old)
      if (slot.handle != 0) Place(slot);
  }

  std::vector<Slot> slots_;  // a power of two long, at most half full
  size_t size_ = 0;
};

struct Library {
  std::map<int, std::unique_ptr<File>> files;
  EmitterTable emitters;
  int next_handle = 1;
  std::string last_error;
  // The emitter found last: one emitter's update asks for it several times in a row.
  int found_handle = 0;
  Emitter* found = nullptr;

  int NewHandle() {
    // Handles are never reused while the process runs (until the counter wraps).
    for (;;) {
      int h = next_handle;
      next_handle = (next_handle == INT_MAX) ? 1 : next_handle + 1;
      if (!files.count(h) && !emitters.count(h)) return h;
    }
  }
};

Library& Lib() {
  static Library* lib = new Library();  // lives to process exit; no teardown order to get wrong
  return *lib;
}

File* FindFile(FileHandle h) {
  auto& files = Lib().files;
  auto it = files.find(h);
  return it == files.end() ? nullptr : it->second.get();
}

Emitter* FindEmitter(EmitterHandle h) {
  Library& lib = Lib();
  if (lib.found != nullptr && lib.found_handle == h) return lib.found;
  Emitter* e = lib.emitters.find(h);
  if (e == nullptr) return nullptr;
  lib.found_handle = h;
  lib.found = e;
  return e;
}

uint64_t HashName(const std::string& s) {
  uint64_t h = 1469598103934665603ull;
  for (unsigned char c : s) {
    h ^= c;
    h *= 1099511628211ull;
  }
  return h;
}

void Reseed(Emitter& e, uint64_t seed) {
  e.seed = seed;
  e.rng = seed;
}

std::string FolderPath(const File& f, int folder) {
  std::string path;
  while (folder > 0) {
    const auto& fd = f.folders[static_cast<size_t>(folder)];
    path = "/" + fd.name + path;
    folder = fd.parent;
  }
  return path.empty() ? "/" : path;
}

const char* Enumerate(File& f, FindData* data) {
  if (data->folder < 0 || data->folder >= static_cast<int>(f.folders.size())) return nullptr;
  const auto& entries = f.folders[static_cast<size_t>(data->folder)].entries;
  while (data->next >= 0 && data->next < static_cast<int>(entries.size())) {
    const detail::Entry& entry = entries[static_cast<size_t>(data->next++)];
    if (entry.folder && (data->mode & kFindFolders)) {
      data->name = f.folders[static_cast<size_t>(entry.index)].name.c_str();
      data->animate = 0;
      return data->name;
    }
    if (!entry.folder && (data->mode & kFindEmitters)) {
      data->name = f.emitters[static_cast<size_t>(entry.index)]->name.c_str();
      data->animate = 1;
      return data->name;
    }
  }
  data->name = nullptr;
  return nullptr;
}

}  // namespace

const char* GetLastErrorText() { return Lib().last_error.c_str(); }

FileHandle OpenFileInMemory(const void* data, size_t size) {
  Library& lib = Lib();
  auto file = std::make_unique<File>();
  if (!data) size = 0;
  if (!detail::ParseFile(static_cast<const char*>(data), size, *file, lib.last_error)) return 0;
  lib.last_error.clear();
  int h = lib.NewHandle();
  lib.files[h] = std::move(file);
  return h;
}

int CloseFile(FileHandle file) {
  // Emitters keep their own copy of their definition, so they outlive the file.
  return Lib().files.erase(file) ? kOk : kFail;
}

const char* GetFileName(FileHandle file) {
  File* f = FindFile(file);
  return (f && f->has_name) ? f->name.c_str() : nullptr;
}

bool HasTextures(FileHandle file) {
  File* f = FindFile(file);
  return f && !f->atlas_files.empty();
}

int SetCurrentFolder(FileHandle file, const char* path) {
  File* f = FindFile(file);
  if (!f || !path) return kFail;
  int folder = (path[0] == '\0' || path[0] == '/') ? 0 : f->current;
  const char* p = path;
  while (*p) {
    while (*p == '/') ++p;
    const char* end = p;
    while (*end && *end != '/') ++end;
    std::string part(p, static_cast<size_t>(end - p));
    p = end;
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (folder > 0) folder = f->folders[static_cast<size_t>(folder)].parent;
      continue;
    }
    int found = -1;
    for (const auto& entry : f->folders[static_cast<size_t>(folder)].entries) {
      if (entry.folder && f->folders[static_cast<size_t>(entry.index)].name == part) {
        found = entry.index;
        break;
      }
    }
    if (found < 0) return kFail;
    folder = found;
  }
  f->current = folder;
  f->current_path = FolderPath(*f, folder);
  return kOk;
}

const char* GetCurrentFolder(FileHandle file) {
  File* f = FindFile(file);
  return f ? f->current_path.c_str() : nullptr;
}

const char* FindFirst(FileHandle file, FindData* data, int mode) {
  File* f = FindFile(file);
  if (!data) return nullptr;
  data->name = nullptr;
  if (!f) return nullptr;
  data->file = file;
  data->folder = f->current;
  data->next = 0;
  data->mode = mode;
  return Enumerate(*f, data);
}

const char* FindNext(FileHandle file, FindData* data) {
  File* f = FindFile(file);
  if (!data) return nullptr;
  if (!f || data->file != file) {
    data->name = nullptr;
    return nullptr;
  }
  return Enumerate(*f, data);
}

int GetStaticAtlasCount(FileHandle file) {
  File* f = FindFile(file);
  return f ? static_cast<int>(f->atlas_files.size()) : 0;
}

int GetStaticAtlas(FileHandle file, int index, StaticAtlas* atlas) {
  File* f = FindFile(file);
  if (!f || !atlas || index < 0 || index >= static_cast<int>(f->atlas_files.size())) return kFail;
  size_t i = static_cast<size_t>(index);
  atlas->file = f->atlas_files[i].c_str();
  atlas->width = f->atlas_widths[i];
  atlas->height = f->atlas_heights[i];
  atlas->index = index;
  return kOk;
}

EmitterHandle LoadEmitter(FileHandle file, const char* name) {
  File* f = FindFile(file);
  if (!f || !name || !*name) return 0;
  int folder = f->current;
  std::string leaf = name;
  if (const char* slash = std::strrchr(name, '/')) {
    // A path: find its folder from the root or the current folder, keep the current one.
    int saved = f->current;
    std::string saved_path = f->current_path;
    std::string dir(name, static_cast<size_t>(slash - name));
    if (dir.empty()) dir = "/";
    int ok = SetCurrentFolder(file, dir.c_str());
    folder = f->current;
    f->current = saved;
    f->current_path = saved_path;
    if (ok != kOk) return 0;
    leaf = slash + 1;
  }
  for (const auto& entry : f->folders[static_cast<size_t>(folder)].entries) {
    if (entry.folder) continue;
    const auto& def = f->emitters[static_cast<size_t>(entry.index)];
    if (def->name != leaf) continue;
    std::unique_ptr<Emitter> e = detail::NewRecord(def);
    e->loop = def->loop;
    e->interpolation = false;
    Reseed(*e, def->has_seed ? def->seed : HashName(def->path));
    e->accumulators.assign(def->types.size());
    Library& lib = Lib();
    int h = lib.NewHandle();
    lib.emitters.insert(h, std::move(e));
    return h;
  }
  return 0;
}

EmitterHandle DuplicateEmitter(EmitterHandle emitter) {
  Emitter* src = FindEmitter(emitter);
  if (!src) return 0;
  std::unique_ptr<Emitter> e = detail::NewRecord(src->def);
  e->position = src->position;
  e->direction_deg = src->direction_deg;
  e->move_particles = src->move_particles;
  e->loop = src->loop;
  e->interpolation = src->interpolation;
  e->accumulators.assign(src->def->types.size());
  // Each duplicate draws its own seed from the source's seed and its duplicate count.
  uint64_t mix = src->seed ^ (++src->duplicates * 0xD1B54A32D192ED03ull);
  Reseed(*e, detail::SplitMix(mix));
  Library& lib = Lib();
  int h = lib.NewHandle();
  lib.emitters.insert(h, std::move(e));
  return h;
}

int UnloadEmitter(EmitterHandle emitter) {
  Library& lib = Lib();
  if (lib.found_handle == emitter) lib.found = nullptr;
  std::unique_ptr<Emitter> e = lib.emitters.erase(emitter);
  if (!e) return kFail;
  detail::DropRecord(std::move(e));
  return kOk;
}

bool IsEmitter(EmitterHandle emitter) { return FindEmitter(emitter) != nullptr; }

int SetSeed(EmitterHandle emitter, uint64_t seed) {
  Emitter* e = FindEmitter(emitter);
  if (!e) return kFail;
  Reseed(*e, seed);
  return kOk;
}

uint64_t GetSeed(EmitterHandle emitter) {
  Emitter* e = FindEmitter(emitter);
  return e ? e->seed : 0;
}

int SetEmitterPositionMode(EmitterHandle emitter, bool move_particles) {
  Emitter* e = FindEmitter(emitter);
  if (!e) return kFail;
  e->move_particles = move_particles;
  return kOk;
}

int SetEmitterPosition(EmitterHandle emitter, const Point* pos) {
  Emitter* e = FindEmitter(emitter);
  if (!e || !pos || !std::isfinite(pos->x) || !std::isfinite(pos->y)) return kFail;
  if (e->move_particles) {
    float dx = pos->x - e->position.x;
    float dy = pos->y - e->position.y;
    for (detail::Particle& p : e->particles) {
      p.x += dx;
      p.y += dy;
    }
    ++e->generation;
  }
  e->position = *pos;
  return kOk;
}

int GetEmitterPosition(EmitterHandle emitter, Point* pos) {
  Emitter* e = FindEmitter(emitter);
  if (!e || !pos) return kFail;
  *pos = e->position;
  return kOk;
}

int SetEmitterDirection(EmitterHandle emitter, const float* degrees) {
  Emitter* e = FindEmitter(emitter);
  if (!e || !degrees || !std::isfinite(*degrees)) return kFail;
  e->direction_deg = std::fmod(*degrees, 360.0f);
  return kOk;
}

int GetEmitterDirection(EmitterHandle emitter, float* degrees) {
  Emitter* e = FindEmitter(emitter);
  if (!e || !degrees) return kFail;
  *degrees = e->direction_deg;
  return kOk;
}

int SetLoopMode(EmitterHandle emitter, int mode) {
  Emitter* e = FindEmitter(emitter);
  if (!e || mode < kNoLoop || mode > kForever) return kFail;
  e->loop = mode;
  return kOk;
}

int GetLoopMode(EmitterHandle emitter) {
  Emitter* e = FindEmitter(emitter);
  return e ? e->loop : kNoLoop;
}

int SetInterpolationMode(EmitterHandle emitter, bool on) {
  Emitter* e = FindEmitter(emitter);
  if (!e) return kFail;
  e->interpolation = on;
  return kOk;
}

bool IsInterpolationMode(EmitterHandle emitter) {
  Emitter* e = FindEmitter(emitter);
  return e && e->interpolation;
}

double GetUpdateTime(EmitterHandle emitter) {
  Emitter* e = FindEmitter(emitter);
  return e ? e->def->update_ms : 0.0;
}

int EmitterToInterval1(EmitterHandle emitter, float speed, FileHandle /*file*/) {
  Emitter* e = FindEmitter(emitter);
  if (!e) return kFail;
  detail::Rewind(*e);
  double step = e->def->update_ms * ((std::isfinite(speed) && speed > 0.0f) ? speed : 1.0f);
  double target = e->def->interval1_ms;
  if (target > 0.0) {
    double steps = std::ceil(target / step);
    if (steps > detail::kMaxSubsteps) step = target / detail::kMaxSubsteps;
    double t = 0.0;
    while (t < target) {
      double dt = std::min(step, target - t);
      // The clock of a looping emitter wraps; count the pre-run on its own.
      detail::Step(*e, dt);
      t += dt;
    }
    e->time_ms = target;
  }
  return kOk;
}

bool InInterval(EmitterHandle emitter) {
  Emitter* e = FindEmitter(emitter);
  return e && e->started;
}

namespace {
bool UpdateFound(Emitter* e, double ms) {
  if (!e || !e->started) return false;
  if (std::isfinite(ms) && ms > 0.0) {
    ms = std::min(ms, detail::kMaxTimeMs);
    double step = e->def->update_ms;
    if (ms <= step && ms >= std::numeric_limits<double>::min()) {
      // What the division below gives: one step of all of it (a normal ms over a step of at
      // most 10 s is above 0, and at most 1).
      detail::Step(*e, ms);
    } else {
      double n = std::ceil(ms / step);
      if (n > detail::kMaxSubsteps) n = detail::kMaxSubsteps;
      double dt = ms / n;
      for (int i = 0; i < static_cast<int>(n); ++i) detail::Step(*e, dt);
    }
    ++e->generation;
  }
  if (!detail::Emitting(*e) && e->particles.empty()) {
    e->started = false;
    ++e->generation;
    return false;
  }
  return true;
}

// A record is the emitter itself, behind a type of its own.
Emitter* Of(EmitterRecord* record) { return reinterpret_cast<Emitter*>(record); }
const Emitter* Of(const EmitterRecord* record) { return reinterpret_cast<const Emitter*>(record); }

void PrefetchRecord(const Emitter* e) {
  if (e != nullptr) detail::PrefetchBytes(e, 0, sizeof(Emitter));
}

void PrefetchBlocks(const Emitter* e) {
  if (e == nullptr) return;
  using detail::kPrefetchedAhead;
  detail::PrefetchBytes(e->runs.data() + e->run_front, 0,
                        std::min((e->runs.size() - e->run_front) * sizeof(detail::Run), kPrefetchedAhead));
  detail::PrefetchBytes(e->particles.data(), 0,
                        std::min(e->particles.size() * sizeof(detail::Particle), kPrefetchedAhead));
}
}  // namespace

bool Update(EmitterHandle emitter, double ms) { return UpdateFound(FindEmitter(emitter), ms); }

bool UpdateFrame(EmitterHandle emitter, double frame_ms) {
  return UpdateFrame(reinterpret_cast<EmitterRecord*>(FindEmitter(emitter)), frame_ms);
}

// Hints do not go through FindEmitter: they keep the emitter found last as it is.
void Prefetch(EmitterHandle emitter) { PrefetchRecord(Lib().emitters.find(emitter)); }

void PrefetchParticles(EmitterHandle emitter) { PrefetchBlocks(Lib().emitters.find(emitter)); }

EmitterRecord* FindRecord(EmitterHandle emitter) {
  return reinterpret_cast<EmitterRecord*>(Lib().emitters.find(emitter));
}

bool UpdateFrame(EmitterRecord* record, double frame_ms) {
  Emitter* e = Of(record);
  return UpdateFound(e, e && !e->interpolation ? e->def->update_ms : frame_ms);
}

void Prefetch(const EmitterRecord* record) { PrefetchRecord(Of(record)); }

void PrefetchParticles(const EmitterRecord* record) { PrefetchBlocks(Of(record)); }

int Stop(EmitterHandle emitter) {
  Emitter* e = FindEmitter(emitter);
  if (!e) return kFail;
  detail::ClearParticles(*e);
  e->started = false;
  e->time_ms = 0.0;
  ++e->generation;
  return kOk;
}

int SetInterrupt(EmitterHandle emitter, bool on) {
  Emitter* e = FindEmitter(emitter);
  if (!e) return kFail;
  e->interrupt = on;
  return kOk;
}

bool IsInterrupt(EmitterHandle emitter) {
  Emitter* e = FindEmitter(emitter);
  return e && e->interrupt;
}

int GetParticleCount(EmitterHandle emitter) {
  Emitter* e = FindEmitter(emitter);
  return e ? static_cast<int>(e->particles.size()) : 0;
}

double GetPosition(EmitterHandle emitter) {
  Emitter* e = FindEmitter(emitter);
  return e ? e->time_ms : 0.0;
}

namespace {
void FillList(const Emitter& e, EmitterHandle handle, int index, RenderedList* list) {
  list->emitter = handle;
  list->list = index;
  list->particle = 0;
  list->generation = e.generation;
  if (index >= 0 && index < static_cast<int>(e.lists.size())) {
    const detail::ListRange& r = e.lists[static_cast<size_t>(index)];
    list->count = r.count;
    list->atlas = r.atlas;
    list->intense = r.intense;
  } else {
    list->count = 0;
    list->atlas = 0;
    list->intense = 0;
  }
}
}  // namespace

int CreateFirstRenderedParticlesList(EmitterHandle emitter, RenderedList* list) {
  Emitter* e = FindEmitter(emitter);
  if (!list) return kFail;
  if (!e) {
    *list = RenderedList();
    return kFail;
  }
  detail::BuildLists(*e);
  FillList(*e, emitter, 0, list);
  return kOk;
}

int CreateNextRenderedParticlesList(RenderedList* list) {
  if (!list) return kFail;
  Emitter* e = FindEmitter(list->emitter);
  if (!e || e->generation != list->generation) {
    list->count = 0;
    return kFail;
  }
  FillList(*e, list->emitter, list->list + 1, list);
  return kOk;
}

int GetNextParticleVertexes(RenderedList* list, ParticleVertexes* vertexes) {
  if (!list || !vertexes) return kFail;
  Emitter* e = FindEmitter(list->emitter);
  if (!e || e->generation != list->generation || list->list < 0 || list->list >= static_cast<int>(e->lists.size()))
    return kFail;
  const detail::ListRange& r = e->lists[static_cast<size_t>(list->list)];
  if (list->particle < 0 || list->particle >= r.count) return kFail;
  const detail::Drawn& drawn = e->order[static_cast<size_t>(r.start + list->particle)];
  ++list->particle;
  detail::ParticleCorners(*e, drawn, *vertexes);
  return kOk;
}

}  // namespace magic

namespace magic::detail {
namespace {

// The drawing blocks are kept while they stay within a bound.
template <class T>
void KeepOnlyUpTo(std::vector<T>& block, size_t capacity) {
  if (block.capacity() > capacity) std::vector<T>().swap(block);
  block.clear();
}

}  // namespace

std::unique_ptr<Emitter> NewRecord(const std::shared_ptr<const EmitterDef>& def) {
  std::unique_ptr<Emitter> e;
  if (def->spare.empty()) {
    e = std::make_unique<Emitter>();
  } else {
    e = std::move(def->spare.back());
    def->spare.pop_back();
  }
  e->def = def;
  return e;
}

void DropRecord(std::unique_ptr<Emitter> e) {
  // The record goes before its definition may: the definition holds its spares.
  const std::shared_ptr<const EmitterDef> def = std::move(e->def);
  // About what a spare holds: the blocks of a flash grow to twice their hints.
  const size_t bytes = sizeof(Emitter) + 2 * (def->particles_hint * sizeof(Particle) + def->runs_hint * sizeof(Run));
  if (def->spare.size() >= kMaxSpareRecords || (def->spare.size() + 1) * bytes > kMaxSpareBytes) return;
  // The particles and runs are kept as they are while they have room for what a fresh
  // emitter reserves, and not much more; both or neither, so that a record without them
  // reserves both again at its first particles.
  auto fits = [](size_t capacity, size_t hint) { return capacity >= hint && capacity <= 4 * hint; };
  std::vector<Run> runs;
  std::vector<Particle> particles;
  if (def->particles_hint > 0 && fits(e->particles.capacity(), def->particles_hint) &&
      fits(e->runs.capacity(), def->runs_hint)) {
    runs = std::move(e->runs);
    particles = std::move(e->particles);
    runs.clear();
    particles.clear();
  }
  std::vector<float> angles = std::move(e->angles);
  std::vector<Drawn> order = std::move(e->order);
  std::vector<ListRange> lists = std::move(e->lists);
  std::vector<double> drawn_ages = std::move(e->drawn_ages);
  KeepOnlyUpTo(angles, particles.capacity());
  KeepOnlyUpTo(order, 2 * def->particles_hint);
  KeepOnlyUpTo(lists, kMaxAtlases);
  KeepOnlyUpTo(drawn_ages, 2 * def->runs_hint);
  *e = Emitter();
  e->runs = std::move(runs);
  e->particles = std::move(particles);
  e->angles = std::move(angles);
  e->order = std::move(order);
  e->lists = std::move(lists);
  e->drawn_ages = std::move(drawn_ages);
  def->spare.push_back(std::move(e));
}

}  // namespace magic::detail
