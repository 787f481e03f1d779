/*
 * Reads each input as the layer list of a folder, lists its images and groups, then looks up by
 * name each image the folder reports.
 */
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "corvex/files/LayerFolder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  file::PsdFolder folder(u"ui/menu", nullptr);
  folder.ReadLayers(reinterpret_cast<const char*>(data), size);
  std::vector<std::u16string> list;
  folder.EnumerateImages(u"", true, list, false);
  folder.EnumerateImages(u"buttons", false, list, true);
  folder.EnumerateGroups(u"", list, false);
  for (int i = 0; i < folder.GetImageCount(); ++i) {
    const base::ImageInfo* info = folder.GetImageInfo(i);
    if (info == nullptr) continue;
    folder.HasImage(info->name);
    folder.IsGroup(info->name);
    // The unique_ptr takes ownership of the returned object, so it is deleted on each pass and
    // nothing piles up over many inputs.
    std::unique_ptr<file::ImageFileInfo> found(folder.GetImageFileInfo(info->name, nullptr, 0, nullptr));
  }
  return 0;
}
