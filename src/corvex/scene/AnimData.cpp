/*
 * Loads an animation file and plays its objects onto layers. DoLoad runs Read, which turns the
 * stream into AnimObjects with their envelopes, and then ResolveMeshes, which uses the names just
 * read to find each object's mesh in a shared library resource. AnimData owns the objects and
 * holds the library handles until Free. LayerAnim::Update then evaluates one object's envelopes at
 * a given time and writes the results to its layer.
 */
#include "corvex/scene/AnimData.h"

#include <algorithm>

#include "corvex/files/FileManager.h"
#include "corvex/foundation/Log.h"
#include "corvex/foundation/StringUtils.h"
#include "corvex/scene/BinaryReader.h"
#include "corvex/scene/Layer.h"
#include "corvex/scene/MeshLibrary.h"

namespace animation {

namespace {

// Value, time and shape take 12 bytes and the six parameters 24.
constexpr uint32_t kKeyBytes = 36;
constexpr uint32_t kEnvelopeHeaderBytes = 12;
// Three empty strings, the parent and three flags, and ten empty envelopes.
constexpr uint32_t kObjectMinBytes = 3 * 4 + 16 + CHANNEL_COUNT * kEnvelopeHeaderBytes;

bool ReadEnvelope(scenefile::BinaryReader& in, lightwave::Envelope& env) {
  uint32_t count = 0;
  if (!in.U32(count) || !in.I32(env.preBehaviour) || !in.I32(env.postBehaviour)) return false;
  // Checked before the resize, so a damaged count cannot ask for a huge array: 1000 keys need
  // 36000 bytes.
  if (!in.Fits(count, kKeyBytes)) {
    CX_LOG(u"Animation: %u keys do not fit in the file\n") << count;
    return false;
  }
  env.keys.resize(count);
  for (lightwave::EnvelopeKey& key : env.keys) {
    // The last parameter, p = 5, starts at byte 12 + 20 = 32 and ends the 36-byte key.
    uint8_t b[kKeyBytes];
    if (!in.Bytes(b, kKeyBytes)) return false;
    key.value = scenefile::BinaryReader::DecodeF32(b);
    key.time = scenefile::BinaryReader::DecodeF32(b + 4);
    key.shape = static_cast<int32_t>(scenefile::BinaryReader::DecodeU32(b + 8));
    for (int p = 0; p < 6; ++p) key.params[p] = scenefile::BinaryReader::DecodeF32(b + 12 + 4 * p);
  }
  return true;
}

bool ReadObject(scenefile::BinaryReader& in, AnimObject& o) {
  if (!in.String(o.name) || !in.String(o.meshLibrary) || !in.String(o.meshName)) return false;
  int32_t parent = 0, first = 0, second = 0, colour = 0;
  if (!in.I32(parent) || !in.I32(first) || !in.I32(second) || !in.I32(colour)) return false;
  o.hasParent = parent != 0;
  // The file counts parents from 1, with 0 for none: 3 becomes index 2, and 0 becomes -1 with
  // hasParent false.
  o.parentIndex = static_cast<int32_t>(static_cast<uint32_t>(parent) - 1u);  // wraps, never overflows
  o.firstFlag = first == 1;
  o.secondFlag = second == 1;
  o.hasColour = colour == 1;
  // The four colour envelopes are in the file only when the flag is exactly 1, and they precede
  // the motion envelopes; reading in another order would misplace everything after them.
  if (o.hasColour) {
    o.colour = std::make_unique<std::array<lightwave::Envelope, 4>>();
    for (lightwave::Envelope& e : *o.colour)
      if (!ReadEnvelope(in, e)) return false;
  }
  for (lightwave::Envelope& e : o.motion)
    if (!ReadEnvelope(in, e)) return false;
  return true;
}

// The library reference is a bare file name: it must not step out of the animation's folder.
bool IsBareName(const std::string& name) {
  // "tree" passes; "..", "a/tree" and "c:tree" do not.
  return !name.empty() && name != "." && name != ".." && name.find_first_of("/\\:") == std::string::npos;
}

}  // namespace

// The manager calls UnLoad only for a loaded resource, so whatever a failed load left behind is
// freed here.
AnimData::~AnimData() { Free(); }

void AnimData::Free() {
  // Objects go before the library handles because their mesh pointers came from those libraries.
  // Null slots from an interrupted Read are harmless to delete.
  for (AnimObject* o : mObjects) delete o;
  mObjects.clear();
  mLibraries.clear();
}

CXResultEnum AnimData::DoUnLoad() {
  Free();
  return CX_OK;
}

CXResultEnum AnimData::Read(base::Stream* stream) {
  Free();
  scenefile::BinaryReader in(stream);
  uint32_t count = 0;
  if (!in.String(mHeader) || !in.F32(mStartTime) || !in.F32(mEndTime) || !in.U32(count)) {
    CX_LOG(u"Animation %s: the file ends inside its header\n") << mName;
    return CX_FAIL;
  }
  if (!in.Fits(count, kObjectMinBytes)) {
    CX_LOG(u"Animation %s: %u objects do not fit in the file\n") << mName << count;
    return CX_FAIL;
  }
  // Slots start as null so that Free can run over the whole vector even if reading stops halfway.
  mObjects.assign(count, nullptr);
  for (AnimObject*& slot : mObjects) {
    auto* o = new AnimObject();
    o->owner = this;
    if (!ReadObject(in, *o)) {
      // The object is not in its slot yet, so Free would not find it.
      delete o;
      CX_LOG(u"Animation %s: the file ends inside an object\n") << mName;
      return CX_FAIL;
    }
    slot = o;
  }
  return CX_OK;
}

CXResultEnum AnimData::ResolveMeshes() {
  const std::u16string folder = base::GetFolderWithoutDrive(mName);
  for (AnimObject* o : mObjects) {
    // These names mark objects without a library mesh; they are skipped and do not fail the load.
    if (o->meshLibrary == "null" || o->meshLibrary == "screen_res" || o->meshName == "null") continue;
    if (!IsBareName(o->meshLibrary)) {
      CX_LOG(u"Animation %s: mesh library \"%s\" is not a file name\n") << mName << o->meshLibrary;
      return CX_FAIL;
    }
    // The first mention of a library adds an empty handle, and later objects with the same name
    // reuse it. The map keeps the library alive while the objects point to its meshes.
    resource::ResourceHandle& entry = mLibraries[o->meshLibrary];
    if (!entry) {
      entry = resource::ResourceManager::Instance()->Get<lightwave::MeshLibrary>(
          folder + base::ToWideString(o->meshLibrary, base::CODEPAGE_BYTES) + u".lib");
      if (!entry) return CX_FAIL;
    }
    auto* library = entry.Get<lightwave::MeshLibrary>();
    // Another animation may have loaded the shared library already. Otherwise the renderer has to
    // be set before Load.
    if (!library->IsLoaded()) {
      library->SetRender(mRender);
      if (CXResultEnum r = library->Load(); r != CX_OK) return r;
    }
    o->mesh = library->FindMesh(o->meshName);
    if (o->mesh == nullptr) {
      CX_LOG(u"Animation %s: mesh library \"%s\" has no mesh \"%s\"\n") << mName << o->meshLibrary << o->meshName;
      return CX_FAIL;
    }
  }
  return CX_OK;
}

CXResultEnum AnimData::DoLoad() {
  Free();
  std::unique_ptr<file::FileInfo> info(file::FileManager::Instance()->GetFileInfo(mName));
  if (!info) {
    CX_LOG(u"Animation %s: file not found\n") << mName;
    return CX_FAIL;
  }
  std::unique_ptr<base::Stream> stream(info->OpenStream());
  if (!stream) {
    CX_LOG(u"Animation %s: file could not be opened\n") << mName;
    return CX_FAIL;
  }
  if (CXResultEnum r = Read(stream.get()); r != CX_OK) return r;
  return ResolveMeshes();
}

CXResultEnum LayerAnim::Update(float t) {
  // An unbound animation counts as success, so the caller need not treat it as an error.
  if (mLayer == nullptr || mObject == nullptr) return CX_OK;
  const auto& m = mObject->motion;
  auto e = [t](const lightwave::Envelope& env) { return lightwave::EvaluateEnvelope(env, t); };
  // Each component on its own; an unchanged value leaves the transform alone.
  mLayer->SetPositionX(e(m[CHANNEL_X]));
  mLayer->SetPositionY(e(m[CHANNEL_Y]));
  mLayer->SetPositionZ(e(m[CHANNEL_Z]));
  // The rotation channels map P to X, H to Y and B to Z.
  mLayer->SetRotationX(e(m[CHANNEL_P]));
  mLayer->SetRotationY(e(m[CHANNEL_H]));
  mLayer->SetRotationZ(e(m[CHANNEL_B]));
  mLayer->SetScaleX(e(m[CHANNEL_SX]));
  mLayer->SetScaleY(e(m[CHANNEL_SY]));
  mLayer->SetScaleZ(e(m[CHANNEL_SZ]));
  // Dissolve is the reverse of alpha: 0.25 gives 0.75, and anything from 1 up gives 0.
  mLayer->SetAlpha(1.0f - std::clamp(e(m[CHANNEL_DISSOLVE]), 0.0f, 1.0f));
  if (mObject->hasColour && mObject->colour) {
    const auto& c = *mObject->colour;
    // Starts from the layer's current colour so that the part not animated here is kept; the
    // fourth colour envelope is not applied.
    math::Point4 colour = mLayer->GetColor();
    colour.x = std::clamp(e(c[0]), 0.0f, 1.0f);
    colour.y = std::clamp(e(c[1]), 0.0f, 1.0f);
    colour.z = std::clamp(e(c[2]), 0.0f, 1.0f);
    mLayer->SetColor(colour);
  }
  return CX_OK;
}

}  // namespace animation
