/*
 * Splits layout names into tokens and draws, hit-tests and animates two kinds of screen button.
 * HUDButtonOver reads its rectangle, caption box and images from a layout container; move, press
 * and release set its hover and state, which update turns into a scale and frame() into the
 * picture to draw. HUDLayerButton is handed its images and keeps them in scene layers around its
 * own origin, so the scene graph scales them together. In both, the hover growth advances only
 * when update is called.
 */
#include "game/screens/HUDButton.h"

#include <algorithm>

#include "corvex/files/ImageContainer.h"
#include "corvex/foundation/StringUtils.h"
#include "corvex/render/Font.h"
#include "corvex/render/Graphics.h"
#include "corvex/render/Texture.h"
#include "corvex/scene/ImageLayer.h"
#include "corvex/scene/TextLayer.h"
#include "game/screens/HUDWindow.h"
#include "game/world/BrimFrameEntry.h"

WideTokenizer::WideTokenizer(const std::u16string& text, char16_t separator, bool skipEmpty)
    : text_(text), separator_(separator), skipEmpty_(skipEmpty) {}

// The last piece has no separator after it, so done_ is set before that piece is handed out and
// the following call returns false. With skipEmpty_, "a__b" cut at '_' gives "a" and "b"; without
// it an empty token comes between them, and an empty text still gives one empty token.
bool WideTokenizer::next(std::u16string& token) {
  while (!done_) {
    const size_t end = text_.find(separator_, cursor_);
    std::u16string piece = text_.substr(cursor_, end == std::u16string::npos ? std::u16string::npos : end - cursor_);
    if (end == std::u16string::npos) {
      done_ = true;
    } else {
      cursor_ = end + 1;
    }
    base::Trim(piece);
    if (piece.empty() && skipEmpty_) continue;
    token = piece;
    return true;
  }
  return false;
}

HUDButton::HUDButton() { font = screenFont(GameWindow::kMain32_1); }

HUDButton::~HUDButton() { font.Release(); }

namespace {

// A layer button's caption wraps at this width.
constexpr float kCaptionWidth = 400.0f;

// A frame of the position rectangle showing the named layout image.
BrimFrameEntry* styleFrame(file::ImageContainer* container, const base::ImageInfo* pos,
                           const std::u16string& imageName) {
  // The caller takes ownership of the entry. Without a position layer the rectangle keeps the
  // entry's own defaults, but the image is still looked up.
  auto* f = new BrimFrameEntry();
  f->visible = true;
  if (pos != nullptr) {
    f->x = pos->x;
    f->y = pos->y;
    f->width = pos->width;
    f->height = pos->height;
  }
  f->image = getPsdLayerImage(container, imageName);
  f->ownsImage = true;
  f->name = base::GetFileTitle(imageName);
  return f;
}

}  // namespace

HUDButtonOver::HUDButtonOver(file::ImageContainer* container, const std::u16string& group) {
  visible = 1;
  xOffset = 0.0f;
  hover = 0;
  scale = 1.0f;
  std::u16string trimmed = group;
  // Only this copy is trimmed; the layer paths below use the group as it was given. "blue_play"
  // gives the style "blue" and the name "play"; a third token would be ignored.
  base::Trim(trimmed);
  WideTokenizer tokens(trimmed, u'_', true);
  std::u16string style;
  tokens.next(style);
  tokens.next(name);
  const std::u16string base = u"button/" + group;
  const base::ImageInfo* pos = container != nullptr ? container->FindImageInfo(base + u"/pos") : nullptr;
  const base::ImageInfo* labelInfo = container != nullptr ? container->FindImageInfo(base + u"/label") : nullptr;
  if (labelInfo != nullptr) {
    hasLabel = 1;
    labelRect[0] = labelInfo->x;
    labelRect[1] = labelInfo->y;
    labelRect[2] = labelInfo->width;
    labelRect[3] = labelInfo->height;
  }
  // Both frames take the same rectangle, so a press changes the picture but not the area that
  // hitTest covers. Neither pointer is null from here on, which hitTest and draw rely on.
  normalFrame.reset(styleFrame(container, pos, u"button/" + style + u"_normal"));
  pressedFrame.reset(styleFrame(container, pos, u"button/" + style + u"_over"));
}

HUDButtonOver::~HUDButtonOver() {
  normalFrame.reset();
  pressedFrame.reset();
}

bool HUDButtonOver::hitTest(int32_t x, int32_t y) {
  if (!visible) return false;
  const BrimFrameEntry* f = frame();
  const float fx = static_cast<float>(x);
  const float fy = static_cast<float>(y);
  return f->x + xOffset <= fx && fx <= f->x + f->width + xOffset && f->y <= fy && fy <= f->y + f->height;
}

void HUDButtonOver::update(float dt) {
  time += dt;
  if (hover == 1) {
    scale = std::min(scale + dt * kHoverGrowthRate, kHoverScale);
  } else {
    scale = std::max(scale - dt, 1.0f);
  }
}

void HUDButtonOver::draw(render::Graphics* graphics) {
  if (!visible || graphics == nullptr) return;
  const BrimFrameEntry* f = frame();
  if (f->image != nullptr) {
    const float cx = f->x + f->width * 0.5f + xOffset;
    const float cy = f->y + f->height * 0.5f;
    graphics->DrawImage(f->image).Align(2, 2).Scale(scale).GetTransform().Translate(cx, cy);
  }
  graphics->SetColor(1.0f, 1.0f, 1.0f, 1.0f);
  // When the font cannot be had, the one already set on the graphics stays in use; the caption is
  // skipped only if there is none at all.
  if (auto* f2 = font.Get<render::Font>()) graphics->mFont = f2;
  if (hasLabel && !label.empty() && graphics->mFont != nullptr) {
    const float lx = labelRect[0] + labelRect[2] * 0.5f + xOffset;
    const float ly = labelRect[1] + labelRect[3] * 0.5f;
    graphics->DrawText(label).Align(2, 2).Scale(scale).GetTransform().Translate(lx, ly);
  }
}

HUDLayerButton::HUDLayerButton(const BrimFrameEntry& normal, const BrimFrameEntry& second,
                               const std::u16string& caption)
    : normalImage(normal.image), secondImage(second.image), imageWidth(normal.width), imageHeight(normal.height) {
  // A present image's real size wins over the size in the layout entry, here and for the second
  // image below.
  if (normalImage != nullptr) {
    imageWidth = static_cast<float>(normalImage->GetWidth());
    imageHeight = static_cast<float>(normalImage->GetHeight());
  }
  normalLayer = std::make_unique<layer::ImageLayer>();
  normalLayer->SetImage(normalImage, false);
  // Half the size up and to the left puts the image's middle on the button's origin, so scaling
  // grows it from the middle. A 200 by 80 image starts at -100, -40.
  normalLayer->SetPosition(-imageWidth / 2.0f, -imageHeight / 2.0f);
  secondLayer = std::make_unique<layer::ImageLayer>();
  secondLayer->SetImage(secondImage, false);
  float sw = second.width;
  float sh = second.height;
  if (secondImage != nullptr) {
    sw = static_cast<float>(secondImage->GetWidth());
    sh = static_cast<float>(secondImage->GetHeight());
  }
  secondLayer->SetPosition(-sw / 2.0f, -sh / 2.0f);
  textLayer = std::make_unique<layer::TextLayer>(screenFont(GameWindow::kMain42_3), caption, kCaptionWidth, 0.0f, 2, 1);
  textLayer->SetAlignment(2, 2);
  // The tree gets plain pointers; the unique_ptr members remain the owners.
  AddChild(normalLayer.get());
  AddChild(secondLayer.get());
  AddChild(textLayer.get());
}

HUDLayerButton::~HUDLayerButton() {
  // The children go in the reverse order of being added, while the Layer base that refers to them
  // still exists.
  textLayer.reset();
  secondLayer.reset();
  normalLayer.reset();
}

bool HUDLayerButton::hitTestButton(int32_t x, int32_t y) const {
  if (!IsVisible()) return false;
  // The rectangle uses the unscaled size, so hover growth does not widen it. A button at 500, 300
  // with a 200 by 80 image answers for x between 400 and 600 and y between 260 and 340.
  const float left = GetPosition().x + normalLayer->GetPosition().x;
  const float top = GetPosition().y + normalLayer->GetPosition().y;
  const float fx = static_cast<float>(x);
  const float fy = static_cast<float>(y);
  return left < fx && fx < left + imageWidth && top < fy && fy < top + imageHeight;
}

void HUDLayerButton::update(float dt) {
  const float before = scale;
  if (hovered) {
    scale = std::min(scale + dt, kHoverScale);
  } else {
    scale = std::max(scale - dt * 0.5f, 1.0f);
  }
  if (scale != before) SetScale(scale, scale, scale);
}
