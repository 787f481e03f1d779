/*
 * Turns a list of ids into a queue of icon and text pairs and steps through it by clicks. The
 * constructor needs the layout's container open while it makes the icons, so it uses the base
 * constructor without a layout, calls loadLayout itself and closes the container afterwards. From
 * then on click moves the position along the queue and showItem switches the visible icon and the
 * message.
 */
#include "game/screens/HUDUnlockMessage.h"

#include <algorithm>

#include "corvex/files/ImageContainer.h"
#include "corvex/foundation/StringUtils.h"
#include "game/screens/HUD.h"
#include "game/world/BrimFrameEntry.h"
#include "game/world/LocalStrings.h"
#include "game/world/TextUtils.h"

HUDWindow* HUDScreenFactory::unlockMessage(const std::vector<int32_t>& ids) { return new HUDUnlockMessage(ids); }

namespace {

// Id 7 gives "icons/id7", the full layer name that showItem compares with.
std::u16string iconKey(int32_t id) { return u"icons/id" + decimalText(id); }

}  // namespace

HUDUnlockMessage::HUDUnlockMessage(const std::vector<int32_t>& ids) {
  loadLayout(u"brim/data/message");
  std::vector<std::u16string> names;
  if (container != nullptr) container->EnumerateImages(u"icons", false, names, false);
  for (int32_t id : ids) {
    const std::u16string key = iconKey(id);
    bool found = false;
    for (const std::u16string& name : names) {
      if (name != key) continue;
      BrimFrameEntry* icon = createFrameEntry(container.get(), name);
      if (icon == nullptr) continue;
      icon->visible = false;
      icons.push_back(icon);
      frames.push_back(icon);
      found = true;
    }
    // Queued once per id, even when several layers carry its name; an id without an icon is never
    // stepped to.
    if (found) queue.push_back(id);
  }
  container.reset();
  // The icons were appended behind the frames loadLayout had sorted, so the list is sorted again
  // to put them at their own layer depth.
  frames.stableSort(frameEntryLess);
  setFont(screenFont(GameWindow::kMain32_2));
  setText(u"caption", LocalStrings::Instance()->get(u"unlock_caption"));
  setText(u"button", LocalStrings::Instance()->get(u"unlock_button"));
  position = 0;
  if (queue.empty()) {
    setText(u"message", u"");
  } else {
    showItem(queue[0]);
  }
}

void HUDUnlockMessage::showItem(int32_t id) {
  const std::u16string key = iconKey(id);
  for (BrimFrameEntry* icon : icons) {
    const bool shown = icon->name == key;
    icon->visible = shown;
    if (shown) setText(u"message", LocalStrings::Instance()->get(u"unlock_" + decimalText(id)));
  }
}

std::u16string HUDUnlockMessage::click(int32_t x, int32_t y) {
  if (HUDWindow::click(x, y) != u"ok") return {};
  // With two ids the first "ok" makes this 1 and shows queue[1]; the second makes it 2 and answers
  // "ok".
  ++position;
  if (position >= queue.size()) return u"ok";
  showItem(queue[position]);
  return {};
}

void HUDUnlockMessage::draw(render::Graphics* graphics) {
  drawFrames(graphics);
  drawButtons(graphics);
  for (const auto& pair : texts) {
    // drawText falls back on this font, but "caption" still gets the large one from fontFor.
    setFont(screenFont(pair.first == u"button" ? GameWindow::kMain80 : GameWindow::kMain32_2));
    drawText(graphics, pair.first, pair.second);
  }
}
