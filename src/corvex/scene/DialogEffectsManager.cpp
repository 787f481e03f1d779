/*
 * Turns a configuration section into two tables, effect data by name and data name by dialog, and
 * builds the effect of a dialog from them on request. Load picks a creator by element name, lets
 * the new object read its own element and files it under its "name" attribute. CreateEffects later
 * goes from dialog name to data name to data object. That link is tested only at the lookup, so
 * Load accepts a dialog whose data does not exist. A creator must be registered before a Load that
 * meets its kind.
 */
#include "corvex/scene/DialogEffectsManager.h"

#include <tinyxml2.h>

#include <utility>

#include "corvex/foundation/Log.h"
#include "corvex/resource/ResourceManager.h"
#include "corvex/scene/Dialog.h"
#include "corvex/scene/DialogAnimEffects.h"

namespace widget {

DialogEffectsManager::DialogEffectsManager() {
  // The string is the element name Load looks for under Data; the manager owns the creator from
  // here on.
  RegisterCreator("Anim", new DialogEffectsDataCreator<DialogAnimEffectsData>());
}

DialogEffectsManager::~DialogEffectsManager() {
  Clear();
  for (auto& [kind, creator] : mCreators) creator.reset();
  mCreators.clear();
}

void DialogEffectsManager::Clear() {
  for (auto& [name, data] : mEffectData) data.reset();  // in name order
  mEffectData.clear();
  mDialogs.clear();
}

std::vector<base::SingletoneBase*> DialogEffectsManager::GetDependencies() {
  return {resource::ResourceManager::Instance()};
}

CXResultEnum DialogEffectsManager::RegisterCreator(const std::string& kind, DialogEffectsDataCreatorBase* creator) {
  // Ownership is taken before the duplicate check, so that the early return frees the creator as
  // well.
  std::unique_ptr<DialogEffectsDataCreatorBase> owned(creator);
  if (mCreators.count(kind) != 0) return CX_FAIL;
  mCreators.emplace(kind, std::move(owned));
  return CX_OK;
}

CXResultEnum DialogEffectsManager::Load(const tinyxml2::XMLElement* section) {
  // A configuration without the section is valid and leaves both tables as they were.
  if (section == nullptr) return CX_OK;
  if (const tinyxml2::XMLElement* data = section->FirstChildElement("Data")) {
    for (const tinyxml2::XMLElement* e = data->FirstChildElement(); e != nullptr; e = e->NextSiblingElement()) {
      const std::string kind = e->Name();
      auto creator = mCreators.find(kind);
      if (creator == mCreators.end()) {
        CX_LOG(u"DialogEffects: Data/%s is not a known kind of effect data\n") << kind;
        return CX_FAIL;
      }
      const char* name = e->Attribute("name");
      if (name == nullptr) {
        CX_LOG(u"DialogEffects: Data/%s has no \"name\" attribute\n") << kind;
        return CX_FAIL;
      }
      // Held by a unique_ptr so that a failed Load frees the half-read entry on return.
      std::unique_ptr<DialogEffectsData> entry(creator->second->Create());
      if (CXResultEnum r = entry->Load(e); r != CX_OK) {
        CX_LOG(u"DialogEffects: Data/%s \"%s\" could not be loaded (error %d)\n")
            << kind << name << static_cast<int>(r);
        return r;
      }
      // Left with entry (and deleted) when the name is taken.
      if (!mEffectData.try_emplace(name, std::move(entry)).second) {
        CX_LOG(u"DialogEffects: Data/%s \"name\" \"%s\" is used twice\n") << kind << name;
        return CX_FAIL;
      }
    }
  }
  if (const tinyxml2::XMLElement* dialogs = section->FirstChildElement("Dialogs")) {
    for (const tinyxml2::XMLElement* d = dialogs->FirstChildElement(); d != nullptr; d = d->NextSiblingElement()) {
      const char* effects = d->Attribute("effects");
      if (effects == nullptr) {
        CX_LOG(u"DialogEffects: Dialogs/%s has no \"effects\" attribute\n") << std::string(d->Name());
        return CX_FAIL;
      }
      // The element's own name is the dialog name, so it has to equal Dialog::GetName() byte for
      // byte.
      if (!mDialogs.emplace(d->Name(), effects).second) {
        CX_LOG(u"DialogEffects: Dialogs/%s is listed twice\n") << std::string(d->Name());
        return CX_FAIL;
      }
    }
  }
  return CX_OK;
}

CXResultEnum DialogEffectsManager::CreateEffects(Dialog* dialog, DialogEffects*& out) {
  // Cleared first: an unlisted dialog gives CX_OK with a null effect, so callers have to test the
  // pointer as well as the result.
  out = nullptr;
  auto listed = mDialogs.find(dialog->GetName());
  if (listed == mDialogs.end()) return CX_OK;
  auto data = mEffectData.find(listed->second);
  if (data == mEffectData.end()) {
    CX_LOG(u"DialogEffects: dialog \"%s\" names effect data \"%s\", which does not exist\n")
        << dialog->GetName() << listed->second;
    return CX_FAIL;
  }
  return data->second->CreateEffects(dialog, out);
}

}  // namespace widget
