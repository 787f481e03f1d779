#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "files/FileContainer.h"

namespace file {

// One directory entry of a pack file.
struct PackEntry {
  uint32_t size = 0;
  uint32_t offset = 0;  // from the start of the pack file
  uint8_t flag = 0;
  uint32_t reserved = 0;
};

using PackDirectory = std::map<std::u16string, PackEntry>;

// The container over one pack file: the directory is read once, every lookup is answered
// from memory, and each stream is a read-only window with its own handle on the pack.
class Archiver : public FileContainer {
 public:
  Archiver(const std::u16string& prefix, const std::u16string& packPath, FileContainer* parent);
  ~Archiver() override = default;

  // Reads a directory. On damage returns 1 and keeps the entries read before it; every
  // length and count is checked against the bytes the stream still holds.
  static CXResultEnum ReadDirectory(PackDirectory& directory, base::Stream* stream);
  static CXResultEnum WriteDirectory(const PackDirectory& directory, base::Stream* stream);
  static uint32_t GetHeaderSize(const PackDirectory& directory);

  base::Stream* OpenStream(const std::u16string& foundPath) override;
  base::StreamCreator* CreateStreamCreator(const std::u16string& foundPath) override;
  std::u16string GetRootPath() override;

  CXResultEnum DoEnumerateFiles(const std::u16string& listingPrefix, const std::u16string& searchFolder,
                                const std::u16string& subFolder, bool recursive,
                                std::vector<std::u16string>& list, bool relative) override;
  CXResultEnum DoEnumerateFolders(const std::u16string& listingPrefix, const std::u16string& searchFolder,
                                  const std::u16string& subFolder, std::vector<std::u16string>& list,
                                  bool relative) override;
  bool DoFileExists(const std::u16string& path, const std::u16string* extensions, int count,
                    int* index) override;
  bool DoIsDirectory(const std::u16string& path) override;

  const PackDirectory& GetDirectory() const { return mDirectory; }
  const std::u16string& GetPrefix() const { return mPrefix; }
  const std::u16string& GetPackPath() const { return mPackPath; }

 private:
  FileContainer* mParent;  // not owned
  std::u16string mPrefix;
  std::u16string mPackPath;
  PackDirectory mDirectory;
};

extern const char kPackMagic[];  // "cxpack"

}  // namespace file
