/*
 * Reads a layout exported as a folder: layers.xml describes the layers, and their pictures lie
 * beside it as files or inside atlas textures. The constructor loads the description through the
 * parent container, so a folder inside a mounted pack works like one on disk. Each layer is stored
 * once by name in mLayers, while mOrder points to those records in file order for access by index
 * and for listings. Groups have no records of their own; they are read off the "/" in layer names.
 * Streams are opened by the parent, under the folder's path.
 */
#include "corvex/files/LayerFolder.h"

#include <tinyxml2.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <set>
#include <string>

#include "corvex/app/Application.h"
#include "corvex/files/FileContainer.h"
#include "corvex/files/FileManager.h"
#include "corvex/foundation/StringUtils.h"

namespace file {

namespace {

// The integer times the scale, truncated and kept inside the 32-bit range.
int32_t Scaled(int value, float scale) {
  // The product is computed in double and truncated toward zero, so -7 at 0.5 gives -3. The checks
  // below come before the cast because converting NaN or an out-of-range double to an integer is
  // undefined.
  const double v = std::trunc(static_cast<double>(value) * static_cast<double>(scale));
  if (!(v == v)) return 0;
  if (v >= static_cast<double>(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
  if (v <= static_cast<double>(std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(v);
}

float ImageScale() {
  app::Application* application = app::Application::Instance();
  // Without a running application the pictures count as unscaled.
  return application ? application->GetImageScale() : 1.0f;
}

// Group path for prefix matching: folder form with one trailing '/'. Its case stays: layer
// names compare exactly, as every name of the file system does.
std::u16string GroupPrefix(const std::u16string& group) { return base::NormalizeFolderPath(group); }

}  // namespace

PsdFolder::PsdFolder(const std::u16string& path, FileContainer* parent) : ImageContainer(path, parent) {
  // A constructor has no result to return, so each failure here just leaves the layout without
  // layers and mLayersRead unset.
  if (mParent == nullptr) return;
  std::unique_ptr<FileInfo> info(mParent->GetFileInfo(mPath + u"/layers.xml"));
  if (!info) return;
  std::unique_ptr<base::Stream> stream(info->OpenStream());
  if (!stream) return;
  std::string text;
  if (base::ReadBytes(stream.get(), stream->GetSize(), text) != CX_OK) return;
  ReadLayers(text.c_str(), text.size());
}

void PsdFolder::ReadLayers(const char* text, size_t size) {
  tinyxml2::XMLDocument doc(true, tinyxml2::PRESERVE_WHITESPACE);
  // The document owns the attribute texts and dies with this method, so names are converted into
  // strings of their own before they are stored.
  if (doc.Parse(text, size) != tinyxml2::XML_SUCCESS) return;
  const tinyxml2::XMLElement* root = doc.RootElement();
  if (root == nullptr || std::string(root->Name()) != "Layers") return;
  // Set once the root element is right, so a file without a single Layer still counts as read.
  mLayersRead = true;

  const float layoutScale = FileManager::Instance()->GetLayoutScale();
  const float imageScale = ImageScale();
  for (const tinyxml2::XMLElement* e = root->FirstChildElement("Layer"); e; e = e->NextSiblingElement("Layer")) {
    const char* nameText = e->Attribute("name");
    if (nameText == nullptr) break;  // the layers read so far stay
    const std::u16string name = base::ToWideString(nameText);
    // The rectangle is scaled twice: here by the layout scale, with truncation, then by the image
    // scale in the ImageInfo constructor. An x of 10 with scales 1.5 and 0.5 becomes 15 and is
    // stored as 7.5.
    const int32_t x = Scaled(e->IntAttribute("x", 0), layoutScale);
    const int32_t y = Scaled(e->IntAttribute("y", 0), layoutScale);
    const int32_t width = Scaled(e->IntAttribute("width", 0), layoutScale);
    const int32_t height = Scaled(e->IntAttribute("height", 0), layoutScale);
    const int32_t opacity = e->IntAttribute("opacity", 255);
    const int32_t index = e->IntAttribute("ind", 0);

    // A repeated name keeps the first entry, and the steps below change that one.
    auto [it, added] =
        mLayers.try_emplace(name, name, x, y, width, height, opacity, index, uint8_t{1}, uint8_t{0}, imageScale);
    base::ImageInfo& entry = it->second;
    (void)added;

    if (const char* atlas = e->Attribute("atlas")) {
      const double tu1 = e->DoubleAttribute("tu1", 0.0);
      const double tv1 = e->DoubleAttribute("tv1", 0.0);
      const double tu2 = e->DoubleAttribute("tu2", 1.0);
      const double tv2 = e->DoubleAttribute("tv2", 1.0);
      entry.inAtlas = 1;
      entry.atlasName = GetRootPath() + base::ToWideString(atlas);
      entry.u = static_cast<float>(tu1);
      // The file measures v upwards while ImageInfo measures it downwards, so the region starts at
      // the flipped upper edge. With tv1 0.5 and tv2 0.75, v is 0.25 and dv is 0.25.
      entry.v = static_cast<float>(1.0 - tv2);
      entry.du = static_cast<float>(tu2 - tu1);
      entry.dv = static_cast<float>(tv2 - tv1);
    }
    // These pointers lead into mLayers, so its entries must neither move nor be erased while
    // mOrder is in use. A repeated name adds the same pointer again and so keeps its place in the
    // index order.
    mOrder.push_back(&entry);
  }
}

base::Stream* PsdFolder::OpenStream(const std::u16string& foundPath) {
  // The path is relative to the folder, as GetImageFileInfo produced it: "ui/ok.png" in the layout
  // "menu" is opened as "menu/ui/ok.png".
  return mParent ? mParent->OpenStream(mPath + u"/" + foundPath) : nullptr;
}

base::StreamCreator* PsdFolder::CreateStreamCreator(const std::u16string& foundPath) {
  return mParent ? mParent->CreateStreamCreator(mPath + u"/" + foundPath) : nullptr;
}

ImageFileInfo* PsdFolder::GetImageFileInfo(const std::u16string& name, const std::u16string* extensions, int count,
                                           int* index) {
  auto it = mLayers.find(name);
  if (it == mLayers.end()) return nullptr;
  const base::ImageInfo& layer = it->second;
  std::u16string foundPath = name;
  // A layer in an atlas has no picture file of its own, so it is returned without a file check and
  // index stays as it was. The same happens when no extensions are given. Otherwise a layer whose
  // picture is missing gives null, although it is listed.
  if (!layer.inAtlas && extensions != nullptr && count >= 1) {
    int found = 0;
    if (mParent == nullptr || !mParent->FileExists(mPath + u"/" + name, extensions, count, &found)) return nullptr;
    // Guards the array access below against an index the parent might report outside the list.
    if (found < 0 || found >= count) return nullptr;
    if (index) *index = found;
    foundPath = name + extensions[found];
  }
  return new ImageFileInfo(base::GetFileTitle(name), foundPath, this, layer);
}

const base::ImageInfo* PsdFolder::FindImageInfo(const std::u16string& name) {
  auto it = mLayers.find(name);
  return it == mLayers.end() ? nullptr : &it->second;
}

const base::ImageInfo* PsdFolder::GetImageInfo(int index) {
  if (index < 0 || index >= static_cast<int>(mOrder.size())) return nullptr;
  return mOrder[static_cast<size_t>(index)];
}

CXResultEnum PsdFolder::EnumerateImages(const std::u16string& group, bool recursive, std::vector<std::u16string>& list,
                                        bool relative) {
  const std::u16string prefix = GroupPrefix(group);
  for (const base::ImageInfo* layer : mOrder) {
    const std::u16string& name = layer->name;
    if (name.compare(0, prefix.size(), prefix) != 0) continue;
    // A further "/" after the prefix means the layer sits in a subgroup. For the group "hud",
    // "hud/ok" is listed, and "hud/icons/a" only when recursive.
    if (!recursive && name.find(u'/', prefix.size()) != std::u16string::npos) continue;
    list.push_back(relative ? name.substr(prefix.size()) : name);
  }
  return CX_OK;
}

CXResultEnum PsdFolder::EnumerateGroups(const std::u16string& group, std::vector<std::u16string>& list, bool /*flag*/) {
  // In layout order, each subgroup once where its first layer stands.
  const std::u16string prefix = GroupPrefix(group);
  // Remembers the subgroups already given, because the layers of one need not stand together. For
  // "hud", the layers "hud/a/x", "hud/b/y" and "hud/a/z" give "a" and "b". Names come without the
  // group's prefix.
  std::set<std::u16string> listed;
  for (const base::ImageInfo* layer : mOrder) {
    const std::u16string& name = layer->name;
    if (name.compare(0, prefix.size(), prefix) != 0) continue;
    const size_t slash = name.find(u'/', prefix.size());
    if (slash == std::u16string::npos) continue;
    std::u16string sub = name.substr(prefix.size(), slash - prefix.size());
    if (listed.insert(sub).second) list.push_back(std::move(sub));
  }
  return CX_OK;
}

bool PsdFolder::HasImage(const std::u16string& name) { return mLayers.count(LowerAscii(name)) != 0; }

bool PsdFolder::ImageFileExists(const std::u16string& name) {
  // Asks for files only and ignores the layer list: a picture no layer names still counts, and an
  // atlas layer without its own file does not.
  return mParent != nullptr && mParent->FileExists(mPath + u"/" + name, GetTextureExtensions(), kTextureExtensionCount);
}

bool PsdFolder::IsGroup(const std::u16string& group) {
  const std::u16string prefix = GroupPrefix(group);
  for (const auto& [name, layer] : mLayers) {
    if (name.compare(0, prefix.size(), prefix) != 0) continue;
    if (name.find(u'/', prefix.size()) != std::u16string::npos) return true;
  }
  return false;
}

}  // namespace file
