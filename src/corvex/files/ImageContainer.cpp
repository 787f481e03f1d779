/*
 * Holds what the layout forms share: the layer record, the limit on picture size, the list of
 * texture extensions and the path handling of the container base class. It also connects the two
 * concrete forms to the file containers by registering one opener for layer folders and one for
 * documents. That registration runs during static initialisation, and file containers then reach
 * both forms through the registered functions alone.
 */
#include "corvex/files/ImageContainer.h"

#include "corvex/files/FileContainer.h"
#include "corvex/files/LayerFolder.h"
#include "corvex/files/PsdFile.h"

namespace base {

// The integers become floats before the multiplication, so fractions survive: 15 at scale 0.5 is
// stored as 7.5. The region starts as the whole texture, and inAtlas stays 0 until the reader of
// the layout sets it.
ImageInfo::ImageInfo(const std::u16string& name_, int32_t x_, int32_t y_, int32_t width_, int32_t height_,
                     int32_t opacity_, int32_t index_, uint8_t hasImage_, uint8_t raw_, float scale_)
    : name(name_),
      opacity(opacity_),
      index(index_),
      hasImage(hasImage_),
      raw(raw_),
      u(0.0f),
      v(0.0f),
      du(1.0f),
      dv(1.0f),
      scale(scale_),
      x(static_cast<float>(x_) * scale_),
      y(static_cast<float>(y_) * scale_),
      width(static_cast<float>(width_) * scale_),
      height(static_cast<float>(height_) * scale_) {}

}  // namespace base

namespace file {

namespace {
int32_t gLargestWidth = kLargestPictureSide;
int32_t gLargestHeight = kLargestPictureSide;
}  // namespace

int32_t LargestPictureWidth() { return gLargestWidth; }
int32_t LargestPictureHeight() { return gLargestHeight; }

void SetLargestPicture(int32_t width, int32_t height) {
  // Each side is judged alone, and a value out of range falls back to the full bound, not to the
  // nearest limit: 4096 stays 4096, while 0 and 16384 both give 8192.
  gLargestWidth = width >= 1 && width < kLargestPictureSide ? width : kLargestPictureSide;
  gLargestHeight = height >= 1 && height < kLargestPictureSide ? height : kLargestPictureSide;
}

const std::u16string* GetTextureExtensions() {
  // The index reported by a lookup points into this list, so its order and kTextureExtensionCount
  // must change together with it. The empty entry comes first so that a name that already carries
  // its extension is tried as it stands.
  static const std::u16string kList[kTextureExtensionCount] = {u"", u".dds", u".jpg", u".gif", u".png", u".tga"};
  return kList;
}

std::u16string LowerAscii(const std::u16string& text) {
  std::u16string out = text;
  for (char16_t& c : out)
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
  return out;
}

ImageContainer::ImageContainer(const std::u16string& path, FileContainer* parent) : mPath(path), mParent(parent) {
  while (!mPath.empty() && (mPath.back() == u'/' || mPath.back() == u'\\')) mPath.pop_back();
}

FileInfo* ImageContainer::GetFileInfo(const std::u16string& path, const std::u16string* extensions, int count,
                                      int* index) {
  return GetImageFileInfo(path, extensions, count, index);
}

std::u16string ImageContainer::GetRootPath() {
  // The constructor cut the trailing separators, so exactly one "/" follows the path: both
  // "ui/menu" and "ui/menu/" end in "ui/menu/".
  return (mParent ? mParent->GetRootPath() : std::u16string()) + mPath + u"/";
}

namespace {
// The new container keeps the parent as a plain pointer, so the parent must outlive it.
ImageContainer* OpenFolder(FileContainer* parent, const std::u16string& path) { return new PsdFolder(path, parent); }
ImageContainer* OpenDocument(FileContainer* parent, const std::u16string& foundPath) {
  return new PsdFile(foundPath, parent);
}
}  // namespace

void InstallImageContainerOpeners() {
  ImageContainerOpeners openers;
  openers.openFolder = &OpenFolder;
  openers.openDocument = &OpenDocument;
  SetImageContainerOpeners(openers);
}

namespace {
// Every program that links the texture resources links this file: layouts open there
// without a start-up call. The openers table is constant-initialised, so the order of
// static initialisation does not matter.
const bool kOpenersInstalled = (InstallImageContainerOpeners(), true);
}  // namespace

}  // namespace file
