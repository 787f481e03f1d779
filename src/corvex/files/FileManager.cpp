/*
 * Serves files and folders straight from the disk, with relative names resolved against the
 * current directory. Existence checks first refuse names that climb out of that directory, then
 * ask the OS. Listings go through Walk, which reports the entries of one folder to a callback, and
 * the file listing recurses by calling itself from that callback. FileManager adds only the table
 * of mounted packs; applying it to a path is the work of the base container.
 */
#include "corvex/files/FileManager.h"

#include "corvex/files/Archiver.h"
#include "corvex/files/FileStream.h"
#include "corvex/foundation/Log.h"
#include "platform/win32/Folder.h"

namespace file {

namespace {

// A missing entry and a folder both give false, so a folder that bears the wanted name does not
// end a search through the extensions.
bool IsFile(const std::u16string& path) {
  const uint32_t a = win32::GetFileAttributesW(path);
  return a != win32::INVALID_FILE_ATTRIBUTES && (a & win32::FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// Walks one folder in the sorted order of the listing; folders call back with recurse.
template <class Visit>
void Walk(const std::u16string& folder, Visit visit) {
  win32::FindData fd;
  win32::FindHandle h = win32::FindFirstFileW(folder + u"*", &fd);
  // A folder that cannot be listed yields no entries, and the enumerations still return CX_OK.
  if (h == win32::INVALID_FIND_HANDLE) return;
  do {
    // Without skipping "." and ".." a recursive listing would enter the same folder again and
    // climb into its parent.
    if (fd.fileName.empty() || fd.fileName == u"." || fd.fileName == u"..") continue;
    visit(fd.fileName, (fd.attributes & win32::FILE_ATTRIBUTE_DIRECTORY) != 0);
  } while (win32::FindNextFileW(h, &fd));
  win32::FindClose(h);
}

// Whether a relative name, resolved against the data root, leaves it ("..": "logo/../../x").
// Absolute paths are the engine's own (the per-user folder) and are not data names.
bool LeavesDataRoot(const std::u16string& path) {
  if (path.empty() || path[0] == u'/' || path[0] == u'\\') return false;
  // Depth counts the folders entered below the root. "logo/../../x" goes 1, 0, -1 and is refused
  // at the second "..", while "a/../b" goes 1, 0, 1 and passes. Empty parts, as in "a//b", and "."
  // leave the depth alone.
  int depth = 0;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find_first_of(u"/\\", start);
    if (end == std::u16string::npos) end = path.size();
    const std::u16string_view part(path.data() + start, end - start);
    if (part == u"..") {
      if (--depth < 0) return true;
    } else if (!part.empty() && part != u".") {
      ++depth;
    }
    start = end + 1;
  }
  return false;
}

bool Refused(const std::u16string& path) {
  if (!LeavesDataRoot(path)) return false;
  CX_LOG(u"The name %s leaves the data root; it is not read\n") << path;
  return true;
}

}  // namespace

base::Stream* FileManagerWin32::OpenStream(const std::u16string& foundPath) {
  auto* stream = new base::FileStream;
  // Access 0 and disposition 2 mean reading a file that already exists. The caller owns the stream
  // returned.
  if (stream->GetHandle().Open(foundPath, 0, 2) != CX_OK) {
    delete stream;
    return nullptr;
  }
  return stream;
}

FileContainer::PackOpen FileManagerWin32::DoOpenPack(Archiver& pack, std::unique_ptr<base::Stream>& opened) {
  // A pack that cannot be opened may still be there (no read permission): the check
  // decides, as it always did.
  switch (pack.OpenPackFile(opened)) {
    case Archiver::PackFile::kOpened:
      return PackOpen::kOpened;
    case Archiver::PackFile::kMissing:
      return PackOpen::kMissing;
    default:
      return PackOpen::kUnknown;
  }
}

base::StreamCreator* FileManagerWin32::CreateStreamCreator(const std::u16string& foundPath) {
  // Nothing is opened yet; a missing file shows only when Create is called on the result.
  return new base::FileStreamCreator(foundPath, 0, 2);
}

bool FileManagerWin32::DoFileExists(const std::u16string& path, const std::u16string* extensions, int count,
                                    int* index) {
  if (Refused(path)) return false;
  if (extensions == nullptr || count <= 0) return IsFile(path);
  // The first extension that matches wins, so the order of the list is its priority. On a miss,
  // index keeps its old value.
  for (int i = 0; i < count; ++i) {
    if (IsFile(path + extensions[i])) {
      if (index) *index = i;
      return true;
    }
  }
  return false;
}

bool FileManagerWin32::DoIsDirectory(const std::u16string& path) {
  // A path ending in a separator names no entry, as for the OS lookup it stands in for.
  if (path.empty() || path.back() == u'/' || path.back() == u'\\') return false;
  if (Refused(path)) return false;
  return win32::IsFolder(path);
}

CXResultEnum FileManagerWin32::DoEnumerateFiles(const std::u16string& listingPrefix, const std::u16string& searchFolder,
                                                const std::u16string& subFolder, bool recursive,
                                                std::vector<std::u16string>& list, bool relative) {
  Walk(searchFolder + subFolder, [&](const std::u16string& name, bool folder) {
    if (folder) {
      // The subfolder grows by one name and a "/" at each level, and the files below are added
      // right where the folder stands in the listing. With the prefix "ui/", the file a.png in
      // icons is listed as "icons/a.png" when relative and "ui/icons/a.png" otherwise. The find
      // handle of each outer level stays open meanwhile.
      if (recursive) DoEnumerateFiles(listingPrefix, searchFolder, subFolder + name + u"/", true, list, relative);
    } else {
      list.push_back(relative ? subFolder + name : listingPrefix + subFolder + name);
    }
  });
  return CX_OK;
}

CXResultEnum FileManagerWin32::DoEnumerateFolders(const std::u16string& listingPrefix,
                                                  const std::u16string& searchFolder, const std::u16string& subFolder,
                                                  std::vector<std::u16string>& list, bool relative) {
  // Only direct children are listed; there is no descent as in DoEnumerateFiles.
  Walk(searchFolder + subFolder, [&](const std::u16string& name, bool folder) {
    if (folder) list.push_back(relative ? subFolder + name : listingPrefix + subFolder + name);
  });
  return CX_OK;
}

CXResultEnum FileManagerWin32::SetCurrentDirectory(const std::u16string& path) {
  // The current directory belongs to the whole process, so this changes what relative names mean
  // for all later calls.
  return win32::SetCurrentDirectoryW(path) ? CX_OK : CX_FAIL;
}

FileManager::~FileManager() { mMounts.clear(); }

// Only the table changes here: the pack is neither opened nor checked, and mounting a prefix again
// overwrites its pack path.
void FileManager::Mount(const std::u16string& prefix, const std::u16string& packPath) { mMounts[prefix] = packPath; }

CXResultEnum DeleteFile(const std::u16string& path) { return win32::DeleteFileW(path) ? CX_OK : CX_FAIL; }

CXResultEnum CreateDirectory(const std::u16string& path) { return win32::CreateDirectoryW(path) ? CX_OK : CX_FAIL; }

CXResultEnum ReplaceFile(const std::u16string& from, const std::u16string& to) {
  return win32::MoveFileExW(from, to, win32::MOVEFILE_REPLACE_EXISTING) ? CX_OK : CX_FAIL;
}

}  // namespace file
