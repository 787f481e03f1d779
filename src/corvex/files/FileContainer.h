#pragma once
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "corvex/files/Container.h"
#include "corvex/foundation/Result.h"

namespace base {
class FileStream;
class Stream;
}  // namespace base

namespace file {

class Archiver;
class FileContainer;
struct PackEntry;
class ImageContainer;

// Layouts (layer folders and layered documents) are made by the image-container code,
// which registers its two openers here; the routing and the choice between folder and
// document stay with the file container.
struct ImageContainerOpeners {
  ImageContainer* (*openFolder)(FileContainer* parent, const std::u16string& path) = nullptr;
  ImageContainer* (*openDocument)(FileContainer* parent, const std::u16string& foundPath) = nullptr;
};
void SetImageContainerOpeners(const ImageContainerOpeners& openers);

// A container with a back end of its own (the Do* operations, never routed) and the mount
// routing on top: a path under a mounted prefix is served by that pack and nothing else
// while the pack file exists.
class FileContainer : public Container {
 public:
  FileContainer() = default;
  FileContainer(const FileContainer&) = delete;
  FileContainer& operator=(const FileContainer&) = delete;
  ~FileContainer() override;

  FileInfo* GetFileInfo(const std::u16string& path, const std::u16string* extensions = nullptr, int count = 0,
                        int* index = nullptr) override;

  // Appends names (the list is not cleared). Relative: the path below the folder;
  // otherwise the normalised folder path comes first. Always 0.
  virtual CXResultEnum EnumerateFiles(const std::u16string& folder, bool recursive, std::vector<std::u16string>& list,
                                      bool relative);
  virtual CXResultEnum EnumerateFolders(const std::u16string& folder, std::vector<std::u16string>& list, bool relative);
  virtual bool FileExists(const std::u16string& path, const std::u16string* extensions = nullptr, int count = 0,
                          int* index = nullptr);
  virtual bool IsDirectory(const std::u16string& path);

  virtual CXResultEnum DoEnumerateFiles(const std::u16string& listingPrefix, const std::u16string& searchFolder,
                                        const std::u16string& subFolder, bool recursive,
                                        std::vector<std::u16string>& list, bool relative) = 0;
  virtual CXResultEnum DoEnumerateFolders(const std::u16string& listingPrefix, const std::u16string& searchFolder,
                                          const std::u16string& subFolder, std::vector<std::u16string>& list,
                                          bool relative) = 0;
  virtual bool DoFileExists(const std::u16string& path, const std::u16string* extensions, int count, int* index) = 0;
  virtual bool DoIsDirectory(const std::u16string& path) = 0;

  // A layout over the path (the caller deletes it): the mounted pack first, then a folder,
  // then path + ".psd", then the path itself. None when nothing fits.
  ImageContainer* OpenImageContainer(const std::u16string& path);

 protected:
  enum class PackOpen { kOpened, kMissing, kUnknown };
  // Opens the file of a pack read before for reading at offsets. The open also answers whether the pack is
  // still there (kMissing: it is not, or it is a folder); kUnknown when the open cannot
  // tell, and the routing asks DoFileExists as usual. This back end cannot tell.
  virtual PackOpen DoOpenPack(Archiver& pack, std::unique_ptr<base::Stream>& opened);

  // What a lookup found in a pack read before: the entry, the index of its extension, the
  // entry's name as the pack's directory keeps it, where the path's file name lies in it,
  // and the pack handle its first stream takes.
  struct PackHit {
    const PackEntry* entry = nullptr;
    int index = 0;
    std::u16string_view foundPath;
    size_t nameAt = 0;
    size_t nameLength = 0;
    std::unique_ptr<base::Stream> handle;
  };

  // The archiver of the first mount that applies to the path, with the path's remainder;
  // none when no mount applies. With a hit given, a pack already read that holds the path
  // (with one of the extensions) is opened instead of checked, and the hit is filled in
  // place of the remainder.
  Archiver* Route(const std::u16string& path, std::u16string* remainder, PackHit* hit = nullptr,
                  const std::u16string* extensions = nullptr, int count = 0);

 private:
  // Only equality of pack paths matters here, so the key order is the cheap one: length,
  // then bytes.
  struct ByLengthThenBytes {
    bool operator()(const std::u16string& a, const std::u16string& b) const {
      if (a.size() != b.size()) return a.size() < b.size();
      return !a.empty() && std::memcmp(a.data(), b.data(), a.size() * sizeof(char16_t)) < 0;
    }
  };
  std::map<std::u16string, Archiver*, ByLengthThenBytes> mArchivers;  // by pack path, owned
};

// Whether s begins with prefix, unit for unit (exact, case-sensitive). Equality is all the
// routing asks, and a comparison of bytes answers it at a fraction of an ordered comparison.
inline bool HasPrefix(std::u16string_view s, std::u16string_view prefix) {
  return s.size() >= prefix.size() &&
         (prefix.empty() || std::memcmp(s.data(), prefix.data(), prefix.size() * sizeof(char16_t)) == 0);
}
inline bool SameUnits(std::u16string_view a, std::u16string_view b) { return a.size() == b.size() && HasPrefix(a, b); }

// The part after the last '/' or '\', and where it starts.
std::u16string FileNameOf(std::u16string_view path);
size_t FileNameStart(std::u16string_view path);
// Backslashes to '/', trailing separators cut, exactly one '/' appended; empty stays empty.
std::u16string NormalizedFolder(const std::u16string& path);

}  // namespace file
