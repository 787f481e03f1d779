#include "game/screens/HUDIngameMenu.h"

#include <algorithm>

#include "corvex/render/Graphics.h"
#include "game/screens/HUD.h"
#include "game/screens/HUDButton.h"
#include "game/screens/HUDModalMessage.h"
#include "game/world/BrimFrameEntry.h"
#include "game/world/LocalStrings.h"

namespace {

const char16_t kEmblem[] = u"main_menu_ico";

}  // namespace

HUDWindow* HUDScreenFactory::pauseMenu() { return new HUDIngameMenu(); }

HUDIngameMenu::HUDIngameMenu() {
  loadLayout(u"brim/data/ingame");
  setFont(screenFont(GameWindow::kMain80));
  setText(u"caption", LocalStrings::Instance()->get(u"ingame_caption"));
  frames.stableSort(frameEntryLess);
}

void HUDIngameMenu::loadLayout(const std::u16string& layout) {
  HUDWindow::loadLayout(layout, false);
  buttons.clear();    // answers come from the captioned buttons only
  captioned.clear();  // the old ones go before the new ones are made
  captioned = buildCaptionedButtons(container.get());
  for (HUDButtonOver* b : captioned) b->font = screenFont(GameWindow::kMain80);
  for (BrimFrameEntry* f : frames) f->visible = f->name != kEmblem;
}

void HUDIngameMenu::draw(render::Graphics* graphics) {
  HUDCaptionedWindow::draw(graphics);
  if (graphics == nullptr) return;
  // Whatever its visible flag says: the emblem sits on top of the buttons.
  for (BrimFrameEntry* f : frames) {
    if (f->name != kEmblem || f->image == nullptr) continue;
    graphics->DrawImage(f->image).Transform(placement(f->x, f->y));
  }
}
