// The level map's path network: points, links and the walks along them.
#include <tinyxml2.h>

#include "corvex/foundation/Log.h"
#include "corvex/render/Graphics.h"
#include "game/model/ParamSet.h"
#include "game/world/BrimMap.h"
#include "game/world/BrimPaths.h"
#include "game/world/MapContent.h"
#include "game/world/MapView.h"

namespace {

// Holds the level's network of points and links and answers questions about it. Points and links
// are read from the level file and scaled into map units on loading. A link stores only the ids of
// its two ends and one anchor; linkCurve looks the points up and makes a curve of them, and the
// length, normal, walking and dot code all go through it. So points must be loaded before a link
// can be measured, and each caller has its own answer for a link whose end is missing.
constexpr float kLinkStep = 0.001f;
constexpr float kLengthStep = 0.1f;
constexpr float kDotSpacing = 25.0f;

// A missing element, a missing attribute or unreadable text leaves the 0 it starts with.
float floatAttribute(const tinyxml2::XMLElement* element, const char* name) {
  float value = 0.0f;
  if (element != nullptr) element->QueryFloatAttribute(name, &value);
  return value;
}

int32_t intAttribute(const tinyxml2::XMLElement* element, const char* name) {
  int value = 0;
  if (element != nullptr) element->QueryIntAttribute(name, &value);
  return value;
}

// Only exactly 1 counts as set; a point without parameters has no flags.
bool flaggedOne(const BrimPoint* point, const char* name) {
  return point->params != nullptr && point->params->getFloat(name) == 1.0f;
}

}  // namespace

BrimPoint::BrimPoint(const tinyxml2::XMLElement* element, float scale)
    : id(intAttribute(element, "id")),
      x(floatAttribute(element, "x")),
      y(floatAttribute(element, "y")),
      params(std::make_unique<ParamSet>(element)) {
  CX_LOG(u"new brim point (%g, %g)#%d!\n") << x << y << id;
  // Scaled after the log line, which therefore shows the file's own numbers.
  x *= scale;
  y *= scale;
}

// Defined here, where ParamSet is a complete type, as deleting it through the unique_ptr requires.
BrimPoint::~BrimPoint() = default;

BrimLink::BrimLink(const tinyxml2::XMLElement* element, float scale)
    : sid(intAttribute(element, "sid")),
      eid(intAttribute(element, "eid")),
      anchor_x(floatAttribute(element, "anchor_x") * scale),
      anchor_y(floatAttribute(element, "anchor_y") * scale) {
  CX_LOG(u"link loaded!\n");
}

// If two points share an id, the first in the file hides the other.
BrimPoint* BrimMap::findPoint(int32_t id) const {
  for (BrimPoint* p : content_.points()) {
    if (p->id == id) return p;
  }
  return nullptr;
}

BrimPoint* BrimMap::findSpawn() const {
  for (BrimPoint* p : content_.points()) {
    if (flaggedOne(p, "spawn")) return p;
  }
  return nullptr;
}

BrimPoint* BrimMap::findGoal() const {
  for (BrimPoint* p : content_.points()) {
    if (flaggedOne(p, "goal")) return p;
  }
  return nullptr;
}

// -1 stands for the first point flagged as spawn; any other value is a point's id. Null when there
// is no such point.
BrimPoint* BrimMap::waveSpawn(int32_t spawn) const { return spawn == -1 ? findSpawn() : findPoint(spawn); }

// Direction does not matter: a link 3-7 is found for 3 and 7 in either order.
BrimLink* BrimMap::findLink(const BrimPoint* a, const BrimPoint* b) const {
  if (a == nullptr || b == nullptr) return nullptr;
  for (BrimLink* l : content_.links()) {
    const bool hasA = l->sid == a->id || l->eid == a->id;
    const bool hasB = l->sid == b->id || l->eid == b->id;
    if (hasA && hasB) return l;
  }
  return nullptr;
}

// False leaves out untouched, so callers must not use the curve then.
bool BrimMap::linkCurve(const BrimLink* link, BrimCurve& out) const {
  if (link == nullptr) return false;
  const BrimPoint* start = findPoint(link->sid);
  const BrimPoint* end = findPoint(link->eid);
  if (start == nullptr || end == nullptr) return false;
  out.p0 = {start->x, start->y};
  out.anchor = {link->anchor_x, link->anchor_y};
  out.p2 = {end->x, end->y};
  return true;
}

// Adds up straight pieces between samples of the curve, so a bent link measures a little short. A
// link with a missing end has length 0.
float BrimMap::linkLength(const BrimLink* link) const {
  BrimCurve curve;
  if (!linkCurve(link, curve)) return 0.0f;
  BrimVec2 previous = curvePoint(curve, 0.0f);
  float length = 0.0f;
  for (float t = 0.0f; t <= 1.0f; t += kLengthStep) {
    const BrimVec2 p = curvePoint(curve, t);
    length += pointDistance(previous.x, previous.y, p.x, p.y);
    previous = p;
  }
  return length;
}

BrimVec2 BrimMap::linkNormalAt(const BrimLink* link, float t) const {
  BrimCurve curve;
  if (!linkCurve(link, curve)) return {};
  return linkCurveNormal(curve, t);
}

// Steps the curve parameter from t0 until the summed distance is reached, and returns that
// parameter. The offset shifts the walked line sideways along the normal, so the outside of a bend
// takes longer than the inside. On an evenly paced straight link 100 long, each step covers 0.1,
// so a distance of 25 moves t by about 0.25. Returns 1 when the link ends first or cannot be
// resolved.
float BrimMap::advanceOnLink(const BrimLink* link, float t0, float distance, float offset) const {
  BrimCurve curve;
  if (!linkCurve(link, curve)) return 1.0f;
  auto at = [&](float t) {
    const BrimVec2 p = curvePoint(curve, t);
    const BrimVec2 n = linkCurveNormal(curve, t);
    return BrimVec2{p.x + offset * n.x, p.y + offset * n.y};
  };
  float t = t0;
  BrimVec2 previous = at(t);
  float sum = 0.0f;
  for (;;) {
    const BrimVec2 p = at(t);
    sum += pointDistance(previous.x, previous.y, p.x, p.y);
    if (sum >= distance) return t;
    previous = p;
    t += kLinkStep;
    if (t > 1.0f) return 1.0f;
  }
}

void BrimMap::loadPoints(const tinyxml2::XMLElement* element) {
  // Cleared before the null test, so a file without points does not keep the last level's.
  content_.clearPoints();
  if (element == nullptr) return;
  for (const auto* child = element->FirstChildElement(); child != nullptr; child = child->NextSiblingElement()) {
    content_.addPoint(new BrimPoint(child, view_.coordScale()));
  }
}

void BrimMap::loadLinks(const tinyxml2::XMLElement* element) {
  content_.clearLinks();
  if (element == nullptr) return;
  for (const auto* child = element->FirstChildElement(); child != nullptr; child = child->NextSiblingElement()) {
    // The ends are not looked up here; validateLevel refuses a link that names a missing point.
    content_.addLink(new BrimLink(child, view_.coordScale()));
  }
}

std::vector<BrimVec2> BrimMap::pathDotPositions() const {
  std::vector<BrimVec2> dots;
  for (const BrimLink* link : content_.links()) {
    BrimCurve curve;
    if (!linkCurve(link, curve)) continue;
    float t = 0.0f;
    // Each link gets a dot at its start, however short it is, and the spacing begins anew there. A
    // link 90 long has dots near 0, 25, 50 and 75; the next walk runs into the end, returns 1 and
    // stops the loop.
    do {
      dots.push_back(curvePoint(curve, t));
      t = advanceOnLink(link, t, kDotSpacing, 0.0f);
    } while (t < 1.0f);
  }
  return dots;
}

void BrimMap::drawPathDots(render::Graphics* graphics, render::Image* dotImage) const {
  if (graphics == nullptr) return;
  if (dotImage != nullptr) {
    for (const BrimVec2& p : pathDotPositions()) {
      graphics->DrawImage(dotImage).Align(2, 2).Translate(p.x, p.y);
    }
  }
  // Flushes even when there is no dot image to draw.
  graphics->Flush();
}
