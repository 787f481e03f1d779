#pragma once
#include <string>
#include <vector>

#include "corvex/files/FileContainer.h"
#include "corvex/foundation/Singleton.h"

namespace file {

// The per-user folder as a container. Reads only: the files in it are written around it
// (profiles, log).
class UserDataFileContainerWin32 : public FileContainer {
 public:
  // Stores the root (with one trailing '/') and creates the folder with missing parents.
  CXResultEnum SetRootPath(const std::u16string& path);

  base::Stream* OpenStream(const std::u16string& path) override;
  base::StreamCreator* CreateStreamCreator(const std::u16string& path) override;
  std::u16string GetRootPath() override { return mRootPath; }

  CXResultEnum DoEnumerateFiles(const std::u16string& listingPrefix, const std::u16string& searchFolder,
                                const std::u16string& subFolder, bool recursive, std::vector<std::u16string>& list,
                                bool relative) override;
  CXResultEnum DoEnumerateFolders(const std::u16string& listingPrefix, const std::u16string& searchFolder,
                                  const std::u16string& subFolder, std::vector<std::u16string>& list,
                                  bool relative) override;
  bool DoFileExists(const std::u16string& path, const std::u16string* extensions, int count, int* index) override;
  bool DoIsDirectory(const std::u16string& path) override;

 protected:
  std::u16string mRootPath;
};

class UserDataFileContainer : public UserDataFileContainerWin32, public base::Singletone<UserDataFileContainer> {
 public:
  static UserDataFileContainer* CreateInstance() { return Instance(); }
};

}  // namespace file
