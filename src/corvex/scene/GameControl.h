#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "corvex/foundation/Math.h"
#include "corvex/foundation/Result.h"
#include "corvex/resource/ResourceHandle.h"
#include "corvex/scene/Layer.h"

namespace file {
class ImageContainer;
}
namespace layer {
class HitTestListener;
class ImageLayer;
class TextLayer;
}  // namespace layer
namespace widget {
class TrapHitTestListener;
class Widget;
}  // namespace widget

namespace gui {

// How a layer added through a helper takes the mouse.
enum InputModeEnum : int32_t {
  INPUT_AS_IS = 0,
  INPUT_NONE = 1,  // never hit
  INPUT_TRAP = 2,  // presses focus the owner's frame and go no further
};

// Builds one widget's look from the named images of a layout: image layers at their layout
// places, text labels, each put under a parent layer with an input mode. Everything added
// here is owned here, whoever holds it as a child.
class GameControlHelper {
 public:
  GameControlHelper();
  virtual ~GameControlHelper();
  GameControlHelper(const GameControlHelper&) = delete;
  GameControlHelper& operator=(const GameControlHelper&) = delete;

  // Opens the layout through the file manager; 1 when there is none. parent null: the
  // owner's layer.
  CXResultEnum Init(const std::u16string& path, widget::Widget* owner, layer::HitTestListener* listener,
                    layer::Layer* parent, bool ownsContainer);
  CXResultEnum Init(file::ImageContainer* container, widget::Widget* owner, layer::HitTestListener* listener,
                    layer::Layer* parent, bool ownsContainer);

  // A new image layer of the entry at its layout position, reporting to the helper's
  // listener; not attached and not recorded. rect receives the entry's layout rectangle.
  CXResultEnum LoadImage(const std::u16string& name, math::Rect* rect, layer::ImageLayer** out);
  // The entry's image placed relative to the helper's parent layer (whatever parent it is
  // put under), drawn below (AddImage) or above (AddImageOnTop) the parent's children.
  CXResultEnum AddImage(const std::u16string& name, int32_t mode, layer::Layer* parent, layer::ImageLayer** out);
  CXResultEnum AddImageOnTop(const std::u16string& name, int32_t mode, layer::Layer* parent, layer::ImageLayer** out);
  // Takes ownership of the layer; parent null: the helper's parent layer.
  CXResultEnum AddLayer(layer::Layer* layer, int32_t mode, layer::Layer* parent);
  CXResultEnum AddLayerOnTop(layer::Layer* layer, int32_t mode, layer::Layer* parent);
  // A text centred on the parent's origin.
  CXResultEnum AddLabel(const resource::ResourceHandle& font, const std::u16string& text, int32_t mode,
                        layer::Layer* parent, layer::TextLayer** out);
  // Made on first use, bound to the owner.
  layer::HitTestListener* GetTrapListener();

  file::ImageContainer* GetContainer() const { return mContainer; }
  widget::Widget* GetOwner() const { return mOwner; }
  layer::Layer* GetParentLayer() const { return mParentLayer; }
  const std::vector<layer::Layer*>& GetAddedLayers() const { return mAdded; }

 private:
  CXResultEnum AddImageAt(const std::u16string& name, int32_t mode, layer::Layer* parent, bool onTop,
                          layer::ImageLayer** out);
  void ApplyMode(layer::Layer* layer, int32_t mode);

  std::vector<layer::Layer*> mAdded;
  file::ImageContainer* mContainer = nullptr;
  bool mOwnsContainer = false;
  widget::Widget* mOwner = nullptr;
  layer::Layer* mParentLayer = nullptr;
  layer::HitTestListener* mListener = nullptr;
  std::unique_ptr<widget::TrapHitTestListener> mTrap;
};

// A layer over a fixed set of state layers loaded through its own helper, whose origin
// moves to the centre of their united layout rectangle so that the widget scales about
// it. The control itself takes no hits; its images do.
class GameControl : public layer::Layer {
 public:
  static constexpr int32_t kMaxStates = 3;
  // count state slots, at most kMaxStates.
  explicit GameControl(int32_t count) : mStateCount(count < kMaxStates ? count : kMaxStates) {}
  // The state layers, then what the helper added.
  ~GameControl() override;

  // An empty name changes nothing.
  CXResultEnum AddStateImage(int32_t index, const std::u16string& name, layer::ImageLayer** out);
  // Merges a layout rectangle, cut to whole pixels, into the control's rectangle.
  void AbsorbRect(const math::Rect& rect);
  void CenterOnImages();

  GameControlHelper& GetHelper() { return mHelper; }
  layer::Layer* GetStateLayer(int32_t index) const {
    return index >= 0 && index < mStateCount ? mStates[index].get() : nullptr;
  }
  bool IsRectSet() const { return mRectSet; }
  // x, y, width, height.
  const int32_t* GetRect() const { return mRect; }

 protected:
  GameControlHelper mHelper;
  int32_t mRect[4] = {0, 0, 0, 0};
  bool mRectSet = false;
  std::unique_ptr<layer::Layer> mStates[kMaxStates];
  int32_t mStateCount;
};

}  // namespace gui
