/*
 * Loads a binary mesh file into shared index and vertex tables, checks each mesh's ranges against
 * them, and attaches the textures. DoLoad runs Read, then LoadTextures, and frees everything if
 * either fails. Read must take the tables before the meshes, since each Mesh keeps raw pointers
 * into them and the tables may not be resized afterwards. Read also enters each texture name in
 * mTextures with a null image, which LoadTextures fills and then copies to the meshes.
 */
#include "corvex/scene/MeshLibrary.h"

#include <memory>

#include "corvex/files/FileManager.h"
#include "corvex/foundation/Log.h"
#include "corvex/foundation/StringUtils.h"
#include "corvex/render/Render.h"
#include "corvex/render/Texture.h"
#include "corvex/scene/BinaryReader.h"

namespace lightwave {

namespace {

// Five 32-bit floats in the file: x, y, z and two texture coordinates.
constexpr uint32_t kVertexBytes = 20;
constexpr uint32_t kMeshMinBytes = 4 + 4 + 16;  // two empty strings and four counts

// A texture name stays inside the library's "images/" folder: no absolute paths, drives or
// parent steps.
bool IsSafeRelativePath(const std::u16string& path) {
  if (path.empty() || path[0] == u'/') return false;
  if (path.find(u':') != std::u16string::npos) return false;
  // Compares whole parts between slashes, so "a/../b" is refused while "a..b" passes. Backslashes
  // must already be forward slashes, as LoadTextures arranges.
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find(u'/', start);
    if (end == std::u16string::npos) end = path.size();
    if (path.compare(start, end - start, u"..") == 0) return false;
    start = end + 1;
  }
  return true;
}

}  // namespace

MeshLibrary::~MeshLibrary() { Free(); }

// Meshes go first because they point into the tables and at the images. Swapping with an empty
// vector gives the memory back, which clear alone need not do. Names whose image was not loaded
// hold null and are skipped.
void MeshLibrary::Free() {
  mMeshes.clear();
  std::vector<uint32_t>().swap(mIndices);
  std::vector<render::SVertex2D>().swap(mVertices);
  for (auto& [name, image] : mTextures) {
    if (image == nullptr) continue;
    image->Release();
    delete image;
  }
  mTextures.clear();
}

CXResultEnum MeshLibrary::DoUnLoad() {
  Free();
  return CX_OK;
}

// The pointer leads into mMeshes and is good until the library is freed or read again.
const Mesh* MeshLibrary::FindMesh(const std::string& name) const {
  for (const Mesh& m : mMeshes)
    if (m.name == name) return &m;
  return nullptr;
}

// Needs both tables filled, because the ranges are checked against their sizes.
CXResultEnum MeshLibrary::ReadMesh(base::Stream* stream, Mesh& mesh) {
  scenefile::BinaryReader in(stream);
  std::string texture;
  if (!in.String(mesh.name) || !in.String(texture)) return CX_FAIL;
  mesh.textureName = base::ToWideString(texture, base::CODEPAGE_BYTES);
  int32_t firstVertex = 0, vertexCount = 0, firstIndex = 0, indexCount = 0;
  if (!in.I32(firstVertex) || !in.I32(vertexCount) || !in.I32(firstIndex) || !in.I32(indexCount)) return CX_FAIL;
  // The sums are made in 64 bits: a first vertex of 2147483647 plus a count of 1 would overflow 32
  // bits and could slip past the check.
  if (firstVertex < 0 || vertexCount < 0 || firstIndex < 0 || indexCount < 0 ||
      int64_t{firstVertex} + vertexCount > static_cast<int64_t>(mVertices.size()) ||
      int64_t{firstIndex} + indexCount > static_cast<int64_t>(mIndices.size())) {
    CX_LOG(u"Mesh library %s: mesh \"%s\" lies outside the tables\n") << mName << mesh.name;
    return CX_FAIL;
  }
  mesh.bounds.Reset();
  // Indices count from the start of the whole vertex table, not from firstVertex. A mesh without
  // indices keeps its bounds in the reset state.
  for (int32_t i = 0; i < indexCount; ++i) {
    const uint32_t index = mIndices[static_cast<size_t>(firstIndex + i)];
    if (index >= mVertices.size()) {
      CX_LOG(u"Mesh library %s: mesh \"%s\" names vertex %u of %u\n")
          << mName << mesh.name << index << static_cast<unsigned>(mVertices.size());
      return CX_FAIL;
    }
    const render::SVertex2D& v = mVertices[index];
    mesh.bounds.AddPoint(math::Point3(v.x, v.y, v.z));
  }
  mesh.indexCount = static_cast<uint32_t>(indexCount);
  mesh.indices = mIndices.data() + firstIndex;
  mesh.vertexCount = static_cast<uint32_t>(vertexCount);
  mesh.vertices = mVertices.data() + firstVertex;
  return CX_OK;
}

CXResultEnum MeshLibrary::Read(base::Stream* stream) {
  scenefile::BinaryReader in(stream);
  uint32_t count = 0;
  if (!in.U32(count)) return CX_FAIL;
  // Checked before the resize, so a damaged count fails here instead of asking for a huge
  // allocation.
  if (!in.Fits(count, 4)) {
    CX_LOG(u"Mesh library %s: %u indices do not fit in the file\n") << mName << count;
    return CX_FAIL;
  }
  mIndices.resize(count);
  if (count > 0) {
    auto* bytes = reinterpret_cast<uint8_t*>(mIndices.data());
    if (!in.Bytes(bytes, count * 4)) return CX_FAIL;
    // Decodes in place, which works because each step reads just the four bytes it then
    // overwrites.
    for (uint32_t i = 0; i < count; ++i) mIndices[i] = scenefile::BinaryReader::DecodeU32(bytes + 4 * size_t{i});
  }

  if (!in.U32(count)) return CX_FAIL;
  if (!in.Fits(count, kVertexBytes)) {
    CX_LOG(u"Mesh library %s: %u vertices do not fit in the file\n") << mName << count;
    return CX_FAIL;
  }
  mVertices.resize(count);
  for (render::SVertex2D& v : mVertices) {
    uint8_t b[kVertexBytes];
    if (!in.Bytes(b, kVertexBytes)) return CX_FAIL;
    v.x = scenefile::BinaryReader::DecodeF32(b);
    v.y = scenefile::BinaryReader::DecodeF32(b + 4);
    v.z = scenefile::BinaryReader::DecodeF32(b + 8);
    // The file stores neither w nor colours, so each vertex gets the same fixed values.
    v.w = 1.0f;
    v.diffuse = 0xFFFFFFFFu;
    v.specular = 0xFFFFFFFFu;
    v.u = scenefile::BinaryReader::DecodeF32(b + 12);
    v.v = 1.0f - scenefile::BinaryReader::DecodeF32(b + 16);  // the texture's rows run the other way
  }

  if (!in.U32(count)) return CX_FAIL;
  if (!in.Fits(count, kMeshMinBytes)) {
    CX_LOG(u"Mesh library %s: %u meshes do not fit in the file\n") << mName << count;
    return CX_FAIL;
  }
  mMeshes.resize(count);
  for (Mesh& mesh : mMeshes) {
    if (CXResultEnum r = ReadMesh(stream, mesh); r != CX_OK) return r;
    // emplace leaves an existing entry alone, so meshes naming the same texture share one image.
    mTextures.emplace(mesh.textureName, nullptr);
  }

  // The version stands at the end of the file, so it is checked after the tables and meshes have
  // been read.
  int32_t version = 0;
  if (!in.I32(version) || (version != 2012 && version != 2011)) {
    CX_LOG(u"Mesh library %s: missing or unknown version\n") << mName;
    return CX_FAIL;
  }
  return CX_OK;
}

// The renderer must be set before loading, even for a library without meshes. Images already
// present are kept, so a repeated call loads just the missing ones.
CXResultEnum MeshLibrary::LoadTextures() {
  if (mRender == nullptr) {
    CX_LOG(u"Mesh library %s: no renderer to load its textures with\n") << mName;
    return CX_FAIL;
  }
  const std::u16string folder = base::GetFolderWithoutDrive(mName) + u"images/";
  for (auto& [name, image] : mTextures) {
    if (image != nullptr) continue;
    const std::u16string relative = base::ToForwardSlashes(name);
    if (!IsSafeRelativePath(relative)) {
      CX_LOG(u"Mesh library %s: texture \"%s\" leaves the images folder\n") << mName << name;
      return CX_FAIL;
    }
    if (CXResultEnum r = mRender->LoadImage(folder + relative, nullptr, &image, nullptr); r != CX_OK) {
      CX_LOG(u"Mesh library %s: texture \"%s\" could not be loaded\n") << mName << name;
      return r;
    }
  }
  // Runs once all images are in place. The names were entered by Read, so the lookup finds them.
  for (Mesh& mesh : mMeshes) {
    mesh.texture = mTextures[mesh.textureName];
    if (mesh.texture == nullptr) return CX_FAIL;
  }
  return CX_OK;
}

CXResultEnum MeshLibrary::DoLoad() {
  // A reload starts from empty tables, so images from an earlier load are released and not mixed
  // with the new ones.
  Free();
  std::unique_ptr<file::FileInfo> info(file::FileManager::Instance()->GetFileInfo(mName));
  if (!info) {
    CX_LOG(u"Mesh library %s: file not found\n") << mName;
    return CX_FAIL;
  }
  // Declared after info, so the stream is destroyed before the file record it came from.
  std::unique_ptr<base::Stream> stream(info->OpenStream());
  if (!stream) {
    CX_LOG(u"Mesh library %s: file could not be opened\n") << mName;
    return CX_FAIL;
  }
  CXResultEnum r = Read(stream.get());
  if (r != CX_OK) CX_LOG(u"Mesh library %s: the file is cut short or damaged\n") << mName;
  if (r == CX_OK) r = LoadTextures();
  // A failed load keeps nothing: tables and any images already loaded go.
  if (r != CX_OK) Free();
  return r;
}

}  // namespace lightwave
