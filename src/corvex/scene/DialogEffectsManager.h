#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "corvex/foundation/Result.h"
#include "corvex/foundation/Singleton.h"

namespace tinyxml2 {
class XMLElement;
}

namespace render {
class Render;
}

namespace widget {

class Dialog;
class DialogEffects;

// One named entry of the configuration: knows how to build the effect of a dialog.
class DialogEffectsData {
 public:
  DialogEffectsData() = default;
  DialogEffectsData(const DialogEffectsData&) = delete;
  DialogEffectsData& operator=(const DialogEffectsData&) = delete;
  virtual ~DialogEffectsData() = default;

  virtual CXResultEnum Load(const tinyxml2::XMLElement* element) = 0;
  // A new effect for the dialog in out (owned by the frame manager's task once started).
  virtual CXResultEnum CreateEffects(Dialog* dialog, DialogEffects*& out) = 0;
};

class DialogEffectsDataCreatorBase {
 public:
  virtual ~DialogEffectsDataCreatorBase() = default;
  virtual DialogEffectsData* Create() = 0;
};

template <class T>
class DialogEffectsDataCreator : public DialogEffectsDataCreatorBase {
 public:
  DialogEffectsData* Create() override { return new T(); }
};

// The "DialogEffects" section of the game configuration: named effect data by kind, and
// which dialog uses which data. Names compare byte by byte.
class DialogEffectsManager : public base::Singletone<DialogEffectsManager> {
 public:
  DialogEffectsManager();
  ~DialogEffectsManager() override;

  // Preloaded animations are released here, so the resource tables must still exist.
  std::vector<base::SingletoneBase*> GetDependencies() override;

  // A kind already registered fails with 1 (the creator is deleted).
  CXResultEnum RegisterCreator(const std::string& kind, DialogEffectsDataCreatorBase* creator);
  // Reads the section; the first failure is returned (and logged with the element and the
  // attribute), entries read before it stay.
  CXResultEnum Load(const tinyxml2::XMLElement* section);
  // The effect of the dialog by its name: null when the dialog is not listed, 1 when its
  // data name is unknown, else the data's result.
  CXResultEnum CreateEffects(Dialog* dialog, DialogEffects*& out);

  // Forgets every data entry and dialog; the creators stay (tests start from a clean
  // configuration with it).
  void Clear();

  // The renderer handed to the animations (their mesh libraries load textures with it).
  void SetRender(render::Render* render) { mRender = render; }
  render::Render* GetRender() const { return mRender; }

  const std::map<std::string, std::unique_ptr<DialogEffectsData>>& GetEffectData() const { return mEffectData; }
  const std::map<std::string, std::string>& GetDialogs() const { return mDialogs; }

 private:
  std::map<std::string, std::unique_ptr<DialogEffectsDataCreatorBase>> mCreators;
  std::map<std::string, std::unique_ptr<DialogEffectsData>> mEffectData;
  std::map<std::string, std::string> mDialogs;
  render::Render* mRender = nullptr;
};

}  // namespace widget
