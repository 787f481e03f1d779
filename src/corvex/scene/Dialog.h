#pragma once

#include <string>

#include "corvex/app/Task.h"
#include "corvex/foundation/Result.h"
#include "corvex/scene/Widget.h"

namespace widget {

class Dialog;

// The show and hide behaviour of one dialog: a task under the dialog's frame manager.
class DialogEffects : public base::Task {
 public:
  DialogEffects(bool autoDelete, bool stopWhenNoBlockingChild, bool keepsParentAlive, bool threadSafe)
      : base::Task(autoDelete, stopWhenNoBlockingChild, keepsParentAlive, threadSafe) {}
  // Clears the dialog's pointer to this effect when it still has a dialog.
  ~DialogEffects() override;

  virtual CXResultEnum SetDialog(Dialog* dialog);
  // Starts the appearing; the dialog hears OnShown once it is done.
  virtual CXResultEnum Show() = 0;
  // Starts the disappearing; the dialog is closed at its end.
  virtual CXResultEnum Hide() = 0;
  // Stops the task (it is dropped by its parent) and forgets the dialog.
  virtual CXResultEnum Release();

  Dialog* GetDialog() const { return mDialog; }

 protected:
  Dialog* mDialog = nullptr;
};

// A frame that comes and goes with an optional effect, chosen by its name from the
// dialog-effects configuration when it joins the frame manager. Its own listener part
// (with draw hooks) is its widget listener; its own hit-test part listens on its root layer.
//
// Open: create, Init, queue it on the frame manager (AddModalFrame / AddFrame, deferred).
// Close: Hide(true) to have it deleted once it is gone.
class Dialog : public Frame, public WidgetListener, public WidgetHitTestListener {
 public:
  Dialog();
  ~Dialog() override;

  const ::widget::TypeId& TypeId() const override { return StaticTypeId(); }
  static ::widget::TypeId& StaticTypeId();

  // Derived dialogs build their content here, before they are added.
  virtual CXResultEnum Init() { return CX_OK; }
  // The dialog has finished appearing.
  virtual CXResultEnum OnShown() { return CX_OK; }
  // Queues the removal from the frame manager (with the stored delete-on-close flag). A
  // dialog whose removal is already queued ignores further calls.
  virtual CXResultEnum Close();
  // Plays the effect's hide, or closes at once without an effect.
  virtual CXResultEnum Hide(bool deleteOnClose);
  // Releases the current effect; with a new one it is started under the frame manager and
  // shown, without one the dialog is shown at once.
  virtual CXResultEnum SetEffects(DialogEffects* effects);

  // Run when the frame manager applies the addition: builds the effect from the
  // configuration. An effect that cannot be built is logged and the dialog is shown at once,
  // so a broken configuration never leaves an invisible dialog in the way.
  CXResultEnum OnAttached();

  CXResultEnum OnManagerAttached() override { return OnAttached(); }
  CXResultEnum OnFrameDetached() override;

  const std::string& GetName() const { return mName; }
  void SetName(const std::string& name) { mName = name; }
  DialogEffects* GetEffects() const { return mEffects; }
  bool GetDeleteOnClose() const { return mDeleteOnClose; }
  bool IsClosing() const { return mClosing; }

 protected:
  friend class DialogEffects;

  std::string mName;
  DialogEffects* mEffects = nullptr;  // not owned
  bool mDeleteOnClose = false;
  // The removal is queued; cleared when the dialog joins a manager again.
  bool mClosing = false;
};

// Put on decoration images of a dialog: every event that reaches it is taken. A press or
// double click focuses the owner's frame; a move or drag clears that frame's hover widget.
class TrapHitTestListener : public layer::HitTestListener {
 public:
  explicit TrapHitTestListener(Widget* owner = nullptr) : mOwner(owner) {}
  ~TrapHitTestListener() override = default;

  CXResultEnum OnMouseDown(const math::Point3& point, int32_t button) override;
  CXResultEnum OnMouseDoubleClick(const math::Point3& point, int32_t button) override;
  CXResultEnum OnMouseMove(const math::Point3& point) override;
  CXResultEnum OnMouseDrag(const math::Point3& point) override;
  // Has no caller.
  virtual CXResultEnum OnTrapped(void* /*a*/, void* /*b*/, void* /*c*/) { return CX_OK; }

  Widget* GetOwner() const { return mOwner; }
  void SetOwner(Widget* owner) { mOwner = owner; }

 private:
  CXResultEnum FocusOwnerFrame();
  CXResultEnum ClearOwnerHover();

  Widget* mOwner = nullptr;
};

}  // namespace widget
