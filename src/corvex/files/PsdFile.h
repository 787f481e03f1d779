#pragma once
#include <map>
#include <string>
#include <vector>

#include "corvex/files/ImageContainer.h"

namespace psd {
struct Document;
struct LayerRecord;
}  // namespace psd

namespace file {

// One layer of a layered document; its pixels stay in the document's record.
class PsdFileLayer : public base::ImageInfo {
 public:
  // "|box" in the name: only a rectangle; "|center": only the rectangle's centre point.
  PsdFileLayer(psd::LayerRecord* record, const std::u16string& fullName, int32_t index);
  psd::LayerRecord* record;  // owned by the document
};

// A layered document decoded whole from the file on disk (the parent is not used for
// reading, so a document inside a pack cannot be opened). Layer names carry their groups:
// "group/sub/layer". A document that cannot be decoded gives a container without layers.
class PsdFile : public ImageContainer {
 public:
  PsdFile(const std::u16string& path, FileContainer* parent);
  ~PsdFile() override;

  // A copy of the layer's width x height ARGB values; none for an unknown name.
  base::Stream* OpenStream(const std::u16string& foundPath) override;
  base::StreamCreator* CreateStreamCreator(const std::u16string&) override { return nullptr; }

  ImageFileInfo* GetImageFileInfo(const std::u16string& name, const std::u16string* extensions, int count,
                                  int* index) override;
  const base::ImageInfo* FindImageInfo(const std::u16string& name) override;
  const base::ImageInfo* GetImageInfo(int index) override;
  int GetImageCount() override { return static_cast<int>(mOrder.size()); }
  CXResultEnum EnumerateImages(const std::u16string&, bool, std::vector<std::u16string>&, bool) override {
    return CX_OK;
  }
  CXResultEnum EnumerateGroups(const std::u16string&, std::vector<std::u16string>&, bool) override { return CX_OK; }
  bool HasImage(const std::u16string&) override { return false; }
  bool ImageFileExists(const std::u16string&) override { return false; }
  bool IsGroup(const std::u16string&) override { return false; }

  // Builds the layer table from a decoded document, which the container then owns.
  void TakeDocument(psd::Document* document);

 private:
  psd::Document* mDocument = nullptr;
  std::string mNarrowPath;
  std::map<std::u16string, PsdFileLayer> mLayers;
  std::vector<PsdFileLayer*> mOrder;  // topmost first; a repeated name repeats its first entry
};

}  // namespace file
