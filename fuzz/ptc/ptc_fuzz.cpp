// Particle-file reader under arbitrary bytes: open, walk every folder, load, run and list
// every emitter, then close.
#include <cstddef>
#include <cstdint>

#include "platform/magic/Magic.h"

namespace {
// Enters a folder, handles its entries and recurses into subfolders. The file has one current
// folder shared by all levels, so each call that got in must step back out. Past depth 40, or if
// the folder cannot be entered, it returns with nothing to undo.
void Walk(magic::FileHandle file, const char* folder, int depth) {
  if (depth > 40 || magic::SetCurrentFolder(file, folder) != magic::kOk) return;
  magic::FindData data;
  for (const char* name = magic::FindFirst(file, &data, magic::kFindAll); name; name = magic::FindNext(file, &data)) {
    if (!data.animate) {
      Walk(file, name, depth + 1);
      continue;
    }
    magic::EmitterHandle e = magic::LoadEmitter(file, name);
    if (e <= 0) continue;
    magic::EmitterHandle d = magic::DuplicateEmitter(e);
    magic::EmitterToInterval1(d, 1.0f, file);
    // Each step lists the particles afresh, draining one list after another until one comes back
    // with count 0.
    for (int i = 0; i < 4; ++i) {
      magic::Update(d, 40.0);
      magic::RenderedList list;
      magic::CreateFirstRenderedParticlesList(d, &list);
      while (list.count > 0) {
        magic::ParticleVertexes v;
        // The call itself advances the list, so the body is empty.
        while (magic::GetNextParticleVertexes(&list, &v) == magic::kOk) {
        }
        magic::CreateNextRenderedParticlesList(&list);
      }
    }
    magic::SetInterrupt(d, true);
    magic::Update(d, 1.0e6);
    magic::UnloadEmitter(d);
    magic::UnloadEmitter(e);
  }
  // Puts the caller's folder back before its own search goes on.
  magic::SetCurrentFolder(file, "..");
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  magic::FileHandle file = magic::OpenFileInMemory(data, size);
  if (file <= 0) return 0;
  for (int i = 0; i < magic::GetStaticAtlasCount(file); ++i) {
    magic::StaticAtlas atlas;
    magic::GetStaticAtlas(file, i, &atlas);
  }
  Walk(file, "", 0);
  magic::CloseFile(file);
  return 0;
}
