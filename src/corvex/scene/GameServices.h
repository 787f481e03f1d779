#pragma once

#include <string>

#include "corvex/foundation/Result.h"
#include "corvex/resource/ResourceHandle.h"

namespace base {
class ImageInfo;
}
namespace file {
class ImageContainer;
}
namespace layer {
class ImageLayer;
}
namespace render {
class Image;
class Render;
}  // namespace render

namespace gui {

// What the scene's skinned widgets and dialogs need from the layers above them: the
// application (renderer, image layers, the screen mode) and the game (texts, the click
// sound, the player's volumes, the debug keys, the message-box action, the dialog fonts).
// The application installs itself at start-up and clears it when it goes.
class GameServices {
 public:
  // Application side.
  virtual render::Render* GetRender() const = 0;
  // The named image of the container through the renderer (the caller owns it) and its
  // layout record.
  virtual CXResultEnum LoadImage(const std::u16string& name, file::ImageContainer* container, render::Image** out,
                                 base::ImageInfo* info) = 0;
  // A new image layer that owns the named image of the container, placed at its layout
  // position; info receives the image's layout record (either output may be null on error).
  virtual CXResultEnum CreateImageLayer(const std::u16string& name, file::ImageContainer* container,
                                        layer::ImageLayer** out, int unused, base::ImageInfo* info) = 0;
  // The window's own flag (what is on screen now).
  virtual bool IsWindowedMode() const = 0;
  virtual CXResultEnum SwitchScreenMode() = 0;
  virtual bool IsWindowTooLarge() const = 0;

  // Game side.
  // The text of a key; the key itself when there is none.
  virtual std::u16string GetLocalString(const std::u16string& key) = 0;
  // False (and nothing heard) for a tag nobody knows.
  virtual bool PlaySoundTag(const std::u16string& tag) = 0;
  virtual float GetMusicVolume() = 0;
  virtual float GetSoundVolume() = 0;
  // Store the volume in the player's profile and save it at once.
  virtual CXResultEnum SetMusicVolume(float volume) = 0;
  virtual CXResultEnum SetSoundVolume(float volume) = 0;
  virtual void SetDebugKeys(bool enabled) = 0;
  // The message box's OK with an action name ("restart", "mmenu", "levels").
  virtual void OnMessageBoxAction(const std::u16string& action) = 0;
  // The dialogs' three fonts (empty handles before the game has loaded them).
  virtual resource::ResourceHandle GetCaptionFont() = 0;
  virtual resource::ResourceHandle GetTitleFont() = 0;
  virtual resource::ResourceHandle GetLabelFont() = 0;

 protected:
  ~GameServices() = default;
};

void SetGameServices(GameServices* services);
// Null before the application exists and after it has gone.
GameServices* GetGameServices();

}  // namespace gui
