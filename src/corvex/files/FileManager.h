#pragma once
#include <map>
#include <string>
#include <vector>

#include "corvex/files/FileContainer.h"
#include "corvex/foundation/Singleton.h"

namespace file {

// Back end over the current directory (the data root).
class FileManagerWin32 : public FileContainer {
 public:
  base::Stream* OpenStream(const std::u16string& foundPath) override;
  base::StreamCreator* CreateStreamCreator(const std::u16string& foundPath) override;
  std::u16string GetRootPath() override { return std::u16string(); }

  CXResultEnum DoEnumerateFiles(const std::u16string& listingPrefix, const std::u16string& searchFolder,
                                const std::u16string& subFolder, bool recursive, std::vector<std::u16string>& list,
                                bool relative) override;
  CXResultEnum DoEnumerateFolders(const std::u16string& listingPrefix, const std::u16string& searchFolder,
                                  const std::u16string& subFolder, std::vector<std::u16string>& list,
                                  bool relative) override;
  bool DoFileExists(const std::u16string& path, const std::u16string* extensions, int count, int* index) override;
  bool DoIsDirectory(const std::u16string& path) override;

  static CXResultEnum SetCurrentDirectory(const std::u16string& path);

 protected:
  PackOpen DoOpenPack(Archiver& pack, std::unique_ptr<base::Stream>& opened) override;
};

// The data-root container. Mounts map a path prefix to a pack file.
class FileManager : public base::Singletone<FileManager>, public FileManagerWin32 {
 public:
  FileManager() = default;
  ~FileManager() override;

  // Sets (or replaces) the pack file mounted on the prefix.
  void Mount(const std::u16string& prefix, const std::u16string& packPath);
  void Unmount(const std::u16string& prefix) { mMounts.erase(prefix); }
  // In ascending prefix order (UTF-16 code units).
  const std::map<std::u16string, std::u16string>& GetMounts() const { return mMounts; }

  float GetLayoutScale() const { return mLayoutScale; }
  float GetFontScale() const { return mFontScale; }

 private:
  std::map<std::u16string, std::u16string> mMounts;
  float mLayoutScale = 1.0f;
  float mFontScale = 1.0f;
};

// 0 on success, 1 on failure.
CXResultEnum DeleteFile(const std::u16string& path);
CXResultEnum CreateDirectory(const std::u16string& path);
// Renames from over to, replacing an existing file in one step.
CXResultEnum ReplaceFile(const std::u16string& from, const std::u16string& to);

}  // namespace file
