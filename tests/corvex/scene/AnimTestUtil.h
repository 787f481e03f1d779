#pragma once
// A renderer over the recording device and a temporary data root, for the tests that load
// animations, mesh libraries and their textures.
#include <string>

#include "animwriter/AnimWriter.h"
#include "corvex/render/RenderDX9.h"
#include "corvex/resource/ResourceManager.h"
#include "corvex/scene/AnimData.h"
#include "corvex/scene/MeshLibrary.h"
#include "ddswriter/DdsWriter.h"
#include "platform/headless/RecordingDevice.h"
#include "support/DataRoot.h"

namespace scenetest {

struct RenderRig {
  d3d9::RecordingDirect3D* d3d = new d3d9::RecordingDirect3D();
  render::RenderDX9* render = nullptr;
  RenderRig() {
    d3d->Install();
    render = new render::RenderDX9();
    render::RenderInitParam p;
    p.width = 64;
    p.height = 32;
    p.windowed = 1;
    render->InitRender(nullptr, p);
  }
  ~RenderRig() {
    delete render;
    d3d9::RecordingDirect3D::Uninstall();
    d3d->Release();
  }
  RenderRig(const RenderRig&) = delete;
  RenderRig& operator=(const RenderRig&) = delete;
};

// A 2x2 texture file.
inline std::string SmallDds() {
  ddswriter::Options o;
  o.width = 2;
  o.height = 2;
  return ddswriter::Write(o, ddswriter::Pixels(std::vector<uint32_t>(4, 0xFF336699u)));
}

// A library of one triangle mesh per name, each with the given texture.
inline animwriter::Library TriangleLibrary(std::initializer_list<std::pair<const char*, const char*>> meshes) {
  animwriter::Library l;
  l.vertices = {{0, 0, 0, 0, 0.25f}, {10, 0, 0, 1, 0}, {0, 5, 2, 0, 1}};
  l.indices = {0, 1, 2};
  for (const auto& [name, texture] : meshes) {
    animwriter::Mesh m;
    m.name = name;
    m.texture = texture;
    m.vertexCount = 3;
    m.indexCount = 3;
    l.meshes.push_back(m);
  }
  return l;
}

// Loads the animation resource of that path with the renderer.
inline CXResultEnum LoadAnim(const std::u16string& path, render::Render* render, resource::ResourceHandle& out) {
  out = resource::ResourceManager::Instance()->Get<animation::AnimData>(path);
  if (!out) return CX_FAIL;
  out.Get<animation::AnimData>()->SetRender(render);
  return out->Load();
}

template <class T>
size_t RegistrySize() {
  return resource::ResourceManager::Instance()->GetMap<T>().size();
}

}  // namespace scenetest
