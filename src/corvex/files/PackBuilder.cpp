#include "corvex/files/PackBuilder.h"

#include <memory>
#include <vector>

#include "corvex/files/Archiver.h"
#include "corvex/files/FileManager.h"
#include "corvex/files/FileStream.h"
#include "corvex/foundation/Log.h"
#include "platform/win32/EndSignals.h"
#include "platform/win32/Folder.h"

namespace file {

CXResultEnum PackBuilder::Fail(const std::u16string& what, const std::u16string& path) {
  mError = what + u": " + path;
  CX_LOG(u"Pack builder: %s\n") << mError;
  return CX_FAIL;
}

CXResultEnum PackBuilder::ListSource(const std::u16string& folder, const std::u16string& sub,
                                     const std::u16string& realRoot, std::vector<std::u16string>& names) {
  win32::FindData fd;
  win32::FindHandle h = win32::FindFirstFileW(folder + sub + u"*", &fd);
  if (h == win32::INVALID_FIND_HANDLE) return CX_OK;
  CXResultEnum r = CX_OK;
  do {
    if (win32::EndRequestPending()) {
      r = Fail(u"Stopped by a signal while listing", folder + sub);
      break;
    }
    const std::u16string name = sub + fd.fileName;
    const bool isFolder = (fd.attributes & win32::FILE_ATTRIBUTE_DIRECTORY) != 0;
    if (fd.link && isFolder) {
      // A link to "." packs everything again, two such links loop for ever.
      CX_LOG(u"Pack builder: %s is a link to a folder; not followed\n") << folder + name;
      continue;
    }
    if (fd.link) {
      // A link that leads nowhere stays listed: it cannot be read, which fails the build.
      const std::u16string target = win32::GetFinalPath(folder + name);
      if (!target.empty() && target.compare(0, realRoot.size(), realRoot) != 0) {
        CX_LOG(u"Pack builder: %s leads outside %s; left out\n") << folder + name << realRoot;
        continue;
      }
    }
    if (isFolder) {
      r = ListSource(folder, name + u"/", realRoot, names);
      if (r != CX_OK) break;
    } else {
      names.push_back(name);
    }
  } while (win32::FindNextFileW(h, &fd));
  win32::FindClose(h);
  return r;
}

CXResultEnum PackBuilder::BuildAll() {
  // Copied: building never changes the mounts, but the table is not ours to hold on to.
  const auto mounts = FileManager::Instance()->GetMounts();
  for (const auto& [prefix, pack] : mounts) {
    const CXResultEnum r = BuildPack(prefix, pack);
    if (r != CX_OK) return r;
  }
  return CX_OK;
}

CXResultEnum PackBuilder::BuildPack(const std::u16string& prefix, const std::u16string& packPath) {
  mError.clear();
  const std::u16string folder = NormalizedFolder(prefix);
  // A missing source would otherwise give an empty pack in place of the old one.
  if (!folder.empty() && !win32::IsFolder(folder.substr(0, folder.size() - 1)))
    return Fail(u"Pack source folder not found", prefix);

  // The new pack is written under a fresh name beside the old one (see below).
  const std::u16string tempPrefix = packPath + u".tmp";
  // Listed directly, never through the mount: the old pack must not answer for the folder.
  std::vector<std::u16string> names;
  std::u16string realRoot = win32::GetFinalPath(folder.empty() ? std::u16string(u".") : folder);
  if (realRoot.empty() || realRoot.back() != u'/') realRoot += u'/';
  if (CXResultEnum r = ListSource(folder, std::u16string(), realRoot, names); r != CX_OK) return r;

  PackDirectory directory;
  for (const std::u16string& name : names) {
    const std::u16string path = folder + name;
    // A pack inside its own folder, or a temporary one left by a build that was stopped.
    if (path == packPath || path.compare(0, tempPrefix.size(), tempPrefix) == 0) continue;
    base::FileStream source;
    if (source.GetHandle().Open(path, 0, 2) != CX_OK) return Fail(u"Cannot read", path);
    PackEntry e;
    // Entries hold 32-bit sizes: a larger file would wrap and shift every later body.
    if (source.GetSize() > 0x7FFFFFFFull) return Fail(u"Too large for a pack:", path);
    e.size = static_cast<uint32_t>(source.GetSize());
    directory.emplace(name, e);
  }

  uint64_t offset = Archiver::GetHeaderSize(directory);
  for (auto& [name, e] : directory) {
    e.offset = static_cast<uint32_t>(offset);
    offset += e.size;
  }
  // The reader seeks with signed 32-bit offsets: a body ending past that could never be read back.
  constexpr uint64_t kReadableBytes = 0x7FFFFFFFull;
  if (offset > kReadableBytes) return Fail(u"Pack would exceed 2 GiB, the most a pack can be read to", packPath);

  CXResultEnum result = CX_OK;
  std::u16string tempPath;
  {
    base::FileStream out;
    // Created exclusively under a fresh name, as the profiles store does: an entry planted at
    // the temporary name (a link among them) is never opened, so nothing outside is written.
    if (out.GetHandle().CreateUnique(tempPrefix) != CX_OK) return Fail(u"Cannot create", tempPrefix);
    tempPath = out.GetHandle().GetPath();
    if (Archiver::WriteDirectory(directory, &out) != CX_OK) {
      result = Fail(u"Cannot write the directory of", tempPath);
    }
    for (auto it = directory.begin(); result == CX_OK && it != directory.end(); ++it) {
      const std::u16string path = folder + it->first;
      base::FileStream source;
      if (win32::EndRequestPending()) {
        result = Fail(u"Stopped by a signal before", path);
      } else if (source.GetHandle().Open(path, 0, 2) != CX_OK) {
        result = Fail(u"Cannot read", path);
      } else if (out.CopyFrom(&source, 0xFFFFFFFFu) != it->second.size || source.GetSize() != it->second.size) {
        // A short copy (full disk, a file that changed size) would shift every later body.
        result = Fail(u"Incomplete copy of", path);
      }
    }
    if (result == CX_OK && out.GetHandle().Flush() != CX_OK) result = Fail(u"Cannot flush", tempPath);
    if (out.GetHandle().Close() != CX_OK && result == CX_OK) result = Fail(u"Cannot close", tempPath);
  }
  if (result == CX_OK && ReplaceFile(tempPath, packPath) != CX_OK) result = Fail(u"Cannot replace", packPath);
  if (result != CX_OK) DeleteFile(tempPath);
  return result;
}

}  // namespace file
