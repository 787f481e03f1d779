// Particle library stand-in: particle files (.ptc, our own XML format), emitters and a
// deterministic simulator that hands out rendered particle lists.
//
// Handles are positive integers; 0 means "none". Every call with an unknown handle fails
// softly (false, 0, null or kFail) and never touches memory it does not own. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>

namespace magic {

using FileHandle = int;
using EmitterHandle = int;

constexpr int kOk = 0;
constexpr int kFail = 1;

// Loop modes: play once, restart at the visible interval after each pass, run forever.
constexpr int kNoLoop = 0;
constexpr int kLoop = 1;
constexpr int kForever = 2;

// Search filters of FindFirst.
constexpr int kFindFolders = 1;
constexpr int kFindEmitters = 2;
constexpr int kFindAll = 3;

// Find record. The enumeration state lives here, not in the library, so nested walks work.
struct FindData {
  const char* name = nullptr;  // entry name, valid until the file is closed
  int reserved = 0;
  int animate = 0;  // 0 folder, 1 emitter
  // enumeration state (library's)
  FileHandle file = 0;
  int folder = -1;
  int next = 0;
  int mode = 0;
};

// Static atlas record: the atlas image's file name and its declared size (0 when unknown).
struct StaticAtlas {
  const char* file = nullptr;
  int width = 0;
  int height = 0;
  int index = 0;
};

// One rendered list: particles of one atlas and one blending. count 0 = no further list.
struct RenderedList {
  int count = 0;
  int atlas = 0;
  uint8_t intense = 0;
  // cursor state (library's)
  EmitterHandle emitter = 0;
  int list = 0;
  int particle = 0;
  unsigned generation = 0;
};

struct Point {
  float x = 0.0f;
  float y = 0.0f;
};

// Four corners of one particle in clockwise screen order (top-left, top-right,
// bottom-right, bottom-left before rotation), then its ARGB colour.
struct ParticleVertexes {
  float x1, y1, u1, v1;
  float x2, y2, u2, v2;
  float x3, y3, u3, v3;
  float x4, y4, u4, v4;
  uint32_t color;
};

// Last failure text of OpenFileInMemory (empty after a success).
const char* GetLastErrorText();

// Files. The bytes are copied; the caller may free its buffer right after the call.
// Returns a handle above 0, or 0 when the data is not a valid particle file.
FileHandle OpenFileInMemory(const void* data, size_t size);
int CloseFile(FileHandle file);
// The name given by the file's root element (null when none).
const char* GetFileName(FileHandle file);
// True when the file names texture images of its own (its static atlases).
bool HasTextures(FileHandle file);
// "" or "/" = root, ".." = parent, other text = a path of child folders, relative unless it
// starts with '/'. Fails (and keeps the current folder) when a folder does not exist.
int SetCurrentFolder(FileHandle file, const char* path);
const char* GetCurrentFolder(FileHandle file);
// Entries of the current folder in document order; null when there are no more.
const char* FindFirst(FileHandle file, FindData* data, int mode);
const char* FindNext(FileHandle file, FindData* data);
int GetStaticAtlasCount(FileHandle file);
int GetStaticAtlas(FileHandle file, int index, StaticAtlas* atlas);

// Emitters. LoadEmitter takes a name in the current folder (or a path with '/').
EmitterHandle LoadEmitter(FileHandle file, const char* name);
EmitterHandle DuplicateEmitter(EmitterHandle emitter);
int UnloadEmitter(EmitterHandle emitter);
bool IsEmitter(EmitterHandle emitter);
// Replaces the emitter's generator seed (each emitter has its own; duplicates get a new one).
int SetSeed(EmitterHandle emitter, uint64_t seed);
uint64_t GetSeed(EmitterHandle emitter);

// Position mode false: only the emitter moves; true: its live particles move with it.
int SetEmitterPositionMode(EmitterHandle emitter, bool move_particles);
int SetEmitterPosition(EmitterHandle emitter, const Point* pos);
int GetEmitterPosition(EmitterHandle emitter, Point* pos);
// Degrees, counter-clockwise on screen (0 = +x, 90 = up).
int SetEmitterDirection(EmitterHandle emitter, const float* degrees);
int GetEmitterDirection(EmitterHandle emitter, float* degrees);

int SetLoopMode(EmitterHandle emitter, int mode);
int GetLoopMode(EmitterHandle emitter);
int SetInterpolationMode(EmitterHandle emitter, bool on);
bool IsInterpolationMode(EmitterHandle emitter);
// The emitter's own update step in milliseconds (used when interpolation is off).
double GetUpdateTime(EmitterHandle emitter);

// Rewinds the emitter and simulates up to the start of its visible interval. speed scales
// the length of the pre-simulation steps (<= 0 counts as 1).
int EmitterToInterval1(EmitterHandle emitter, float speed, FileHandle file);
// The emitter has been started and has not ended or been stopped.
bool InInterval(EmitterHandle emitter);
// Advances the emitter by milliseconds; false when it has ended (or is not started).
bool Update(EmitterHandle emitter, double ms);
// Advances the emitter by a frame: by frame_ms when it interpolates, else by its own update
// time; as Update otherwise.
bool UpdateFrame(EmitterHandle emitter, double frame_ms);
// Hints, no more: the emitter is about to be updated, so its record (and, once that is at
// hand, the start of its particles) is fetched into the cache.
void Prefetch(EmitterHandle emitter);
void PrefetchParticles(EmitterHandle emitter);

// The record behind a handle, for the one owner of an emitter that updates it every frame:
// the calls on it skip the handle's look-up. Null for an unknown handle. It is valid until
// the handle is unloaded, and only so long: the owner drops it when it unloads.
struct EmitterRecord;
EmitterRecord* FindRecord(EmitterHandle emitter);
// As the calls of the handle; a null record fails softly.
bool UpdateFrame(EmitterRecord* record, double frame_ms);
void Prefetch(const EmitterRecord* record);
void PrefetchParticles(const EmitterRecord* record);
// Removes every particle; the emitter is no longer in its interval.
int Stop(EmitterHandle emitter);
// An interrupted emitter emits nothing new and ends when its last particle dies.
int SetInterrupt(EmitterHandle emitter, bool on);
bool IsInterrupt(EmitterHandle emitter);
int GetParticleCount(EmitterHandle emitter);
// Emitter time in milliseconds since the last rewind.
double GetPosition(EmitterHandle emitter);

// Rendered lists of the emitter's current particles (built at CreateFirst; the next
// Update or Stop invalidates them).
int CreateFirstRenderedParticlesList(EmitterHandle emitter, RenderedList* list);
int CreateNextRenderedParticlesList(RenderedList* list);
// The next particle of the list; kFail when the list is used up or out of date.
int GetNextParticleVertexes(RenderedList* list, ParticleVertexes* vertexes);

}  // namespace magic
