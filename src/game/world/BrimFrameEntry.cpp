/*
 * Holds the shared base for drawable pictures, the HUD button built on it, and the helpers that
 * fill entries and scene layers from a layout container. A button's hit test sets its state,
 * update turns that state into a scale over time, and draw uses the scale through placement. Image
 * ownership differs by origin: an entry made from a layout layer deletes its picture, a copied
 * entry does not.
 */
#include "game/world/BrimFrameEntry.h"

#include <algorithm>

#include "corvex/files/ImageContainer.h"
#include "corvex/foundation/Log.h"
#include "corvex/render/Graphics.h"
#include "corvex/render/Texture.h"
#include "corvex/scene/ImageLayer.h"
#include "game/world/BrimMap.h"
#include "game/world/DesignSize.h"
#include "game/world/Game.h"
#include "game/world/MapView.h"

BrimFrameEntry::BrimFrameEntry() = default;

BrimFrameEntry::~BrimFrameEntry() {
  if (ownsImage) delete image;
}

CXResultEnum BrimFrameEntry::draw(render::Graphics* /*graphics*/, float /*scale*/) { return CX_OK; }
bool BrimFrameEntry::hitTest(int /*x*/, int /*y*/) { return false; }
void BrimFrameEntry::update(float /*dt*/) {}

math::Point3 viewCentre() {
  const BrimMap* map = Game::getMap();
  if (map == nullptr) return math::Point3(kDesignCentreX, kDesignCentreY, 0.0f);
  // The rectangle is x, y, width, height: {100, 0, 800, 600} gives the centre (500, 300).
  const float* v = map->view().viewRect();
  return math::Point3(v[0] + v[2] * 0.5f, v[1] + v[3] * 0.5f, 0.0f);
}

// The test has a side effect: a miss releases the button, so update starts shrinking it.
bool BrimButtonFrame::hitTest(int px, int py) {
  const float fx = static_cast<float>(px);
  const float fy = static_cast<float>(py);
  state = (fx > x && fx < x + width && fy > y && fy < y + height) ? kPressed : kReleased;
  return state == kPressed;
}

void BrimButtonFrame::update(float dt) {
  if (state == kPressed) {
    // The clamp keeps a long frame from overshooting: from 1.0, a dt of 0.5 would give 1.25 but
    // stops at 1.1.
    scale = std::min(scale + dt * kHoverGrowthRate, kHoverScale);
  } else {
    scale = std::max(scale - dt, 1.0f);
  }
}

math::Transform2D BrimButtonFrame::placement(float s) const {
  const math::Point3 centre = viewCentre();
  math::Transform2D t;
  t.Scale(scale, scale);
  // Coordinates become relative to the view centre here, so the second scale moves the button
  // towards or away from that centre as well as resizing it. With the view centre at 500, a button
  // centred at 125 sits at -375; s = 0.5 makes that -187.5, and the last step puts it at 312.5.
  t.Translate(x + width * 0.5f - centre.x, y + height * 0.5f - centre.y);
  t.Scale(s, s);
  t.Translate(centre.x, centre.y);
  return t;
}

CXResultEnum BrimButtonFrame::draw(render::Graphics* graphics, float s) {
  if (graphics == nullptr || image == nullptr) return CX_OK;
  graphics->SetColor(colour);
  graphics->DrawImage(image).Align(2, 2).Transform(placement(s));
  return CX_OK;
}

BrimFrameEntry* copyFrameEntry(const BrimFrameEntry& source) {
  // ownsImage is left at its default of false, so the source's picture must outlive the copy.
  // Shader, record and emitter are shared pointers too. A field added to the class has to be added
  // here as well.
  auto* copy = new BrimFrameEntry();
  copy->shader = source.shader;
  copy->shaderColour = source.shaderColour;
  copy->colour = source.colour;
  copy->image = source.image;
  copy->name = source.name;
  copy->additive = source.additive;
  copy->flipped = source.flipped;
  copy->x = source.x;
  copy->y = source.y;
  copy->width = source.width;
  copy->height = source.height;
  copy->layerIndex = source.layerIndex;
  copy->transform = source.transform;
  copy->sortKey = source.sortKey;
  copy->record = source.record;
  copy->emitter = source.emitter;
  copy->tag = source.tag;
  copy->visible = source.visible;
  return copy;
}

const base::ImageInfo* findPsdLayer(file::ImageContainer* container, const std::u16string& layerName) {
  if (container == nullptr) return nullptr;
  return container->FindImageInfo(layerName);
}

render::Image* getPsdLayerImage(file::ImageContainer* container, const std::u16string& layerName) {
  if (gGame == nullptr || container == nullptr) return nullptr;
  return gGame->LoadImage(layerName, container);
}

BrimFrameEntry* createFrameEntry(file::ImageContainer* container, const std::u16string& layerName) {
  const base::ImageInfo* info = findPsdLayer(container, layerName);
  if (info == nullptr) {
    CX_LOG(u"Layout layer '%s' is missing.\n") << layerName;
    return nullptr;
  }
  auto* entry = new BrimFrameEntry();
  entry->x = info->x;
  entry->y = info->y;
  entry->width = info->width;
  entry->height = info->height;
  entry->name = info->name;
  entry->layerIndex = info->index;
  // This can be null if the image fails to load; the entry is still returned with its rectangle,
  // so users must check image.
  entry->image = getPsdLayerImage(container, layerName);
  entry->ownsImage = true;
  entry->visible = true;
  return entry;
}

void setImageLayerFromPsd(layer::ImageLayer* imageLayer, file::ImageContainer* container,
                          const std::u16string& layerName, const math::Point3& origin) {
  if (imageLayer == nullptr) return;
  const base::ImageInfo* info = findPsdLayer(container, layerName);
  if (info == nullptr) {
    CX_LOG(u"Layout layer '%s' is missing.\n") << layerName;
    return;
  }
  imageLayer->SetImage(getPsdLayerImage(container, layerName), true);
  // The layout supplies only x and y, so the layer keeps its own z. A picture at x 300 with an
  // origin at 100 lands at 200.
  const math::Point3 position(info->x - origin.x, info->y - origin.y, imageLayer->GetPosition().z);
  if (imageLayer->GetPosition() != position) imageLayer->SetPosition(position);
}

// Equal indices compare false both ways, as std::sort requires; neither pointer may be null.
bool frameEntryLess(const BrimFrameEntry* a, const BrimFrameEntry* b) { return a->layerIndex < b->layerIndex; }

void detachLayer(layer::Layer* layer) {
  if (layer != nullptr && layer->GetParent() != nullptr) layer->GetParent()->RemoveChild(layer);
}
