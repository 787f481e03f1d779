/*
 * Turns a frame's state changes, clears and draws into opcodes with operands, then decodes them
 * again for the back end. SetState and SetTargetState fill mRequested, and FlushRenderState writes
 * out where it differs from mApplied, which mirrors what has been recorded. One draw is held back
 * in the mPending fields so that the next can extend it; it belongs to the applied state, so it
 * must be written before new state, a clear or the end of the scene. ExecuteCommands closes the
 * list and Replay runs it, and a failure there makes the next flush record everything afresh. The
 * Unregister functions take dying objects out of both states.
 */
#include "corvex/render/Render.h"

#include <algorithm>

#include "corvex/files/ImageContainer.h"
#include "corvex/render/Buffer.h"
#include "corvex/render/Shader.h"
#include "corvex/render/Texture.h"
#include "corvex/resource/ResourceHandle.h"
#include "corvex/resource/TextureResource.h"

namespace render {
namespace {

// c of the merge rule: elements per primitive of the list types, 0 for strips and fans.
uint32_t ElementsPerPrimitive(int32_t type) {
  switch (type) {
    case PT_TRIANGLELIST:
      return 3;
    case PT_LINELIST:
      return 2;
    case PT_POINTLIST:
      return 1;
    // Joining two strips or fans would add primitives between them, so 0 tells the draw functions
    // not to merge.
    default:
      return 0;
  }
}

template <typename T>
void Remove(std::vector<T*>& list, T* item) {
  // Erases the first match and keeps the order of the rest; an item that is not listed is ignored.
  auto it = std::find(list.begin(), list.end(), item);
  if (it != list.end()) list.erase(it);
}

// How texture resources, which sit below the renderer, make and free device textures.
CXResultEnum CreateDeviceTexture(Render* render, ImageData* data, Texture** out) {
  if (render == nullptr || out == nullptr) return CX_FAIL;
  Texture* texture = nullptr;
  CXResultEnum r = render->CreateTexture(&texture);
  if (r != CX_OK) return r;
  if (texture == nullptr) return CX_FAIL;
  *out = texture;
  // The texture has already been handed out at this point, so when loading fails the caller still
  // receives the texture along with the error.
  return texture->Load(data);
}

void DestroyDeviceTexture(Texture* texture) { delete texture; }

}  // namespace

// The hooks are set through a static function, so they are shared by the texture resources and not
// tied to this renderer; the renderer to use arrives as an argument of the create hook.
Render::Render() : mProjection(true) {
  resource::DeviceTextureHooks hooks;
  hooks.create = &CreateDeviceTexture;
  hooks.destroy = &DestroyDeviceTexture;
  resource::ResourceTexture::SetDeviceTextureHooks(hooks);
}

// The derived back end is already destroyed when this runs, so its virtual functions can no longer
// be reached; that is why the back end has to release the objects itself first. This second call
// then finds the caches and shaders empty.
Render::~Render() { ReleaseDeviceObjects(); }

// Runs once the device exists, because the shader and cache creation below calls into the back
// end. The first failure returns at once and leaves what was made so far in the members, where
// ReleaseDeviceObjects frees it.
CXResultEnum Render::InitRender(app::Window*, const RenderInitParam& param) {
  ShaderImpl* impl = nullptr;
  CXResultEnum r = CreateGeomShader(&impl);
  if (r != CX_OK) return r;
  mGeomShader = std::make_unique<Shader>(impl, this);
  mGeomShader->InitVariables();
  impl = nullptr;
  r = CreateTexturedMultShader(&impl);
  if (r != CX_OK) return r;
  mTexturedMultShader = std::make_unique<ShaderTextured>(impl, this);
  mTexturedMultShader->InitVariables();
  impl = nullptr;
  r = CreateTexturedTintShader(&impl);
  if (r != CX_OK) return r;
  mTexturedTintShader = std::make_unique<ShaderTextured>(impl, this);
  mTexturedTintShader->InitVariables();

  const auto& formats = GetVertexFormats();
  const auto& creators = GetCacheCreators();
  for (size_t id = 0; id < formats.size(); ++id) {
    const VertexFormat& f = formats[id];
    // A format with both sizes 0 has no cache, but a null still takes its place: GetVertexCache
    // uses the format id as the index, so skipping the entry would shift the ids after it.
    if (f.cacheSize == 0 && f.chunkSize == 0) {
      mVertexCaches.push_back(nullptr);
      continue;
    }
    // The creators run parallel to the formats by id. A format that asks for a cache but has no
    // creator ends in the same failure as a creator that returns null.
    BufferDoubleCacheBase* cache = creators[id] ? creators[id]->CreateCache(this, f.cacheSize, f.chunkSize) : nullptr;
    if (cache == nullptr) return CX_FAIL;
    mVertexCaches.push_back(cache);
  }
  mIndexCache = std::make_unique<BufferDoubleCache<IndexBuffer<unsigned short>>>(this);
  r = mIndexCache->Init(10240, 1024);
  if (r != CX_OK) return r;

  if (param.orthographic)
    BuildProjection(static_cast<float>(param.width), static_cast<float>(param.height), 0, mProjection);
  else mProjection = param.projection;
  mScreenScaleX = param.screenScaleX;
  mScreenScaleY = param.screenScaleY;
  mScreenOffsetX = param.screenOffsetX;
  mScreenOffsetY = param.screenOffsetY;
  // Must follow the four assignments above, since it copies the screen scale and offset into both
  // states.
  ResetState();
  return CX_OK;
}

// Maps design coordinates with y pointing down to clip space from -1 to 1. For 800 x 600, m[0] is
// 0.0025 and m[5] is -1/300, so x = 800 gives 2 - 1 = 1, y = 0 gives 1 and y = 600 gives -2 + 1 =
// -1. Width and height must not be 0, as both are divisors.
CXResultEnum Render::BuildProjection(float width, float height, uint8_t, math::Matrix4& out) {
  out.SetIdentity();
  out.m[0] = 2.0f / width;
  out.m[5] = -2.0f / height;
  out.m[10] = 1.0f;
  out.m[12] = -1.0f;
  out.m[13] = 1.0f;
  out.m[14] = 0.0f;
  return CX_OK;
}

void Render::GetTargetSize(Texture* target, uint32_t& width, uint32_t& height) const {
  width = target ? target->GetWidth() : 0;
  height = target ? target->GetHeight() : 0;
}

// Scales and shifts the rectangle, cuts off what lies left of or above 0, drops the fractions,
// then cuts at the target's size. With scale 2 and offset 10, x = -10 and width 20 become -10 and
// 40; the clip turns that into 0 and 30, and a target 25 wide leaves 25.
CXResultEnum Render::ToScreenRect(float x, float y, float width, float height, uint32_t& outX, uint32_t& outY,
                                  uint32_t& outWidth, uint32_t& outHeight) {
  const GraphicsState& s = mRequested;
  float l = x * s.scaleX + s.offsetX;
  float t = y * s.scaleY + s.offsetY;
  float w = width * s.scaleX;
  float h = height * s.scaleY;
  // Clamped to the target: negative or oversized values never reach the conversion.
  auto clip = [](float& start, float& extent) {
    // Written as a negated comparison so that NaN, which fails every ordering test, also becomes
    // 0.
    if (!(extent > 0.0f)) extent = 0.0f;
    if (!(start > 0.0f)) {
      // The part before 0 comes off the extent, so the far edge stays where it was.
      if (start < 0.0f) extent = std::max(0.0f, extent + start);
      start = 0.0f;
    }
    // 4294967040 is the largest float below 2^32; converting a float of 2^32 or more to uint32_t
    // would be undefined.
    start = std::min(start, 4294967040.0f);
    extent = std::min(extent, 4294967040.0f);
  };
  clip(l, w);
  clip(t, h);
  uint32_t ux = static_cast<uint32_t>(l), uy = static_cast<uint32_t>(t);
  uint32_t uw = static_cast<uint32_t>(w), uh = static_cast<uint32_t>(h);
  uint32_t tw = 0, th = 0;
  GetTargetSize(s.target, tw, th);
  if (tw) {
    // The start is limited first, so tw - ux cannot wrap below 0. A rectangle wholly outside the
    // target ends up with width 0.
    ux = std::min(ux, tw);
    uw = std::min(uw, tw - ux);
  }
  if (th) {
    uy = std::min(uy, th);
    uh = std::min(uh, th - uy);
  }
  outX = ux;
  outY = uy;
  outWidth = uw;
  outHeight = uh;
  return CX_OK;
}

// Both states become equal, so comparing them yields no differences; the dirty flag and the
// unknown target still make the next flush record the target.
void Render::ResetState() {
  GraphicsState d;
  d.scaleX = mScreenScaleX;
  d.scaleY = mScreenScaleY;
  d.offsetX = mScreenOffsetX;
  d.offsetY = mScreenOffsetY;
  mApplied = d;
  mRequested = d;
  mStateDirty = 1;
  mTargetKnown = 0;
}

// Keeps mRequested, since that is still what the callers want, and drops the held draw, which
// belonged to the lost commands. mApplied is left as it is: mForceAll makes the next flush write
// regardless of the comparison.
void Render::ForgetAppliedState() {
  mLastState = nullptr;
  mStateDirty = 1;
  mForceAll = 1;
  mTargetKnown = 0;
  mPendingIndexed = 0;
  mPendingType = PT_NONE;
  mPendingStart = mPendingCount = mPendingMinIndex = mPendingVertexCount = 0;
  // Shader values are tracked apart from the render state, so mForceAll does not cover them and
  // the shader has to be told separately.
  if (mRequested.shader) mRequested.shader->MarkAllChanged();
}

void Render::EndOpenCaches() {
  for (BufferDoubleCacheBase* c : mVertexCaches)
    if (c && c->IsBegun()) c->End();
  if (mIndexCache && mIndexCache->IsBegun()) mIndexCache->End();
}

// Has to come before BeginScene: on false the recorded commands are gone and nothing of this frame
// should be recorded.
bool Render::PrepareFrame() {
  EndOpenCaches();
  if (CheckDevice()) return true;
  // What was recorded is dropped, so nothing of it reached the device.
  mCommands.Rewind();
  mInScene = 0;
  ForgetAppliedState();
  return false;
}

// Begins the vertex and index caches for the frame. A cache that fails does not stop the others
// from being begun; the first error is the one returned.
CXResultEnum Render::BeginScene() {
  EndOpenCaches();
  mInScene = 1;
  if (!mCommands.WriteValue<uint32_t>(CMD_BEGIN_SCENE)) return CX_FAIL;
  CXResultEnum result = CX_OK;
  for (BufferDoubleCacheBase* c : mVertexCaches) {
    if (c == nullptr) continue;
    CXResultEnum r = c->Begin();
    if (r != CX_OK && result == CX_OK) result = r;
  }
  if (mIndexCache) {
    CXResultEnum r = mIndexCache->Begin();
    if (r != CX_OK && result == CX_OK) result = r;
  }
  return result;
}

// Ends the caches even when one of them fails, then closes the recording. An error while writing
// commands takes precedence over a cache error.
CXResultEnum Render::EndScene() {
  mInScene = 0;
  CXResultEnum result = CX_OK;
  for (BufferDoubleCacheBase* c : mVertexCaches) {
    if (c == nullptr) continue;
    CXResultEnum r = c->End();
    if (r != CX_OK && result == CX_OK) result = r;
  }
  if (mIndexCache) {
    CXResultEnum r = mIndexCache->End();
    if (r != CX_OK && result == CX_OK) result = r;
  }
  // The last draw is still held back here; written after CMD_END_SCENE it would replay outside the
  // scene.
  CXResultEnum r = FlushPendingDraw();
  if (r != CX_OK) return r;
  if (!mCommands.WriteValue<uint32_t>(CMD_END_SCENE)) return CX_FAIL;
  return result;
}

CXResultEnum Render::Present() { return mCommands.WriteValue<uint32_t>(CMD_PRESENT) ? CX_OK : CX_FAIL; }

CXResultEnum Render::RecordTarget() {
  bool ok = mRequested.target
                ? mCommands.WriteValue<uint32_t>(CMD_SET_RENDER_TARGET) && mCommands.WritePointer(mRequested.target)
                : mCommands.WriteValue<uint32_t>(CMD_SET_BACK_BUFFER);
  if (!ok) return CX_FAIL;
  // Updated after the write has succeeded. Null is a valid target, the back buffer, so it cannot
  // also mean "not known"; mTargetKnown carries that.
  mRecordedTarget = mRequested.target;
  mTargetKnown = 1;
  return CX_OK;
}

CXResultEnum Render::Clear(uint32_t flags, const math::Point4& color, float z, uint32_t stencil) {
  // Draws issued before the clear must also replay before it.
  CXResultEnum r = FlushPendingDraw();
  if (r != CX_OK) return r;
  // A context made later may sit at the same address: compare its state in full.
  mLastState = nullptr;
  if (!mTargetKnown || mRequested.target != mRecordedTarget) {
    r = RecordTarget();
    if (r != CX_OK) return r;
    // Just the target has been recorded, so the next draw must still go through FlushRenderState
    // to bring mApplied up to date with it.
    mStateDirty = 1;
  }
  bool ok = mCommands.WriteValue<uint32_t>(CMD_CLEAR) && mCommands.WriteValue(flags) && mCommands.WriteValue(color.x) &&
            mCommands.WriteValue(color.y) && mCommands.WriteValue(color.z) && mCommands.WriteValue(color.w) &&
            mCommands.WriteValue(z) && mCommands.WriteValue(stencil);
  return ok ? CX_OK : CX_FAIL;
}

// Scale and offset are taken together with a new target; when the target is unchanged they are
// left alone.
CXResultEnum Render::SetTargetState(const GraphicsState& s) {
  mLastState = nullptr;
  if (s.target != mRequested.target) {
    mRequested.target = s.target;
    mRequested.scaleX = s.scaleX;
    mRequested.scaleY = s.scaleY;
    mRequested.offsetX = s.offsetX;
    mRequested.offsetY = s.offsetY;
    mStateDirty = 1;
  }
  return CX_OK;
}

CXResultEnum Render::SetState(const GraphicsState* s, uint8_t force) {
  if (s == nullptr) return CX_FAIL;
  // The test compares addresses, not contents: a state object changed in place since the last call
  // is picked up only with force. Force leads to a comparison of the fields, not to recording them
  // all again.
  if (s == mLastState && !force) return CX_OK;
  mLastState = s;
  GraphicsState& q = mRequested;
  auto take = [this](auto& to, const auto& from) {
    if (to != from) {
      to = from;
      mStateDirty = 1;
    }
  };
  // Scale and offset belong to the target and are copied only when it changes.
  if (s->target != q.target) {
    q.target = s->target;
    q.scaleX = s->scaleX;
    q.scaleY = s->scaleY;
    q.offsetX = s->offsetX;
    q.offsetY = s->offsetY;
    mStateDirty = 1;
  }
  take(q.shader, s->shader);
  take(q.vertexBuffer, s->vertexBuffer);
  take(q.indexBuffer, s->indexBuffer);
  take(q.blendMode, s->blendMode);
  take(q.scissorEnabled, s->scissorEnabled);
  // While the scissor is off its rectangle has no effect, so a difference there is neither taken
  // over nor allowed to break a run of merged draws. The depth write flag below is treated the
  // same way.
  if (q.scissorEnabled) {
    take(q.scissorX, s->scissorX);
    take(q.scissorY, s->scissorY);
    take(q.scissorWidth, s->scissorWidth);
    take(q.scissorHeight, s->scissorHeight);
  }
  take(q.depthEnabled, s->depthEnabled);
  if (q.depthEnabled) take(q.depthWrite, s->depthWrite);
  take(q.texelExact, s->texelExact);
  return CX_OK;
}

// Writes the differences between requested and applied state and updates each applied field after
// its write. If a write fails, mStateDirty stays set, so the fields not yet written are tried
// again at the next flush.
CXResultEnum Render::FlushRenderState() {
  CommandBuffer& b = mCommands;
  GraphicsState& a = mApplied;
  const GraphicsState& q = mRequested;
  const bool all = mForceAll != 0;
  if (mStateDirty) {
    if (!mTargetKnown || q.target != mRecordedTarget) {
      if (RecordTarget() != CX_OK) return CX_FAIL;
    }
    // Compared with the applied target, not the recorded one: Clear may already have recorded the
    // new target, and the scissor handling below must still see the change.
    const bool targetChanged = all || q.target != a.target;
    a.target = q.target;
    a.scaleX = q.scaleX;
    a.scaleY = q.scaleY;
    a.offsetX = q.offsetX;
    a.offsetY = q.offsetY;

    if (q.shader != a.shader || (all && q.shader)) {
      if (!b.WriteValue<uint32_t>(CMD_SET_SHADER) || !b.WritePointer(q.shader)) return CX_FAIL;
      // The old shader is told before the new one is bound. When the same shader is merely
      // recorded again it gets OnBind without OnUnbind.
      if (a.shader && a.shader != q.shader) a.shader->OnUnbind();
      a.shader = q.shader;
      if (a.shader) a.shader->OnBind();
    }
    if (q.vertexBuffer != a.vertexBuffer || (all && q.vertexBuffer)) {
      // The vertex format is recorded only when its id changes, so switching between two buffers
      // of one format costs just the buffer command.
      if (q.vertexBuffer &&
          (all || a.vertexBuffer == nullptr || a.vertexBuffer->GetFormatId() != q.vertexBuffer->GetFormatId())) {
        if (!b.WriteValue<uint32_t>(CMD_SET_VERTEX_FORMAT) || !b.WriteValue<int32_t>(q.vertexBuffer->GetFormatId()))
          return CX_FAIL;
      }
      if (!b.WriteValue<uint32_t>(CMD_SET_VERTEX_BUFFER) || !b.WritePointer(q.vertexBuffer)) return CX_FAIL;
      a.vertexBuffer = q.vertexBuffer;
    }
    if (q.indexBuffer != a.indexBuffer || (all && q.indexBuffer)) {
      if (!b.WriteValue<uint32_t>(CMD_SET_INDEX_BUFFER) || !b.WritePointer(q.indexBuffer)) return CX_FAIL;
      a.indexBuffer = q.indexBuffer;
    }
    if (q.blendMode != a.blendMode || all) {
      if (!b.WriteValue<uint32_t>(CMD_BLEND_MODE) || !b.WriteValue<int32_t>(q.blendMode)) return CX_FAIL;
      a.blendMode = q.blendMode;
    }
    const bool retarget = targetChanged && mScissorOnTargetChange;
    if (q.scissorEnabled != a.scissorEnabled || retarget || all) {
      if (!b.WriteValue<uint32_t>(CMD_SCISSOR_ENABLE) || !b.WriteValue<uint8_t>(q.scissorEnabled)) return CX_FAIL;
      a.scissorEnabled = q.scissorEnabled;
    }
    const bool rectDiffers = q.scissorX != a.scissorX || q.scissorY != a.scissorY || q.scissorWidth != a.scissorWidth ||
                             q.scissorHeight != a.scissorHeight;
    // mApplied holds the rectangle in design units, and ToScreenRect converts it at the moment of
    // recording. On a new target the same units can give other pixels, so retarget writes it even
    // if the numbers match and the scissor is off.
    if ((q.scissorEnabled && rectDiffers) || retarget || (all && q.scissorEnabled)) {
      uint32_t x, y, w, h;
      ToScreenRect(q.scissorX, q.scissorY, q.scissorWidth, q.scissorHeight, x, y, w, h);
      if (!b.WriteValue<uint32_t>(CMD_SCISSOR_RECT) || !b.WriteValue(x) || !b.WriteValue(y) || !b.WriteValue(w) ||
          !b.WriteValue(h))
        return CX_FAIL;
      a.scissorX = q.scissorX;
      a.scissorY = q.scissorY;
      a.scissorWidth = q.scissorWidth;
      a.scissorHeight = q.scissorHeight;
    }
    if (q.depthEnabled != a.depthEnabled || (q.depthEnabled && q.depthWrite != a.depthWrite) || all) {
      if (!b.WriteValue<uint32_t>(CMD_DEPTH) || !b.WriteValue<uint8_t>(q.depthEnabled)) return CX_FAIL;
      // The write flag follows only when depth is on. Replay reads it under the same condition;
      // changing one side alone would make it take operands for opcodes.
      if (q.depthEnabled && !b.WriteValue<uint8_t>(q.depthWrite)) return CX_FAIL;
      a.depthEnabled = q.depthEnabled;
      a.depthWrite = q.depthWrite;
    }
    if (q.texelExact != a.texelExact || all) {
      if (!b.WriteValue<uint32_t>(CMD_TEXEL_EXACT) || !b.WriteValue<uint8_t>(q.texelExact)) return CX_FAIL;
      a.texelExact = q.texelExact;
    }
    // Reached only after every write above has succeeded.
    mStateDirty = 0;
    mForceAll = 0;
  }
  // Outside the dirty block because shader variables can change while the render state does not.
  // It comes after CMD_SET_SHADER, so a new shader is set before its values arrive.
  if (q.shader && q.shader->IsVariablesDirty()) {
    if (!b.WriteValue<uint32_t>(CMD_SHADER_VARIABLES) || !b.WritePointer(q.shader) || !q.shader->WriteVariableBlock(&b))
      return CX_FAIL;
  }
  return CX_OK;
}

// Writes the held draw, if there is one; a count of 0 means none. The fields are cleared even when
// the write fails, so the draw is not tried again.
CXResultEnum Render::FlushPendingDraw() {
  if (mPendingCount == 0) return CX_OK;
  CommandBuffer& b = mCommands;
  bool ok;
  if (mPendingIndexed) {
    // Taken from the applied state, under which the held draw was issued; mRequested may already
    // name the next draw's buffer. Without an index buffer 2 is assumed.
    const uint32_t elementSize = mApplied.indexBuffer ? mApplied.indexBuffer->GetElementSize() : 2;
    ok = b.WriteValue<uint32_t>(CMD_DRAW_INDEXED) && b.WriteValue<int32_t>(mPendingType) && b.WriteValue(elementSize) &&
         b.WriteValue(mPendingStart) && b.WriteValue(mPendingCount) && b.WriteValue(mPendingMinIndex) &&
         b.WriteValue(mPendingVertexCount);
  } else {
    ok = b.WriteValue<uint32_t>(CMD_DRAW) && b.WriteValue<int32_t>(mPendingType) && b.WriteValue(mPendingStart) &&
         b.WriteValue(mPendingCount);
  }
  mPendingIndexed = 0;
  mPendingType = PT_NONE;
  mPendingStart = mPendingCount = mPendingMinIndex = mPendingVertexCount = 0;
  return ok ? CX_OK : CX_FAIL;
}

// Does not write the draw but holds it, so its command appears when a later draw cannot extend it,
// or at a clear or the end of the scene.
CXResultEnum Render::DrawPrimitive(int32_t type, uint32_t startVertex, uint32_t primitiveCount) {
  if (mRequested.shader == nullptr) return CX_FAIL;
  if (primitiveCount == 0) return CX_OK;
  const bool needsState = mStateDirty || mRequested.shader->IsVariablesDirty();
  const uint32_t c = ElementsPerPrimitive(type);
  // Merges only if the new draw starts exactly where the held one ends and no state is waiting.
  // Held triangles from vertex 0 with count 2 end at 0 + 2 * 3 = 6, so a draw of 1 triangle from
  // vertex 6 makes the count 3.
  if (!mPendingIndexed && mPendingType == type && mPendingCount != 0 && c != 0 &&
      startVertex == mPendingStart + mPendingCount * c && !needsState) {
    mPendingCount += primitiveCount;
    return CX_OK;
  }
  // The held draw goes out before the new state; in the reverse order it would replay with the
  // state of the draw after it.
  CXResultEnum r = FlushPendingDraw();
  if (r != CX_OK) return r;
  if (needsState && (r = FlushRenderState()) != CX_OK) return r;
  mPendingIndexed = 0;
  mPendingType = type;
  mPendingStart = startVertex;
  mPendingCount = primitiveCount;
  return CX_OK;
}

// Works like DrawPrimitive, with the run measured in indices, and also widens the range of
// vertices that the merged draw covers.
CXResultEnum Render::DrawIndexedPrimitive(int32_t type, uint32_t startIndex, uint32_t primitiveCount, uint32_t minIndex,
                                          uint32_t vertexCount) {
  if (mRequested.shader == nullptr) return CX_FAIL;
  if (primitiveCount == 0) return CX_OK;
  const bool needsState = mStateDirty || mRequested.shader->IsVariablesDirty();
  const uint32_t c = ElementsPerPrimitive(type);
  if (mPendingIndexed && mPendingType == type && mPendingCount != 0 && c != 0 &&
      startIndex == mPendingStart + mPendingCount * c && !needsState) {
    // The end is computed before mPendingMinIndex changes, as it depends on the old value. Held
    // vertices 0 to 3 (min 0, count 4) and new ones 4 to 7 (min 4, count 4) give end 8, min 0 and
    // count 8.
    const uint32_t end = std::max(mPendingMinIndex + mPendingVertexCount, minIndex + vertexCount);
    mPendingMinIndex = std::min(mPendingMinIndex, minIndex);
    mPendingVertexCount = end - mPendingMinIndex;
    mPendingCount += primitiveCount;
    return CX_OK;
  }
  CXResultEnum r = FlushPendingDraw();
  if (r != CX_OK) return r;
  if (needsState && (r = FlushRenderState()) != CX_OK) return r;
  mPendingIndexed = 1;
  mPendingType = type;
  mPendingStart = startIndex;
  mPendingCount = primitiveCount;
  mPendingMinIndex = minIndex;
  mPendingVertexCount = vertexCount;
  return CX_OK;
}

// Decodes opcodes until CMD_END and stops at the first failure. The stream has no operand lengths,
// so each case must read exactly the types and order that the recording side wrote.
CXResultEnum Render::Replay() {
  CommandBuffer& b = mCommands;
  for (;;) {
    uint32_t op = 0;
    if (!b.ReadValue(op)) return CX_FAIL;
    CXResultEnum r = CX_OK;
    switch (op) {
      case CMD_CLEAR: {
        uint32_t flags = 0, stencil = 0;
        math::Point4 color;
        float z = 0;
        if (!b.ReadValue(flags) || !b.ReadValue(color.x) || !b.ReadValue(color.y) || !b.ReadValue(color.z) ||
            !b.ReadValue(color.w) || !b.ReadValue(z) || !b.ReadValue(stencil))
          return CX_FAIL;
        r = DoClear(flags, color, z, stencil);
        break;
      }
      case CMD_BEGIN_SCENE:
        r = DoBeginScene();
        // Set only when the device really began the scene, so that ExecuteCommands knows whether a
        // failed replay left one open.
        if (r == CX_OK) mDeviceInScene = 1;
        break;
      case CMD_END_SCENE:
        r = DoEndScene();
        if (r == CX_OK) mDeviceInScene = 0;
        break;
      case CMD_PRESENT:
        r = DoPresent();
        break;
      case CMD_SET_RENDER_TARGET: {
        Texture* t = nullptr;
        if (!b.ReadPointer(t)) return CX_FAIL;
        r = DoSetRenderTarget(t);
        break;
      }
      case CMD_SET_BACK_BUFFER:
        r = DoSetRenderTarget(nullptr);
        break;
      case CMD_SET_SHADER: {
        ShaderImpl* s = nullptr;
        if (!b.ReadPointer(s)) return CX_FAIL;
        r = DoSetShader(s);
        break;
      }
      case CMD_SHADER_VARIABLES: {
        ShaderImpl* s = nullptr;
        if (!b.ReadPointer(s) || s == nullptr) return CX_FAIL;
        // The recorded pointer is used here, so a shader has to stay alive from recording until
        // the replay.
        r = s->ReadVariableBlock(&b);
        break;
      }
      case CMD_SET_VERTEX_FORMAT: {
        int32_t id = 0;
        if (!b.ReadValue(id)) return CX_FAIL;
        r = DoSetVertexFormat(id);
        break;
      }
      case CMD_SET_VERTEX_BUFFER: {
        VertexBufferImpl* v = nullptr;
        if (!b.ReadPointer(v)) return CX_FAIL;
        r = DoSetStream(v);
        break;
      }
      case CMD_SET_INDEX_BUFFER: {
        IndexBufferImpl* i = nullptr;
        if (!b.ReadPointer(i)) return CX_FAIL;
        r = DoSetIndices(i);
        break;
      }
      case CMD_BLEND_MODE: {
        int32_t mode = 0;
        if (!b.ReadValue(mode)) return CX_FAIL;
        r = DoSetBlendMode(mode);
        break;
      }
      case CMD_SCISSOR_ENABLE: {
        uint8_t on = 0;
        if (!b.ReadValue(on)) return CX_FAIL;
        r = DoEnableScissor(on);
        break;
      }
      case CMD_SCISSOR_RECT: {
        uint32_t x, y, w, h;
        if (!b.ReadValue(x) || !b.ReadValue(y) || !b.ReadValue(w) || !b.ReadValue(h)) return CX_FAIL;
        r = DoSetScissorRect(x, y, w, h);
        break;
      }
      case CMD_DEPTH: {
        uint8_t on = 0, write = 0;
        if (!b.ReadValue(on)) return CX_FAIL;
        if (on && !b.ReadValue(write)) return CX_FAIL;
        r = DoSetDepth(on, write);
        break;
      }
      case CMD_TEXEL_EXACT: {
        uint8_t on = 0;
        if (!b.ReadValue(on)) return CX_FAIL;
        r = DoSetTexelExact(on);
        break;
      }
      case CMD_DRAW: {
        int32_t type;
        uint32_t start, count;
        if (!b.ReadValue(type) || !b.ReadValue(start) || !b.ReadValue(count)) return CX_FAIL;
        r = DoDrawPrimitive(type, start, count);
        // Counted whether or not the draw succeeded.
        ++mDrawCalls;
        break;
      }
      case CMD_DRAW_INDEXED: {
        int32_t type;
        uint32_t size, start, count, minIndex, vertices;
        if (!b.ReadValue(type) || !b.ReadValue(size) || !b.ReadValue(start) || !b.ReadValue(count) ||
            !b.ReadValue(minIndex) || !b.ReadValue(vertices))
          return CX_FAIL;
        r = DoDrawIndexedPrimitive(type, size, start, count, minIndex, vertices);
        ++mDrawCalls;
        break;
      }
      case CMD_END:
        return CX_OK;
      default:
        break;  // unused opcodes carry no operands
    }
    if (r != CX_OK) return r;
  }
}

CXResultEnum Render::ExecuteCommands() {
  CXResultEnum result = CX_FAIL;
  mDrawCalls = 0;
  // CMD_END is the one opcode that ends Replay with success, so it has to be appended before the
  // replay starts.
  if (mCommands.WriteValue<uint32_t>(CMD_END) && mCommands.Restart()) result = Replay();
  mLastDrawCalls = mDrawCalls;
  // The buffer always starts the next frame empty.
  mCommands.Rewind();
  if (result != CX_OK) {
    // A replay that broke off may have left the device in a scene; it is closed here so that the
    // next frame can begin its own. The result is not checked because the frame has already
    // failed.
    if (mDeviceInScene) DoEndScene();
    mDeviceInScene = 0;
    // mApplied describes the whole recording, but the device received just part of it, so the next
    // frame must not rely on it.
    ForgetAppliedState();
  }
  return result;
}

CXResultEnum Render::GetGeomShader(resource::ResourceHandle& out) const {
  out.SetUncounted(mGeomShader.get());
  return CX_OK;
}
CXResultEnum Render::GetTexturedMultShader(resource::ResourceHandle& out) const {
  out.SetUncounted(mTexturedMultShader.get());
  return CX_OK;
}
CXResultEnum Render::GetTexturedTintShader(resource::ResourceHandle& out) const {
  out.SetUncounted(mTexturedTintShader.get());
  return CX_OK;
}

// Finds the texture resource by name, loads it if needed and wraps it in a new Image that the
// caller receives. On failure neither out nor info is written.
CXResultEnum Render::LoadImage(const std::u16string& name, file::ImageContainer* container, Image** out,
                               base::ImageInfo* info) {
  if (out == nullptr) return CX_FAIL;
  // The container's root path is part of the key, so layers of the same name in containers with
  // different roots stay separate resources.
  const std::u16string key = container ? container->GetRootPath() + name : name;
  resource::ResourceHandle handle = resource::ResourceManager::Instance()->Get<resource::ResourceTexture>(key);
  auto* texture = handle.Get<resource::ResourceTexture>();
  if (texture == nullptr) return CX_FAIL;
  CXResultEnum r = texture->SetRender(this);
  if (r != CX_OK) return r;
  // The renderer and the source are both set before the load below, which happens only if the
  // resource is not loaded yet.
  if (container) {
    r = texture->SetSource(container, name);
    if (r != CX_OK) return r;
  }
  if (!texture->IsLoaded()) {
    r = texture->Load();
    if (r != CX_OK) return r;
  }
  auto* image = new Image();
  // The image is given the handle, not the bare texture pointer.
  image->SetResource(handle);
  *out = image;
  if (info) *info = *static_cast<const base::ImageInfo*>(texture);
  return CX_OK;
}

CXResultEnum Render::CreateRenderTarget(uint32_t width, uint32_t height, RenderTarget** out, uint8_t buildProjection) {
  if (out == nullptr || width == 0 || height == 0) return CX_FAIL;
  Texture* texture = nullptr;
  CXResultEnum r = CreateTexture(&texture);
  if (r != CX_OK) return r;
  if (texture == nullptr) return CX_FAIL;
  // Deletes the texture if the next step fails; on success release() passes it on to the
  // RenderTarget.
  std::unique_ptr<Texture> owned(texture);
  r = owned->CreateRenderTarget(width, height);
  if (r != CX_OK) return r;
  *out = new RenderTarget(owned.release(), buildProjection);
  return CX_OK;
}

// Null means either an id out of range or a format without a cache.
BufferDoubleCacheBase* Render::GetVertexCache(int32_t formatId) const {
  if (formatId < 0 || static_cast<size_t>(formatId) >= mVertexCaches.size()) return nullptr;
  return mVertexCaches[static_cast<size_t>(formatId)];
}

void Render::RegisterBuffer(Buffer* buffer) { mBuffers.push_back(buffer); }
void Render::UnregisterBuffer(Buffer* buffer) {
  Remove(mBuffers, buffer);
  // A buffer that goes is no longer bound or asked for.
  for (GraphicsState* s : {&mApplied, &mRequested}) {
    // With the address gone from both states, a later buffer that happens to reuse it still counts
    // as different from null and is recorded.
    if (s->vertexBuffer == buffer) s->vertexBuffer = nullptr;
    if (s->indexBuffer == buffer) s->indexBuffer = nullptr;
  }
}
void Render::RegisterTexture(Texture* texture) { mTextures.push_back(texture); }
void Render::UnregisterTexture(Texture* texture) {
  Remove(mTextures, texture);
  // A target that goes is forgotten: a new one made at the same address must be set again.
  if (mRecordedTarget == texture) {
    mRecordedTarget = nullptr;
    mTargetKnown = 0;
    mStateDirty = 1;
  }
  // Null stands for the back buffer, so a requested target that disappears falls back to it.
  for (GraphicsState* s : {&mApplied, &mRequested})
    if (s->target == texture) s->target = nullptr;
  ForgetShaderValue(texture);
}
void Render::ForgetShaderValue(const void* object) {
  for (ShaderImpl* s : mShaderImpls) s->ForgetObject(object);
}
void Render::RegisterShaderImpl(ShaderImpl* shader) { mShaderImpls.push_back(shader); }
void Render::UnregisterShaderImpl(ShaderImpl* shader) {
  Remove(mShaderImpls, shader);
  // A device shader that goes is no longer bound or asked for.
  if (mApplied.shader == shader) mApplied.shader = nullptr;
  // From here on draws return CX_FAIL until a state with another shader is set.
  if (mRequested.shader == shader) mRequested.shader = nullptr;
}

void Render::ReleaseDeviceObjects() {
  mVertexCaches.clear();
  mIndexCache.reset();
  mGeomShader.reset();
  mTexturedMultShader.reset();
  mTexturedTintShader.reset();
}

}  // namespace render
