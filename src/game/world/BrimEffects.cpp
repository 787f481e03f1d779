// Small things drawn on the map: particle objects and beams, the wave-call hints and the
// floating icons.
#include "game/world/BrimEffects.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <utility>

#include "corvex/foundation/Log.h"
#include "corvex/render/Font.h"
#include "corvex/render/Graphics.h"
#include "corvex/render/ParticleEmitter.h"
#include "corvex/render/ParticleSystem.h"
#include "corvex/render/Texture.h"
#include "game/world/Angles.h"
#include "game/world/BrimFrameEntry.h"
#include "game/world/BrimUnit.h"
#include "game/world/DesignSize.h"
#include "game/world/GameWindow.h"
#include "game/world/SpriteSet.h"

namespace {

// A beam has one emitter every 30 px of its length and reaches full length in a tenth of a
// second.
constexpr float kBeamEmitterSpacing = 30.0f;
constexpr float kBeamGrowthRate = 10.0f;
// Wave hints stay on the design screen, kHintMargin clear of its top and bottom.
constexpr float kHintMargin = 100.0f;
// Floating icons drift at kIconSpeed times their velocity and fade over their last
// kIconFadeTime; their texts are drawn smaller, right of the icon.
constexpr float kIconSpeed = 15.0f;
constexpr float kIconFadeTime = 0.25f;
constexpr float kIconTextScale = 0.75f;
constexpr float kIconTextShift = 14.0f;

// Null for a missing prototype. Callers test the result before storing it, which is why the loops
// over emitters need no null checks.
OwnedEmitter loopingEmitter(const std::string& name) {
  OwnedEmitter e(render::ParticleSystem::Instance()->CreateEmitter(name));
  if (e == nullptr) {
    CX_LOG(u"Particle effect '%s' is missing.\n") << name;
    return nullptr;
  }
  e->SetLoopMode(1);
  e->SetState(render::PARTICLES_PLAYING);
  return e;
}

render::Image* uiImage(const char16_t* name) {
  BrimFrameEntry* sprite = BrimResources::Instance()->getSprite(u"brim/ui", name, "");
  return sprite != nullptr ? sprite->image : nullptr;
}

// Heading from (dx, dy) in degrees: 0 down the screen, 90 to the right, in [0, 360).
float headingDegrees(float dx, float dy) {
  // With x as the first argument the angle starts at down: (0, 1) gives 0, (1, 0) gives 90, and
  // (-1, 0) gives -90, which becomes 270.
  float a = std::atan2(dx, dy) * kHalfTurn / kPi;
  if (a < 0.0f) a += kFullTurn;
  // A tiny negative angle plus 360 can round to exactly 360 in a float, which would fall outside
  // the range.
  if (a >= kFullTurn) a -= kFullTurn;
  return a;
}

}  // namespace

// ---- particle objects ----

BrimParticle::BrimParticle(const std::string& effectName) {
  // A beam passes no name to this constructor, because it adds its emitters itself once its length
  // is known.
  if (effectName.empty()) return;
  if (OwnedEmitter e = loopingEmitter(effectName)) emitters.push_back(std::move(e));
}

BrimParticle::~BrimParticle() {
  for (OwnedEmitter& e : emitters) e.reset();
}

void BrimParticle::draw(render::Graphics* graphics) {
  if (graphics == nullptr) return;
  for (const OwnedEmitter& e : emitters) graphics->DrawParticles(e.get()).Transform(transform);
}

void BrimParticle::update(float dt) {
  for (const OwnedEmitter& e : emitters) e->Update(dt);
}

// One emitter that has stopped is enough for false, and so is having none, as after a missing
// prototype.
bool BrimParticle::isPlaying() const {
  if (emitters.empty()) return false;
  for (const OwnedEmitter& e : emitters) {
    if (e->GetState() != render::PARTICLES_PLAYING) return false;
  }
  return true;
}

void BrimParticle::finish() {
  for (const OwnedEmitter& e : emitters) e->SetState(render::PARTICLES_FINISHING);
}

// ---- beams ----

BrimBeamParticle::BrimBeamParticle(float x, float y, BrimUnit* unit, const std::string& name)
    : BrimParticle(std::string()), effectName(name), startX(x), startY(y), target(unit) {
  // The end starts out on the start point, so a beam without a target has length 0 and gets no
  // emitters.
  endX = x;
  endY = y;
  // Has to come before the emitters are added, since their number follows from the length found
  // here.
  aim();
  for (size_t i = emittersFor(length); i > 0; --i) addEmitter();
}

// A started stretch counts as a full one: 60 px need 2 emitters, 70 px need 3.
size_t BrimBeamParticle::emittersFor(float distance) {
  return distance > 0.0f ? static_cast<size_t>(std::ceil(distance / kBeamEmitterSpacing)) : 0;
}

// Follows the target while there is one; after forgetUnit the beam keeps its last end point.
void BrimBeamParticle::aim() {
  if (target != nullptr) {
    endX = target->drawX();
    endY = target->drawY();
  }
  const float dx = endX - startX;
  const float dy = endY - startY;
  length = std::sqrt(dx * dx + dy * dy);
  angle = headingDegrees(dx, dy);
  transform.Reset();
  transform.RotateDegrees(angle);
}

void BrimBeamParticle::addEmitter() {
  if (OwnedEmitter e = loopingEmitter(effectName)) emitters.push_back(std::move(e));
}

void BrimBeamParticle::update(float dt) {
  // A dt of 0.05 adds 0.5, so two such updates bring the beam to its full length.
  grow = std::min(grow + dt * kBeamGrowthRate, 1.0f);
  aim();
  const size_t needed = emittersFor(length);
  // A shorter beam loses one emitter per update, while a longer one gets the emitters it lacks at
  // once.
  if (emitters.size() > needed) {
    OwnedEmitter last = std::move(emitters.back());
    emitters.pop_back();
    last->SetState(render::PARTICLES_FINISHING);
  } else {
    // A missing prototype adds nothing: stop after one failed try.
    for (size_t before = emitters.size(); emitters.size() < needed; before = emitters.size()) {
      addEmitter();
      if (emitters.size() == before) break;
    }
  }
  for (const OwnedEmitter& e : emitters) e->Update(dt);
}

// Emitters stand one segment apart, except that the last is measured back from the end so the beam
// stops at its target. With a segment of 30 and a length of 70, three emitters stand at 0, 30 and
// 40. While the beam grows, these distances are scaled by grow.
math::Point3 BrimBeamParticle::emitterPosition(size_t i) const {
  const size_t n = emitters.size();
  const float d = i + 1 < n ? segment * static_cast<float>(i) : length - segment;
  const float radians = angle * kPi / 180.0f;
  return math::Point3(startX + grow * std::sin(radians) * d, startY + grow * std::cos(radians) * d, 0.0f);
}

void BrimBeamParticle::draw(render::Graphics* graphics) {
  if (graphics == nullptr) return;
  for (size_t i = 0; i < emitters.size(); ++i) {
    const math::Point3 at = emitterPosition(i);
    math::Transform2D t;
    // Turning comes before moving, so the emitter rotates about its own origin and not about the
    // screen's.
    t.RotateDegrees(angle);
    t.Translate(at.x, at.y);
    graphics->DrawParticles(emitters[i].get()).Transform(t);
  }
}

// Reads the unit's position one last time, so it must be called while the unit still exists. The
// beam then goes on to that point.
void BrimBeamParticle::forgetUnit(const BrimUnit* unit) {
  if (unit == nullptr || unit != target) return;
  endX = target->drawX();
  endY = target->drawY();
  target = nullptr;
}

// ---- wave hints ----

BrimWaveHints::BrimWaveHints() : image(uiImage(u"ui/wave_hint")) {}

BrimWaveHints::~BrimWaveHints() { clear(); }

// Moves a point that may lie off the screen to where its whole picture can be seen; x and y are
// the picture's top left corner. On a screen 768 high, a picture 64 high asked for at y 700 ends
// up at 604. A missing image counts as size 0.
void BrimWaveHints::addHint(float pointX, float pointY) {
  auto* icon = new BrimFrameEntry();
  icon->image = image;
  icon->width = image != nullptr ? static_cast<float>(image->GetWidth()) : 0.0f;
  icon->height = image != nullptr ? static_cast<float>(image->GetHeight()) : 0.0f;
  icon->x = std::trunc(std::min(std::max(pointX, 0.0f), kDesignWidth));
  icon->y = std::trunc(std::min(std::max(pointY, 0.0f), kDesignHeight));
  if (icon->x + icon->width > kDesignWidth) icon->x = kDesignWidth - icon->width;
  if (icon->y < kHintMargin) {
    icon->y = kHintMargin;
  } else if (icon->y + icon->height > kDesignHeight - kHintMargin) {
    icon->y = kDesignHeight - kHintMargin - icon->height;
  }
  icons.push_back(icon);
}

void BrimWaveHints::clear() { icons.clear(); }

bool BrimWaveHints::hitTest(float x, float y) const {
  for (const BrimFrameEntry* icon : icons) {
    // The borders do not count as hits, so a hint of size 0 can never be hit.
    if (x > icon->x && x < icon->x + icon->width && y > icon->y && y < icon->y + icon->height) return true;
  }
  return false;
}

// ---- floating icons ----

FloatingIcons::FloatingIcons() {
  kindImages[kImmuneIcon] = uiImage(u"ui/immune");
  kindImages[kMoneyIcon] = uiImage(u"ui/money");
}

FloatingIcons::~FloatingIcons() { clear(); }

// A kind outside the table gives an icon without a picture, though its text is still drawn. The
// list owns the icon: the returned pointer is for filling in the rest and ends when update drops
// the icon.
FloatingIcons::Icon* FloatingIcons::add(float x, float y, int32_t kind) {
  auto* icon = new Icon();
  icon->x = x;
  icon->y = y;
  icon->kind = kind;
  icon->image = kind >= 0 && kind < static_cast<int32_t>(std::size(kindImages)) ? kindImages[kind] : nullptr;
  icons.push_back(icon);
  return icon;
}

// Expired icons are marked first and removed afterwards, so the list does not change while it is
// being walked. A velocityY of -1 moves an icon up 15 px a second.
void FloatingIcons::update(float dt) {
  for (Icon* icon : icons) {
    if (!icon->alive) continue;
    icon->age += dt;
    icon->x += icon->velocityX * kIconSpeed * dt;
    icon->y += icon->velocityY * kIconSpeed * dt;
    icon->alive = icon->age < icon->life;
  }
  icons.keepIf([](const Icon* icon) { return icon->alive; });
}

// With a life of 1 s, an age of 0.9 gives 0.4. A life shorter than the fade time starts out partly
// transparent: 0.2 s begins at 0.8.
float FloatingIcons::alphaOf(const Icon& icon) {
  return icon.age > icon.life - kIconFadeTime ? (icon.life - icon.age) / kIconFadeTime : 1.0f;
}

void FloatingIcons::draw(render::Graphics* graphics) {
  if (graphics == nullptr) return;
  auto* font = screenFont(GameWindow::kMain42_3).Get<render::Font>();
  if (font != nullptr && font->IsLoaded()) graphics->mFont = font;
  for (const Icon* icon : icons) {
    const bool fading = icon->age > icon->life - kIconFadeTime;
    if (fading) graphics->SetColor(1.0f, 1.0f, 1.0f, alphaOf(*icon));
    if (icon->image != nullptr) graphics->DrawImage(icon->image).Align(2, 2).Translate(icon->x, icon->y);
    if (!icon->text.empty() && graphics->mFont != nullptr) {
      auto command = graphics->DrawText(icon->text).Align(0, 2).Scale(kIconTextScale);
      // Added after the scale, so the shift beside the icon stays at its full 14 px.
      command.GetTransform().Translate(icon->x + kIconTextShift, icon->y);
    }
    // Back to white, or the next icon would be drawn with this one's opacity.
    if (fading) graphics->SetColor(1.0f, 1.0f, 1.0f, 1.0f);
  }
}

void FloatingIcons::clear() { icons.clear(); }

// A strict comparison, as the standard sorts require; entries with equal keys keep their order
// only under a stable sort. Neither pointer may be null.
bool drawDepthLess(const BrimFrameEntry* a, const BrimFrameEntry* b) { return a->sortKey < b->sortKey; }
