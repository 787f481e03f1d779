#pragma once
// Layouts: named layers with a rectangle, an opacity and an order index, each with a
// picture from which a texture is made. Two forms: an exported layer folder and a layered
// document.
#include <cstdint>
#include <string>
#include <vector>

#include "corvex/files/Container.h"
#include "corvex/foundation/Result.h"

namespace file {
class FileContainer;

// The largest picture decoded, in pixels a side: the largest texture the device holds
// (8192 on ours; a device that holds less sets its own when it starts). A larger picture
// could never be shown, and decoding one takes gigabytes that a file of a megabyte can
// claim, so it is refused from the size its header declares.
constexpr int32_t kLargestPictureSide = 8192;
int32_t LargestPictureWidth();
int32_t LargestPictureHeight();
// The device's largest texture; the bound stays at most kLargestPictureSide.
void SetLargestPicture(int32_t width, int32_t height);

}  // namespace file

namespace base {

// What is known of one layer (or of one picture file).
class ImageInfo {
 public:
  ImageInfo() = default;
  // Each rectangle component is stored multiplied by the scale.
  ImageInfo(const std::u16string& name, int32_t x, int32_t y, int32_t width, int32_t height, int32_t opacity,
            int32_t index, uint8_t hasImage, uint8_t raw, float scale);
  ImageInfo(const ImageInfo&) = default;
  ImageInfo& operator=(const ImageInfo&) = default;
  virtual ~ImageInfo() = default;

  std::u16string name;
  int32_t opacity = 255;
  int32_t index = 0;
  uint8_t hasImage = 1;  // 0: the layer only marks a rectangle or a point
  uint8_t raw = 0;       // 1: the picture is raw 32-bit ARGB pixels
  uint8_t inAtlas = 0;   // 1: the picture is a region of an atlas texture
  std::u16string atlasName;
  // The region in the atlas texture, v growing downwards.
  float u = 0.0f;
  float v = 0.0f;
  float du = 1.0f;
  float dv = 1.0f;
  float scale = 1.0f;
  // Design pixels, already multiplied by the scale.
  float x = 0.0f;
  float y = 0.0f;
  float width = 0.0f;
  float height = 0.0f;
};

}  // namespace base

namespace file {

// The extensions a texture is looked for with, in order ("" is the name as given).
const std::u16string* GetTextureExtensions();
constexpr int kTextureExtensionCount = 6;

// The file info of one layer's picture with a copy of the layer's image info.
class ImageFileInfo : public FileInfo, public base::ImageInfo {
 public:
  ImageFileInfo(const std::u16string& fileName, const std::u16string& foundPath, Container* container,
                const base::ImageInfo& info)
      : FileInfo(fileName, foundPath, container), base::ImageInfo(info) {}
};

// A layout opened by path from a parent container. Image infos it hands out by pointer
// live as long as the container.
class ImageContainer : public Container {
 public:
  ImageContainer(const std::u16string& path, FileContainer* parent);
  ImageContainer(const ImageContainer&) = delete;
  ImageContainer& operator=(const ImageContainer&) = delete;
  ~ImageContainer() override = default;

  // The same as GetImageFileInfo.
  FileInfo* GetFileInfo(const std::u16string& path, const std::u16string* extensions = nullptr, int count = 0,
                        int* index = nullptr) override;
  // The parent's root path + the container's path + "/".
  std::u16string GetRootPath() override;

  virtual ImageFileInfo* GetImageFileInfo(const std::u16string& name, const std::u16string* extensions, int count,
                                          int* index) = 0;
  virtual const base::ImageInfo* FindImageInfo(const std::u16string& name) = 0;
  // None outside 0 .. count - 1.
  virtual const base::ImageInfo* GetImageInfo(int index) = 0;
  virtual int GetImageCount() = 0;
  // Appends to the list (it is not cleared); always 0.
  virtual CXResultEnum EnumerateImages(const std::u16string& group, bool recursive, std::vector<std::u16string>& list,
                                       bool relative) = 0;
  virtual CXResultEnum EnumerateGroups(const std::u16string& group, std::vector<std::u16string>& list, bool flag) = 0;
  virtual bool HasImage(const std::u16string& name) = 0;
  virtual bool ImageFileExists(const std::u16string& name) = 0;
  virtual bool IsGroup(const std::u16string& group) = 0;

  const std::u16string& GetPath() const { return mPath; }
  FileContainer* GetParent() const { return mParent; }

 protected:
  std::u16string mPath;    // as opened, without a trailing '/'
  FileContainer* mParent;  // not owned
};

// Makes the file containers open layer folders and layered documents. Called once at
// start-up (and by tests) before any layout is opened.
void InstallImageContainerOpeners();

// A..Z to a..z, nothing else.
std::u16string LowerAscii(const std::u16string& text);

}  // namespace file
