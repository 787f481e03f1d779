/*
 * Serves one folder on disk as a file container by putting the root before the given path and
 * passing the result to a file stream or to the file manager. SetRootPath has to come first, since
 * with an empty root the paths go through without a prefix. The listings use only the listing
 * prefix and ignore the search folder and subfolder.
 */
#include "corvex/files/UserDataFileContainer.h"

#include "corvex/files/FileManager.h"
#include "corvex/files/FileStream.h"
#include "corvex/foundation/StringUtils.h"

namespace file {

CXResultEnum UserDataFileContainerWin32::SetRootPath(const std::u16string& path) {
  // CX_OK tells that the root is stored, not that the folder could be created. An empty root
  // creates nothing.
  mRootPath = NormalizedFolder(path);
  if (!mRootPath.empty()) base::CreateFolderPath(mRootPath);
  return CX_OK;
}

base::Stream* UserDataFileContainerWin32::OpenStream(const std::u16string& path) {
  auto* stream = new base::FileStream;
  // The handle lives inside the stream object, so the object must exist before the open and is
  // deleted again when that fails. The caller owns a stream that is returned.
  if (stream->GetHandle().Open(mRootPath + path, 0, 2) != CX_OK) {
    delete stream;
    return nullptr;
  }
  return stream;
}

base::StreamCreator* UserDataFileContainerWin32::CreateStreamCreator(const std::u16string& path) {
  // The full path is joined here, so a creator made before a change of root still names the old
  // folder.
  return new base::FileStreamCreator(mRootPath + path, 0, 2);
}

CXResultEnum UserDataFileContainerWin32::DoEnumerateFiles(const std::u16string& listingPrefix, const std::u16string&,
                                                          const std::u16string&, bool recursive,
                                                          std::vector<std::u16string>& list, bool relative) {
  return FileManager::Instance()->EnumerateFiles(mRootPath + listingPrefix, recursive, list, relative);
}

CXResultEnum UserDataFileContainerWin32::DoEnumerateFolders(const std::u16string& listingPrefix, const std::u16string&,
                                                            const std::u16string&, std::vector<std::u16string>& list,
                                                            bool relative) {
  return FileManager::Instance()->EnumerateFolders(mRootPath + listingPrefix, list, relative);
}

bool UserDataFileContainerWin32::DoFileExists(const std::u16string& path, const std::u16string* extensions, int count,
                                              int* index) {
  return FileManager::Instance()->FileExists(mRootPath + path, extensions, count, index);
}

bool UserDataFileContainerWin32::DoIsDirectory(const std::u16string& path) {
  return FileManager::Instance()->IsDirectory(mRootPath + path);
}

}  // namespace file
