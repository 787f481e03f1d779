/*
 * Drives one particle library emitter and draws its live particles as textured quads. SetState and
 * Update move the emitter between stopped, playing and finishing, and Draw shows something only
 * while it is not stopped and the library has it inside its interval. Draw binds the context,
 * shader and projection, then DrawLists turns each rendered list into batches of vertices and
 * indices taken from the renderer's caches. The shared steps come from GraphicsFriend, whose own
 * mState (the device state block) is hidden here by the integer play state.
 */
#include "corvex/render/ParticleEmitter.h"

#include <algorithm>

#include "corvex/render/DrawParam.h"
#include "corvex/render/Graphics.h"
#include "corvex/render/ParticleSystem.h"
#include "corvex/render/Render.h"
#include "corvex/render/Shader.h"
#include "corvex/render/Texture.h"

namespace render {
namespace {

// Particles per reservation: the index cache hands out at most one chunk (1024 indices) once
// its main buffer is used up. Batches that follow each other in one buffer are merged by the
// renderer into one draw.
constexpr uint32_t kParticlesPerBatch = 1024 / 6;

// A null box is ignored, so callers can pass the optional boxes of ParticleDrawInfo unchecked.
void AddToBox(math::AABox* box, const SVertex2D* v, uint32_t count) {
  if (!box) return;
  for (uint32_t i = 0; i < count; ++i) box->AddPoint(math::Point3(v[i].x, v[i].y, v[i].z));
}

}  // namespace

// Takes over the handle, which UnLoad later frees. The record is looked up once here so that
// Update needs no look-up per frame.
ParticleEmitter::ParticleEmitter(magic::EmitterHandle handle) : mHandle(handle), mRecord(magic::FindRecord(handle)) {}

ParticleEmitter::~ParticleEmitter() { UnLoad(); }

// The caller owns the result. The GraphicsFriend part is copied so the copy keeps the same
// context, renderer and state block, while its own play state stays at the default, stopped.
ParticleEmitter* ParticleEmitter::Duplicate() const {
  if (mHandle <= 0) return nullptr;
  magic::EmitterHandle copy = magic::DuplicateEmitter(mHandle);
  if (copy <= 0) return nullptr;
  ParticleEmitter* e = new ParticleEmitter(copy);
  static_cast<GraphicsFriend&>(*e) = static_cast<const GraphicsFriend&>(*this);
  e->mTextureFile = mTextureFile;
  e->mHasAtlas = mHasAtlas;
  return e;
}

// The record belongs to the handle, so both are cleared together; a stale record would otherwise
// reach UpdateFrame.
void ParticleEmitter::UnLoad() {
  if (mHandle > 0) magic::UnloadEmitter(mHandle);
  mHandle = 0;
  mRecord = nullptr;
  mTextureFile.clear();
}

void ParticleEmitter::SetPosition(float x, float y, int32_t mode) {
  // The mode goes in before the position so that this very move already follows it.
  magic::SetEmitterPositionMode(mHandle, mode != 0);
  const magic::Point p{x, y};
  magic::SetEmitterPosition(mHandle, &p);
}

math::Point3 ParticleEmitter::GetPosition() const {
  magic::Point p;
  magic::GetEmitterPosition(mHandle, &p);
  return math::Point3(p.x, p.y, 0.0f);
}

void ParticleEmitter::SetDirection(float degrees) { magic::SetEmitterDirection(mHandle, &degrees); }

void ParticleEmitter::SetLoopMode(int32_t mode) { magic::SetLoopMode(mHandle, (mode == 1 || mode == 2) ? mode : 0); }

// Enters the first interval only from the stopped state or from outside the interval. An emitter
// already running inside it is left alone, so going from playing to finishing does not restart the
// effect.
void ParticleEmitter::StartStep() {
  if (mState == PARTICLES_STOPPED || !magic::InInterval(mHandle)) magic::EmitterToInterval1(mHandle, 1.0f, 0);
}

void ParticleEmitter::SetState(int32_t state) {
  if (state == mState) return;
  switch (state) {
    case PARTICLES_STOPPED:
      if (mState != PARTICLES_FINISHING) magic::Stop(mHandle);
      break;
    case PARTICLES_PLAYING:
      // An interrupt left over from an earlier finishing state is lifted first, or the emitter
      // would go on running out instead of playing.
      if (magic::IsInterrupt(mHandle)) magic::SetInterrupt(mHandle, false);
      StartStep();
      break;
    case PARTICLES_FINISHING:
      // Started before it is interrupted, so a stopped emitter asked to finish still enters its
      // interval.
      StartStep();
      magic::SetInterrupt(mHandle, true);
      break;
    default:
      break;
  }
  // Stored last because StartStep and the stop case above decide by the previous state.
  mState = state;
}

void ParticleEmitter::Update(double seconds) {
  if (mState != PARTICLES_PLAYING && mState != PARTICLES_FINISHING) return;
  // The library counts in milliseconds: 0.016 seconds becomes 16. A false result means the effect
  // has ended, and the state drops to stopped without a call to SetState.
  if (!magic::UpdateFrame(mRecord, seconds * 1000.0)) {
    if (mState == PARTICLES_PLAYING) magic::Stop(mHandle);
    mState = PARTICLES_STOPPED;
  }
}

CXResultEnum ParticleEmitter::Draw(Graphics* graphics, DrawParam* command, ParticleDrawInfo* info) {
  if (!graphics) return CX_FAIL;
  SetGraphics(graphics);
  ShaderTextured* shader = graphics->GetTexturedShader();
  if (!shader) return CX_FAIL;
  SetShader(shader->GetImpl());
  CXResultEnum r = SetProjection(shader);
  if (r != CX_OK) return r;
  // Reset before anything is drawn, so a draw without particles leaves empty boxes rather than
  // those of an earlier call. The failures above return without touching info.
  if (info) {
    if (info->boxBefore) info->boxBefore->Reset();
    if (info->boxAfter) info->boxAfter->Reset();
  }
  const int32_t savedBlend = graphics->GetBlendMode();
  uint32_t total = 0;
  r = CX_OK;
  if (mState != PARTICLES_STOPPED && magic::InInterval(mHandle)) r = DrawLists(graphics, command, info, total);
  // The context's blend mode comes back on every path, failures included.
  graphics->SetBlendMode(savedBlend);
  // Written on failure too, with the particles of the batches drawn until then. Only the low 16
  // bits are kept: 65537 particles report 1.
  if (info) info->count = total & 0xFFFFu;
  return r;
}

CXResultEnum ParticleEmitter::DrawLists(Graphics* graphics, DrawParam* command, ParticleDrawInfo* info,
                                        uint32_t& total) {
  ShaderTextured* shader = graphics->GetTexturedShader();
  const math::Point4 tint = graphics->GetColor();
  const VertexFormat& format = GetVertexFormatOf<SVertex2D>();
  ParticleSystem* system = ParticleSystem::Instance();
  magic::RenderedList list;
  magic::CreateFirstRenderedParticlesList(mHandle, &list);
  for (; list.count > 0; magic::CreateNextRenderedParticlesList(&list)) {
    Image* atlas = system->GetAtlas(list.atlas);
    if (!atlas) continue;  // a list naming an atlas that does not exist is skipped
    // Blend mode and texture are set per list, before its first batch, because DrawReserved
    // flushes the state with each draw.
    graphics->SetBlendMode(list.intense ? BLEND_ADDITIVE : BLEND_ALPHA);
    CXResultEnum r = shader->SetTexture(atlas);
    if (r != CX_OK) return r;
    uint32_t left = static_cast<uint32_t>(list.count);
    while (left > 0) {
      // A list of 400 particles goes out as batches of 170, 170 and 60; a full batch takes 680
      // vertices and 1020 indices.
      const uint32_t n = std::min(left, kParticlesPerBatch);
      Reservation2D res;
      if ((r = Reserve2D(4 * n, 6 * n, res)) != CX_OK) return r;
      for (uint32_t j = 0; j < n; ++j) {
        magic::ParticleVertexes pv;
        if (magic::GetNextParticleVertexes(&list, &pv) != magic::kOk) return CX_FAIL;
        // The library colour is packed as ARGB, while Point4 takes red, green, blue, alpha; hence
        // the shifts 16, 8, 0 and 24.
        math::Point4 c(
            static_cast<float>((pv.color >> 16) & 0xFFu) / 255.0f, static_cast<float>((pv.color >> 8) & 0xFFu) / 255.0f,
            static_cast<float>(pv.color & 0xFFu) / 255.0f, static_cast<float>((pv.color >> 24) & 0xFFu) / 255.0f);
        math::Point4 m;
        m.Modulate(c, tint);
        const uint32_t diffuse = PackColor(m);
        SVertex2D* v = res.vertices + 4 * j;
        const float xs[4] = {pv.x1, pv.x2, pv.x3, pv.x4};
        const float ys[4] = {pv.y1, pv.y2, pv.y3, pv.y4};
        const float us[4] = {pv.u1, pv.u2, pv.u3, pv.u4};
        const float vs[4] = {pv.v1, pv.v2, pv.v3, pv.v4};
        for (int k = 0; k < 4; ++k) v[k] = SVertex2D{xs[k], ys[k], 0.0f, 1.0f, diffuse, 0xFFFFFFFFu, us[k], vs[k]};
        // Indices count from the start of the vertex buffer, not of the reservation. With
        // firstVertex 8 and j = 1 the base is 12, giving the triangles 12, 13, 14 and 12, 14, 15.
        const unsigned short b = static_cast<unsigned short>(res.firstVertex + 4 * j);
        unsigned short* idx = res.indices + 6 * j;
        idx[0] = b;
        idx[1] = static_cast<unsigned short>(b + 1);
        idx[2] = static_cast<unsigned short>(b + 2);
        idx[3] = b;
        idx[4] = static_cast<unsigned short>(b + 2);
        idx[5] = static_cast<unsigned short>(b + 3);
      }
      const uint32_t vc = 4 * n;
      // The steps from here on change the vertices in place, so their order matters. The boxes
      // enclose the command's transform only; the context transform and the half-pixel shift come
      // after both and are in neither.
      if (info) AddToBox(info->boxBefore, res.vertices, vc);
      if (command && (r = command->TransformVertices(res.vertices, format, vc)) != CX_OK) return r;
      if (info) AddToBox(info->boxAfter, res.vertices, vc);
      if ((r = ApplyContextTransform(res.vertices, format, vc)) != CX_OK) return r;
      if ((r = ShiftHalfPixel(res.vertices, format, vc)) != CX_OK) return r;
      if ((r = DrawReserved(res, vc, 6 * n)) != CX_OK) return r;
      total += n;
      left -= n;
    }
  }
  return CX_OK;
}

}  // namespace render
