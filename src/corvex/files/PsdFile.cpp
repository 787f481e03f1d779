/*
 * Turns a decoded layered document into a table of named layers that can be looked up by name, by
 * position or as a raw pixel stream. The constructor decodes the file and hands the document to
 * TakeDocument, which fills the name map and the order list. The order list points into the map
 * and the map's layers point into the document, so the three must live and die together. After a
 * failed load both tables stay empty and the lookups answer null.
 */
#include "corvex/files/PsdFile.h"

#include <algorithm>
#include <cstring>

#include "corvex/app/Application.h"
#include "corvex/foundation/Log.h"
#include "corvex/foundation/StringUtils.h"
#include "corvex/psd/Psd.h"

namespace file {

namespace {

float ImageScale() {
  app::Application* application = app::Application::Instance();
  return application ? application->GetImageScale() : 1.0f;
}

// A name that fills the whole array has no closing zero, so the array's size bounds the length.
std::string RecordName(const psd::LayerRecord& record) {
  return std::string(record.name, strnlen(record.name, sizeof(record.name)));
}

}  // namespace

// The base part is assigned in the body because the tags in the name first decide the rectangle
// and the image flag. A name with both tags counts as "|box" and keeps its rectangle.
PsdFileLayer::PsdFileLayer(psd::LayerRecord* r, const std::u16string& fullName, int32_t index_) : record(r) {
  int32_t left = r->left;
  int32_t top = r->top;
  int32_t w = r->width;
  int32_t h = r->height;
  uint8_t image = 1;
  if (fullName.find(u"|box") != std::u16string::npos) {
    image = 0;
  } else if (fullName.find(u"|center") != std::u16string::npos) {
    // The sum is made in 64 bits so it cannot overflow before the cast. Halves round toward zero:
    // left 10 and width 5 give 12.
    left = static_cast<int32_t>(static_cast<int64_t>(left) + w / 2);
    top = static_cast<int32_t>(static_cast<int64_t>(top) + h / 2);
    w = 0;
    h = 0;
    image = 0;
  }
  // The index stored here is the record's number in the document, not the layer's place in mOrder.
  static_cast<base::ImageInfo&>(*this) =
      base::ImageInfo(fullName, left, top, w, h, r->opacity, index_, image, uint8_t{1}, ImageScale());
}

PsdFile::PsdFile(const std::u16string& path, FileContainer* parent) : ImageContainer(path, parent) {
  mNarrowPath = base::ToNarrowString(mPath, base::CODEPAGE_ANSI);
  psd::Document* document = nullptr;
  // The document's budget follows the file's length, so a small file that claims a huge
  // canvas fails instead of allocating it; and no canvas or layer is decoded that is larger
  // than a texture can be.
  psd::LoadLimits limits;
  // One limit covers both directions, so the smaller has to be taken: 4096 by 2048 gives 2048.
  limits.maxSide = std::min(LargestPictureWidth(), LargestPictureHeight());
  if (const int rc = psd::OpenDocument(mNarrowPath.c_str(), &document, &limits); rc != psd::kOk) {
    // mDocument is still null here, so the destructor would not free a document left behind by a
    // failed open.
    if (document) psd::FreeDocument(document);
    if (rc == psd::kErrSize)
      CX_LOG(
          u"%s is refused: its canvas is empty, or it or one of its layers is larger than the largest texture "
          u"(%d x %d)\n")
          << mPath << static_cast<int>(LargestPictureWidth()) << static_cast<int>(LargestPictureHeight());
    else CX_LOG(u"%s cannot be read as a layered document (code %d)\n") << mPath << rc;
    return;
  }
  TakeDocument(document);
}

PsdFile::~PsdFile() {
  // Both tables hold pointers that lead to the document's records, so they are emptied before it
  // is freed.
  mOrder.clear();
  mLayers.clear();
  if (mDocument) psd::FreeDocument(mDocument);
}

void PsdFile::TakeDocument(psd::Document* document) {
  // Ownership is taken before the early return, so a document without layers is freed by the
  // destructor too.
  mDocument = document;
  if (document == nullptr || document->layers == nullptr) return;
  // From the topmost record down; the bottommost record (0) is not a layout layer.
  std::vector<std::string> groups;
  // A folder record opens a group and a section end closes the latest one, so groups holds the
  // open folders, outermost first. Going down, folder "ui", layer "ok", section end gives the name
  // "ui/ok".
  for (int i = document->layerCount - 1; i >= 1; --i) {
    psd::LayerRecord& record = document->layers[i];
    if (record.type == psd::kLayerFolder) {
      groups.push_back(RecordName(record));
      continue;
    }
    if (record.type == psd::kLayerSectionEnd) {
      if (!groups.empty()) groups.pop_back();  // an end without a start closes nothing
      continue;
    }
    std::string narrow;
    for (const std::string& g : groups) narrow += g + "/";
    narrow += RecordName(record);
    const std::u16string fullName = base::ToWideString(narrow, base::CODEPAGE_ANSI);
    // Of two layers with the same full name the upper one stays in the map. Map entries do not
    // move when others are added, so the pointers kept in mOrder remain valid.
    auto it = mLayers.try_emplace(fullName, &record, fullName, i).first;
    mOrder.push_back(&it->second);
  }
}

base::Stream* PsdFile::OpenStream(const std::u16string& foundPath) {
  auto it = mLayers.find(foundPath);
  if (it == mLayers.end()) return nullptr;
  const psd::LayerRecord* record = it->second.record;
  if (record->width < 0 || record->height < 0) return nullptr;
  // Widened before multiplying: 40000 x 40000 x 4 is 6,400,000,000, which would wrap in 32 bits
  // and slip past the next check.
  const uint64_t bytes = static_cast<uint64_t>(record->width) * static_cast<uint64_t>(record->height) * 4u;
  // A layer without area may lack pixels; it gets an empty stream, not null.
  if (bytes > 0xFFFFFFFFu || (bytes != 0 && record->pixels == nullptr)) return nullptr;
  return new base::MemoryStream(record->pixels, static_cast<uint32_t>(bytes));
}

ImageFileInfo* PsdFile::GetImageFileInfo(const std::u16string& name, const std::u16string* extensions, int count,
                                         int* index) {
  auto it = mLayers.find(name);
  if (it == mLayers.end()) return nullptr;
  // The name is matched as it stands, so the extension reported is an empty one, the last if there
  // are several. Without an empty one *index keeps its old value.
  if (index != nullptr && extensions != nullptr) {
    for (int i = 0; i < count; ++i)
      if (extensions[i].empty()) *index = i;
  }
  return new ImageFileInfo(base::GetFileTitle(name), name, this, it->second);
}

const base::ImageInfo* PsdFile::FindImageInfo(const std::u16string& name) {
  auto it = mLayers.find(name);
  return it == mLayers.end() ? nullptr : &it->second;
}

const base::ImageInfo* PsdFile::GetImageInfo(int index) {
  if (index < 0 || index >= static_cast<int>(mOrder.size())) return nullptr;
  return mOrder[static_cast<size_t>(index)];
}

}  // namespace file
