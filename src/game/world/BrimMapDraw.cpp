// The level map's drawing: the level as a painter's list of the frame, the HUD above it,
// the path layer drawn once per level, and the debug wave times.
#include <algorithm>
#include <cmath>
#include <string>

#include "corvex/foundation/Log.h"
#include "corvex/foundation/StringUtils.h"
#include "corvex/render/Font.h"
#include "corvex/render/Graphics.h"
#include "corvex/render/ParticleEmitter.h"
#include "corvex/render/Render.h"
#include "corvex/render/RenderState.h"
#include "corvex/render/Texture.h"
#include "game/world/BrimBullet.h"
#include "game/world/BrimContextMenu.h"
#include "game/world/BrimEffect.h"
#include "game/world/BrimEffects.h"
#include "game/world/BrimFrameEntry.h"
#include "game/world/BrimMap.h"
#include "game/world/BrimMapLayer.h"
#include "game/world/BrimModifiers.h"
#include "game/world/BrimRecords.h"
#include "game/world/BrimTower.h"
#include "game/world/BrimUnit.h"
#include "game/world/BrimWaves.h"
#include "game/world/DesignSize.h"
#include "game/world/Game.h"
#include "game/world/GameWindow.h"
#include "game/world/LocalStrings.h"
#include "game/world/MapActors.h"
#include "game/world/MapClock.h"
#include "game/world/MapContent.h"
#include "game/world/MapDebug.h"
#include "game/world/MapDrawLists.h"
#include "game/world/MapFlow.h"
#include "game/world/MapImages.h"
#include "game/world/MapServices.h"
#include "game/world/MapView.h"
#include "game/world/SpriteAnimator.h"
#include "game/world/SpriteSet.h"
#include "game/world/TMobShader.h"
#include "game/world/WorldListener.h"

namespace {

// The range picture ("ui/radius") is this many pixels across at scale 1.
constexpr float kRadiusImageSize = 336.0f;
// While a spell is aimed the paths glow gold, their alpha swinging from kGlowLow up by
// kGlowSwing and back, kGlowPace radians a second.
constexpr float kGlowRed = 0.804f;
constexpr float kGlowGreen = 0.75f;
constexpr float kGlowBlue = 0.171f;
constexpr float kGlowLow = 0.2f;
constexpr float kGlowSwing = 0.2f;
constexpr float kGlowPace = 5.0f;
// A wave hint's countdown stands kHintTextGap beside its icon, on the side towards the
// screen's middle; the hints of one spawn stack kHintLineStep apart.
constexpr float kHintTextGap = 32.0f;
constexpr float kHintLineStep = 25.0f;
// The path layer's render target is refused beyond this size a side.
constexpr float kLargestTarget = 16384.0f;
// Lines of the debug wave times.
constexpr float kDebugLineStep = 20.0f;

// Installs a vertex transform for its lifetime.
class TransformScope {
 public:
  TransformScope(render::Graphics* graphics, math::Transform3D* transform)
      : graphics_(graphics), previous_(graphics->mVertexTransform) {
    graphics_->mVertexTransform = transform;
  }
  ~TransformScope() { graphics_->mVertexTransform = previous_; }
  TransformScope(const TransformScope&) = delete;
  TransformScope& operator=(const TransformScope&) = delete;

 private:
  render::Graphics* graphics_;
  math::Transform3D* previous_;
};

bool samePoint4(const math::Point4& a, const math::Point4& b) {
  return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
}

// An entry drawn about the centre of its rectangle.
BrimFrameEntry* centredCopy(const BrimFrameEntry& source) {
  BrimFrameEntry* copy = copyFrameEntry(source);
  copy->transform.Reset();
  copy->transform.Translate(source.x + source.width / 2, source.y + source.height / 2);
  return copy;
}

void drawEntry(render::Graphics* g, const BrimFrameEntry* entry) {
  if (entry->emitter != nullptr) {
    g->DrawParticles(entry->emitter).Transform(entry->transform);
    g->SetBlendMode(1);
    return;
  }
  if (entry->image == nullptr) return;
  g->SetColor(entry->colour);
  if (entry->shader != nullptr) {
    g->SetShader(entry->shader);
    if (auto* mob = dynamic_cast<TMobShader*>(entry->shader)) {
      render::ShaderVectorVariable* tint = mob->GetColor2();
      if (tint != nullptr && !samePoint4(tint->Get(), entry->shaderColour)) tint->Set(entry->shaderColour);
    }
  } else {
    g->SetShaderMode(1);
  }
  if (entry->additive) g->SetBlendMode(2);
  g->DrawImage(entry->image).Align(2, 2).Flip(entry->flipped ? 1 : 0, 0).Transform(entry->transform);
  if (entry->additive) g->SetBlendMode(1);
}

// One of the root board's fonts once it is loaded.
render::Font* loadedBoardFont(GameWindow::FontSlot slot) {
  auto* font = screenFont(slot).Get<render::Font>();
  return font != nullptr && font->IsLoaded() ? font : nullptr;
}

// The range circle picture, its kRadiusImageSize px scaled to the diameter, about (x, y).
void drawRangeCircle(render::Graphics* g, render::Image* circle, float x, float y, float diameter) {
  drawCentred(g, circle, x, y, diameter / kRadiusImageSize);
}

}  // namespace

bool BrimMap::isLevelState() const {
  switch (uiState()) {
    case UiState::kPlaying:
    case UiState::kVictory:
    case UiState::kDefeat:
    case UiState::kPauseMenu:
    case UiState::kUnlockMessage:
    case UiState::kSpellGemsDialog:
      return true;
    default:
      return false;
  }
}

float BrimMap::pathGlowAlpha(float time) { return kGlowLow + kGlowSwing * (std::sin(kGlowPace * time) + 1.0f) / 2.0f; }

std::vector<BrimMap::WaveHintText> BrimMap::waveHintTexts() const {
  std::vector<WaveHintText> out;
  if (content_.waveHints() == nullptr) return out;
  const float clock = content_.waves() != nullptr ? content_.waves()->elapsed : 0.0f;
  const int32_t seconds = static_cast<int32_t>(content_.waveHints()->deadline - clock);
  LocalStrings* strings = LocalStrings::Instance();
  const std::u16string text = seconds == 0
                                  ? strings->get(u"game_incoming")
                                  : strings->get(u"game_nextwave") + base::ToWideString(std::to_string(seconds));
  for (size_t i = 0; i < content_.waveHints()->icons.size(); ++i) {
    const BrimFrameEntry* icon = content_.waveHints()->icons[i];
    WaveHintText t;
    t.text = text;
    t.y = (icon->y + icon->height / 2 - kHintLineStep * static_cast<float>(i)) * view_.zoom() + view_.panY();
    if (icon->x < kDesignCentreX) {
      t.x = (icon->x + icon->width / 2 + kHintTextGap) * view_.zoom() + view_.panX();
      t.align = 0;
    } else {
      t.x = (icon->x - icon->width / 2 - kHintTextGap) * view_.zoom() + view_.panX();
      t.align = 1;
    }
    out.push_back(t);
  }
  return out;
}

CXResultEnum BrimMap::draw(render::Graphics* g) {
  if (!services_.running() || g == nullptr) return CX_OK;
  math::Transform3D mapTransform;
  mapTransform.Scale(view_.zoom(), view_.zoom(), 1.0f);
  mapTransform.Translate(view_.panX(), view_.panY(), 0.0f);
  const bool inLevel = isLevelState();

  if (inLevel) {
    g->SetBlendMode(1);
    // Towers file their entries first, in tower order.
    for (BrimTower* tower : actors_.towers()) tower->draw(g);
    if (content_.waves() != nullptr) {
      for (BrimUnit* unit : content_.waves()->units) unit->draw(g);
    }
    drawLists_.sortByDepth();
    drawLists_.appendGround();

    // Level art: "^" and "$" sprites and spot bonus icons above the towers and ground units,
    // the plain art under everything, in reverse order of the sprite list.
    if (content_.mapLayer() != nullptr) {
      std::vector<BrimFrameEntry*> under;
      for (const BrimFrameEntry* sprite : content_.mapLayer()->sprites) {
        if (!sprite->visible) continue;
        BrimFrameEntry* copy = centredCopy(*sprite);
        const std::u16string& name = sprite->name;
        if ((!name.empty() && (name[0] == u'^' || name[0] == u'$')) || name == u"##") {
          drawLists_.fileSprite(copy);
        } else {
          under.push_back(copy);
        }
      }
      drawLists_.putFirst(under.rbegin(), under.rend());
    }
    drawLists_.appendAir();

    for (const BrimEffect* effect : actors_.spriteEffects()) {
      if (effect->emitter == nullptr) continue;
      auto* entry = new BrimFrameEntry();
      const math::Point3 at = effect->emitter->GetPosition();
      // The emitter's particles already stand where it was placed: moving them again by its
      // position would draw the effect at twice the point.
      entry->emitter = effect->emitter.get();
      entry->sortKey = at.y;
      drawLists_.fileSprite(entry);
    }
    // The paths glow under everything while a spell is aimed.
    if (drawLists_.pathLayer() != nullptr && flow_.spellAimed()) {
      auto* glow = new BrimFrameEntry();
      glow->image = drawLists_.pathLayer();
      glow->additive = true;
      glow->transform.Translate(kDesignCentreX, kDesignCentreY - view_.viewRect()[1]);
      glow->colour = math::Point4(kGlowRed, kGlowGreen, kGlowBlue, pathGlowAlpha(clock_.gameTime()));
      drawLists_.putFirst(glow);
    }
    if (content_.waveHints() != nullptr) {
      for (const BrimFrameEntry* icon : content_.waveHints()->icons) drawLists_.fileSprite(centredCopy(*icon));
    }

    {
      TransformScope scope(g, &mapTransform);
      for (const BrimFrameEntry* entry : drawLists_.drawList()) drawEntry(g, entry);
      g->SetShaderMode(1);
    }

    if (content_.waves() != nullptr) {
      for (BrimUnit* unit : content_.waves()->units) unit->drawOverlay(g);
    }
    g->SetColor(1.0f, 1.0f, 1.0f, 1.0f);
    for (BrimTower* tower : actors_.towers()) tower->drawOverlay(g);

    if (actors_.markedUnit() != nullptr && actors_.enemySpotMarker() != nullptr) {
      float lift = 0.0f;
      const UnitProto* record = actors_.markedUnit()->getProto();
      if (record != nullptr && record->spriteSet != nullptr) {
        const SpriteSet::Group& root = record->spriteSet->groups[""];
        if (!root.empty()) lift = root.front()->y;
      }
      TransformScope scope(g, &mapTransform);
      actors_.enemySpotMarker()->draw(g, actors_.markedUnit()->x(), actors_.markedUnit()->y() - lift, 0.0f);
    }

    if (render::Font* font = loadedBoardFont(GameWindow::kMain42_3)) {
      render::Font* previous = g->mFont;
      g->mFont = font;
      g->SetColor(1.0f, 1.0f, 1.0f, 1.0f);
      for (const WaveHintText& t : waveHintTexts()) g->DrawText(t.text).Align(t.align, 2).Translate(t.x, t.y);
      g->mFont = previous;
    }
    if (debug_.debugShowRanges() && images_.radiusImage() != nullptr) {
      // The map's modifiers in red, a splash mark fading over its time; the towers' ranges.
      TransformScope scope(g, &mapTransform);
      for (const BrimModifier* m : content_.modifiers()) {
        const float a = m->kind != BrimModifier::kSplash ? 0.5f
                        : m->duration > 0.0f             ? 1.0f - m->elapsed / m->duration
                                                         : 0.0f;
        g->SetColor(1.0f, 0.0f, 0.0f, a);
        drawRangeCircle(g, images_.radiusImage(), m->areaX, m->areaY, m->areaDiameter);
      }
      g->SetColor(1.0f, 1.0f, 1.0f, 1.0f);
      for (const BrimTower* tower : actors_.towers()) {
        const UnitProto* tier = tower->getTierProto(-1);
        drawRangeCircle(g, images_.radiusImage(), tower->x(), tower->y(), tier != nullptr ? tier->r : 0.0f);
      }
    }

    drawLists_.endFrame();
    g->SetColor(1.0f, 1.0f, 1.0f, 1.0f);
    {
      TransformScope scope(g, &mapTransform);
      if (actors_.bullets() != nullptr) actors_.bullets()->draw(g);
    }
  }

  {
    TransformScope scope(g, &mapTransform);
    if (services_.floatingIcons() != nullptr) services_.floatingIcons()->draw(g);
    drawAnimations(actors_.animations(), g);
  }
  for (BrimParticle* particle : actors_.particles()) particle->draw(g);
  g->SetBlendMode(1);
  listener_.drawHud(*this, g);
  // The tower menu draws while open or closing, and goes once it has closed.
  if (actors_.contextMenu() != nullptr) {
    if (actors_.contextMenu()->active) {
      TransformScope scope(g, &mapTransform);
      actors_.contextMenu()->draw(g);
    } else {
      actors_.setContextMenu(nullptr);
    }
  }
  {
    TransformScope scope(g, &mapTransform);
    for (const OwnedEmitter& e : actors_.oneShotEmitters()) {
      if (e != nullptr) g->DrawParticles(e.get());
    }
    for (const BrimEffect* effect : actors_.levelEffects()) {
      if (effect->emitter != nullptr) g->DrawParticles(effect->emitter.get());
    }
  }
  if (flow_.spellAimed() && actors_.spellTargetEmitter() != nullptr) g->DrawParticles(actors_.spellTargetEmitter());
  if (inLevel && actors_.activeButtonEmitter() != nullptr) g->DrawParticles(actors_.activeButtonEmitter());
  listener_.drawWindows(*this, g, 1);
  if (debug_.debugShowWaveTimes()) drawWaveTimes(g, content_.waves());
  return CX_OK;
}

void BrimMap::renderStaticLayer() {
  render::Render* renderer = gGame != nullptr ? gGame->GetRender() : nullptr;
  const float* rect = view_.viewRect();
  float view[4] = {rect[0], rect[1], rect[2], rect[3]};
  if (gGame != nullptr) {
    const framework::FloatRect& v = gGame->GetLayoutView().view;
    view[0] = v.x;
    view[1] = v.y;
    view[2] = v.w;
    view[3] = v.h;
  }
  renderStaticLayer(renderer, view);
}

void BrimMap::renderStaticLayer(render::Render* renderer, const float view[4]) {
  drawLists_.setPathLayer(nullptr);
  if (renderer == nullptr) return;
  view_.setViewRect(view[0], view[1], view[2], view[3]);
  const float w = view[2];
  const float h = view[3];
  render::RenderTarget* target = nullptr;
  if (!(w >= 1.0f && h >= 1.0f && w <= kLargestTarget && h <= kLargestTarget) ||
      renderer->CreateRenderTarget(static_cast<uint32_t>(w), static_cast<uint32_t>(h), &target, 1) != CX_OK ||
      target == nullptr) {
    // Without it the paths simply do not glow.
    CX_LOG(u"The path layer of %s x %s could not be created\n") << std::to_string(w) << std::to_string(h);
    return;
  }
  drawLists_.setPathLayer(target);
  render::Graphics g(target);
  const math::Point4 transparent(0.0f, 0.0f, 0.0f, 0.0f);
  g.Clear(render::CLEAR_TARGET, &transparent, 1.0f, 0);
  g.SetColor(1.0f, 1.0f, 1.0f, 1.0f);
  math::Transform3D shift;
  shift.Translate(-view[0], 0.0f, 0.0f);
  TransformScope scope(&g, &shift);
  drawPathDots(&g, images_.pathDotImage());
}

void BrimMap::drawWaveTimes(render::Graphics* g, BrimWaveManager* manager) {
  if (g == nullptr || manager == nullptr || g->mFont == nullptr) return;
  for (size_t i = 0; i < manager->waves.size(); ++i) {
    const BrimWaveProto* wave = manager->waves[i];
    std::string line;
    for (const BrimWaveUnitEntry* entry : wave->entries) {
      // The waves' own delay stands for the spacing between waves.
      const float due = manager->wavesTimeout * static_cast<float>(i) + static_cast<float>(wave->timeout) +
                        entry->x / kEntryPixelsPerSecond - manager->elapsed + 0.5f;
      line += std::to_string(entry->state()) + "(" + std::to_string(static_cast<int32_t>(due)) + "), ";
    }
    g->DrawText(base::ToWideString(line)).Translate(0.0f, kDebugLineStep * static_cast<float>(i));
  }
}
