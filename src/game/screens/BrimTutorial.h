#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "corvex/foundation/OwnedList.h"
#include "corvex/render/Texture.h"
#include "game/screens/HUDButton.h"

namespace file {
class ImageContainer;
}
namespace layer {
class ImageLayer;
class Layer;
class TextLayer;
}  // namespace layer
namespace render {
class Image;
}
namespace tinyxml2 {
class XMLElement;
}
class BrimFrameEntry;
class BrimProgress;

// One command of a step: a name and a value ("pause" 1, "spot" 3, ...).
class TutorialCommand {
 public:
  void load(const tinyxml2::XMLElement* element);
  // Unknown names do nothing.
  void run() const;

  std::u16string param;
  int32_t value = 0;
};

// One step of the tutorial script: it waits for its activating event, shows a group of the
// tutorial layout and runs its commands, then waits for its completing event. Its state
// lives in the profile: 0 waiting, 1 active, 2 done.
class TutorialStep {
 public:
  void load(const tinyxml2::XMLElement* element);
  // Reads the stored state again first, so changes made elsewhere take effect.
  void onEvent(const std::u16string& name);
  // The state the profile holds for it (its own kept without a profile).
  void readStoredState();
  // Unbound steps (shop other than -1) hold anywhere; bound ones only in their level.
  bool conditionHolds() const;
  void activate();
  void complete();

  int32_t id = 0;
  // Stored in the profile as these numbers.
  static constexpr int32_t kWaiting = 0;
  static constexpr int32_t kActive = 1;
  static constexpr int32_t kDone = 2;
  int32_t state = kWaiting;
  std::u16string activateEvent;
  std::u16string completeEvent;
  int32_t level = 0;
  int32_t episode = 0;
  int32_t shop = 0;
  std::vector<TutorialCommand> onActivate;
  std::vector<TutorialCommand> onComplete;
  std::u16string folder;
  std::map<std::u16string, std::u16string> texts;  // by full layer name
};

// The skip button: a press on it asks whether to switch the tutorial off.
class TutorialButton : public HUDLayerButton {
 public:
  TutorialButton(const BrimFrameEntry& normal, const BrimFrameEntry& second, const std::u16string& caption);
  void click(int32_t x, int32_t y) override;
};

// The tutorial script of "brim/tutorial.xml", driven by named game events. A shown step's
// pictures and texts and the skip button hang under the root board's layer, over the level
// and the HUD. It reaches the player's progress through the level map whenever it needs it.
class BrimTutorial {
 public:
  // Created on first use (after the level map exists).
  static BrimTutorial* Instance();
  // Whether it has been created (the map's teardown hides it only then).
  static bool Exists();
  // Gone, so that the next use reads the script and the profile anew (tests).
  static void Destroy();

  BrimTutorial();
  ~BrimTutorial();
  BrimTutorial(const BrimTutorial&) = delete;
  BrimTutorial& operator=(const BrimTutorial&) = delete;

  void onEvent(const std::u16string& name);
  // The skip button's press, hover and growth, while a step is up and the tutorial is on.
  void onTouchUp(int32_t x, int32_t y);
  void onTouchMove(int32_t x, int32_t y);
  void update(float dt);
  // While the game is paused the step's pictures and the skip button are hidden.
  void suspend();
  void resume();
  // Steps begun but not finished start over at a level start; the tutorial's hold on the
  // game (blocks, forced spot, drop chance) is let go.
  void rewindSteps();
  // Another profile: its switch and step states.
  void reload();
  // Off for this profile (the skip was confirmed).
  void disable();
  void hide();
  void show(TutorialStep* step);

  // The picture of a layer, or null for a text place. Tests put their own loader in.
  static std::function<render::Image*(file::ImageContainer*, const std::u16string&)> pictureLoader;

  base::OwnedList<TutorialStep> steps;  // file order
  uint8_t savedVisible = 0;
  uint8_t enabled = 0;
  uint8_t visible = 0;                                        // a step is up and the skip button takes presses
  std::unique_ptr<file::ImageContainer> container;            // "brim/data/tutorial"
  std::vector<std::unique_ptr<layer::ImageLayer>> pictures;   // of the shown step
  std::vector<std::unique_ptr<layer::TextLayer>> textLayers;  // of the shown step
  std::unique_ptr<layer::Layer> pictureContainer;
  std::unique_ptr<layer::Layer> textContainer;
  std::unique_ptr<TutorialButton> skipButton;
  std::unique_ptr<render::Image> skipImages[2];  // the button only shows them

  // What reached the tutorial, for the checks of the event posters: the latest events
  // (bounded), the level-start rewinds, the real time and the last pointer.
  std::vector<std::u16string> events;
  int32_t rewinds = 0;
  float time = 0.0f;
  int32_t pointerX = 0;
  int32_t pointerY = 0;

 private:
  // The stored half of the rewind.
  void rewindStoredSteps();
};

// The steps of a tutorial script in file order; none when it does not parse or lacks the
// tutorial root.
base::OwnedList<TutorialStep> loadTutorialSteps(const std::string& text);
// The progress store of the level map, or null.
BrimProgress* tutorialProgress();
