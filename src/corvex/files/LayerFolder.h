#pragma once
#include <map>
#include <string>
#include <vector>

#include "corvex/files/ImageContainer.h"

namespace file {

// An exported layer folder: "layers.xml" lists the layers, and each layer's picture lies
// beside it under the layer name plus a texture extension (or in a shared atlas page).
// A missing, unreadable or malformed "layers.xml" gives a folder without layers.
class PsdFolder : public ImageContainer {
 public:
  PsdFolder(const std::u16string& path, FileContainer* parent);

  base::Stream* OpenStream(const std::u16string& foundPath) override;
  base::StreamCreator* CreateStreamCreator(const std::u16string& foundPath) override;

  ImageFileInfo* GetImageFileInfo(const std::u16string& name, const std::u16string* extensions, int count,
                                  int* index) override;
  const base::ImageInfo* FindImageInfo(const std::u16string& name) override;
  const base::ImageInfo* GetImageInfo(int index) override;
  int GetImageCount() override { return static_cast<int>(mOrder.size()); }
  CXResultEnum EnumerateImages(const std::u16string& group, bool recursive, std::vector<std::u16string>& list,
                               bool relative) override;
  CXResultEnum EnumerateGroups(const std::u16string& group, std::vector<std::u16string>& list, bool flag) override;
  bool HasImage(const std::u16string& name) override;
  bool ImageFileExists(const std::u16string& name) override;
  bool IsGroup(const std::u16string& group) override;

  // Reads the layers of one "layers.xml" text into the table and the order list (used by
  // the constructor; a parse failure leaves both as they were).
  void ReadLayers(const char* text, size_t size);
  // Whether "layers.xml" was read as a layer list (it may still list no layer).
  bool LayersRead() const { return mLayersRead; }

 private:
  bool mLayersRead = false;
  std::map<std::u16string, base::ImageInfo> mLayers;
  std::vector<base::ImageInfo*> mOrder;  // "Layer" element order; a repeated name repeats its first entry
};

}  // namespace file
