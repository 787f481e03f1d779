/*
 * Builds a window's frames, buttons and text rectangles from the layers of a layout, then draws
 * them and answers clicks by button name. loadLayout fills the three collections, and drawing and
 * hit tests work from those entries without the container. Texts are kept apart from their
 * rectangles: setText stores a string under a key, and drawText looks for the rectangle with the
 * same key. Frames and texts go through placement, so the window's offset and scale move them
 * together.
 */
#include "game/screens/HUDWindow.h"

#include <algorithm>

#include "corvex/files/FileManager.h"
#include "corvex/files/ImageContainer.h"
#include "corvex/foundation/StringUtils.h"
#include "corvex/render/Font.h"
#include "corvex/render/Graphics.h"
#include "game/world/BrimFrameEntry.h"
#include "game/world/SoundTags.h"

void playSoundTag(const std::u16string& tag) { w9::SoundTags::Instance()->play(tag); }

HUDWindow::HUDWindow() { font = screenFont(GameWindow::kMain42_3); }

// The entries keep their own rectangles, names and pictures, so the container can be closed as
// soon as they are made.
HUDWindow::HUDWindow(const std::u16string& layout) {
  loadLayout(layout);
  container.reset();
  font = screenFont(GameWindow::kMain42_3);
}

HUDWindow::~HUDWindow() {
  for (auto& entry : textRects) entry.second.reset();
  textRects.clear();
  buttons.clear();
  frames.clear();
  font.Release();
  container.reset();
}

namespace {

void takeRect(BrimFrameEntry& entry, const base::ImageInfo& info) {
  entry.x = info.x;
  entry.y = info.y;
  entry.width = info.width;
  entry.height = info.height;
}

}  // namespace

// Entries are added to what the window already has: a second call appends frames and buttons,
// while a text rectangle with a known key replaces the earlier one.
void HUDWindow::loadLayout(const std::u16string& layout, bool buttonPictures) {
  container.reset();  // the old layout is closed before the new one opens
  container.reset(file::FileManager::Instance()->OpenImageContainer(layout));
  // A layout that does not open leaves the window without new entries; it can still be updated and
  // drawn.
  if (container == nullptr) return;

  std::vector<std::u16string> names;
  container->EnumerateImages(u"", false, names, false);
  for (const std::u16string& name : names) {
    const base::ImageInfo* info = container->FindImageInfo(name);
    if (info == nullptr) continue;
    auto* frame = new BrimFrameEntry();
    takeRect(*frame, *info);
    // Frames keep the full layer name, which is what setFrameVisible expects; buttons and texts
    // are shortened to their title.
    frame->name = name;
    frame->layerIndex = info->index;
    frame->image = getPsdLayerImage(container.get(), name);
    frame->ownsImage = true;
    frame->visible = true;
    frames.push_back(frame);
  }

  names.clear();
  container->EnumerateImages(u"button", true, names, false);
  for (const std::u16string& name : names) {
    const base::ImageInfo* info = container->FindImageInfo(name);
    if (info == nullptr) continue;
    auto* button = new BrimButtonFrame();
    takeRect(*button, *info);
    // A layer "button/ok" becomes "ok", the name that click answers and findButton looks for.
    button->name = base::GetFileTitle(name);
    if (buttonPictures) button->image = getPsdLayerImage(container.get(), name);
    button->ownsImage = true;
    buttons.push_back(button);
  }

  names.clear();
  container->EnumerateImages(u"text", false, names, false);
  for (const std::u16string& name : names) {
    const base::ImageInfo* info = container->FindImageInfo(name);
    if (info == nullptr) continue;
    auto rect = std::make_unique<BrimFrameEntry>();
    takeRect(*rect, *info);
    rect->name = name;
    // The key is the title, so the text set as "caption" is drawn in the rectangle of the layer
    // "text/caption".
    textRects[base::GetFileTitle(name)] = std::move(rect);
  }

  // Drawing follows the list, so this order decides which frame covers which. Buttons are left in
  // layout order, and that order decides which of two overlapping ones is hit.
  frames.stableSort(frameEntryLess);
}

BrimButtonFrame* HUDWindow::findButton(const std::u16string& name) const {
  for (BrimButtonFrame* b : buttons)
    if (b->name == name) return b;
  return nullptr;
}

// Replacing in place keeps the drawing order of the texts and leaves one entry per key.
void HUDWindow::setText(const std::u16string& key, const std::u16string& text) {
  for (auto& pair : texts) {
    if (pair.first == key) {
      pair.second = text;
      return;
    }
  }
  texts.emplace_back(key, text);
}

// The pointer leads into the vector: a later setText may change the string behind it, or move it
// when a new key is appended.
const std::u16string* HUDWindow::findText(const std::u16string& key) const {
  for (const auto& pair : texts)
    if (pair.first == key) return &pair.second;
  return nullptr;
}

void HUDWindow::setFrameVisible(const std::u16string& name, bool visible) {
  // No early end, since several layers may share a name.
  for (BrimFrameEntry* f : frames)
    if (f->name == name) f->visible = visible;
}

void HUDWindow::setFont(const resource::ResourceHandle& handle) { font = handle; }

bool HUDWindow::contains(const BrimFrameEntry& e, int32_t x, int32_t y) {
  const float fx = static_cast<float>(x);
  const float fy = static_cast<float>(y);
  // An entry at x 10 with width 20 contains 10 to 30, so two neighbours sharing an edge both
  // contain it and the first in the list wins.
  return e.x <= fx && fx <= e.x + e.width && e.y <= fy && fy <= e.y + e.height;
}

int32_t HUDWindow::hitTest(int32_t x, int32_t y) {
  for (size_t i = 0; i < buttons.size(); ++i)
    if (contains(*buttons[i], x, y)) return static_cast<int32_t>(i);
  return -1;
}

std::u16string HUDWindow::click(int32_t x, int32_t y) {
  for (BrimButtonFrame* b : buttons) {
    // A hidden button is passed over and does not block a shown one under it.
    if (!b->visible || !contains(*b, x, y)) continue;
    playSoundTag(u"simple");
    return b->name;
  }
  return {};
}

void HUDWindow::onTouchMove(int32_t x, int32_t y) {
  pointerX = x;
  pointerY = y;
  for (BrimButtonFrame* b : buttons) b->hitTest(x, y);
}

void HUDWindow::update(float dt) {
  time += dt;
  for (BrimButtonFrame* b : buttons) b->update(dt);
}

math::Transform2D HUDWindow::placement(float x, float y) const {
  const math::Point3 c = viewCentre();
  math::Transform2D t;
  // The steps take the point relative to the centre, scale it and move it back. With the centre at
  // 500, no offset and scale 0.5, x 600 becomes 100, then 50, then 550.
  t.Translate(x + offsetX - c.x, y + offsetY - c.y);
  t.Scale(scale, scale);
  t.Translate(c.x, c.y);
  return t;
}

resource::ResourceHandle HUDWindow::fontFor(const std::u16string& key) const {
  if (key == u"caption" || key == u"levelResult") return screenFont(GameWindow::kMain80);
  return font;
}

void HUDWindow::draw(render::Graphics* graphics) {
  drawFrames(graphics);
  drawButtons(graphics);
  drawTexts(graphics);
}

void HUDWindow::drawFrames(render::Graphics* graphics) {
  if (graphics == nullptr) return;
  for (BrimFrameEntry* f : frames) {
    if (!f->visible || f->image == nullptr) continue;
    graphics->DrawImage(f->image).Transform(placement(f->x, f->y));
  }
}

void HUDWindow::drawButtons(render::Graphics* graphics) {
  if (graphics == nullptr) return;
  for (BrimButtonFrame* b : buttons)
    if (b->visible) b->draw(graphics, scale);
  // Back to white, so that a colour set while drawing the buttons does not tint what follows.
  graphics->SetColor(1.0f, 1.0f, 1.0f, 1.0f);
}

void HUDWindow::drawTexts(render::Graphics* graphics) {
  for (const auto& pair : texts) drawText(graphics, pair.first, pair.second);
}

void HUDWindow::drawText(render::Graphics* graphics, const std::u16string& key, const std::u16string& text) {
  if (graphics == nullptr) return;
  const resource::ResourceHandle chosen = fontFor(key);
  // When the handle yields no font, the one already set on the graphics is used; with none there
  // either, the text is skipped.
  if (auto* f = chosen.Get<render::Font>()) graphics->mFont = f;
  auto found = textRects.find(key);
  // A text whose key has no rectangle in the layout is kept but not drawn.
  if (found == textRects.end()) return;
  const BrimFrameEntry& r = *found->second;
  if (graphics->mFont == nullptr) return;
  graphics->SetColor(r.colour);
  auto command = graphics->DrawTextBox(text, r.width, 0.0f, 2, 1).Align(2, 2).Scale(1.0f);
  // Placed by the middle of the rectangle: x 100 and width 200 give 200 before offset and scale.
  command.GetTransform() = placement(r.x + r.width * 0.5f, r.y + r.height * 0.5f);
}
