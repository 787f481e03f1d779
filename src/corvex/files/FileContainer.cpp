/*
 * Answers lookups, listings and folder tests for a container, sending a path that lies under a
 * mounted pack to that pack's Archiver. The public methods ask Route first and turn to the
 * container's own Do methods only when it returns null. Archivers are containers too, so a routed
 * FileExists or GetFileInfo can run the same steps again on the rest of the path. They are made on
 * first use, kept in mArchivers and deleted with the container.
 */
#include "corvex/files/FileContainer.h"

#include "corvex/files/Archiver.h"
#include "corvex/files/FileManager.h"
#include "corvex/files/FileStream.h"

namespace file {

namespace {
ImageContainerOpeners gOpeners;
}

void SetImageContainerOpeners(const ImageContainerOpeners& openers) { gOpeners = openers; }

size_t FileNameStart(std::u16string_view path) {
  // A scan from the end for either separator; every lookup of a file makes one.
  size_t start = path.size();
  while (start > 0 && path[start - 1] != u'/' && path[start - 1] != u'\\') --start;
  return start;
}

std::u16string FileNameOf(std::u16string_view path) { return std::u16string(path.substr(FileNameStart(path))); }

// The result is empty or ends in exactly one slash: "a\b//" becomes "a/b/", and "/" becomes "".
// That slash keeps a search for "ui/" from taking in "uix/a".
std::u16string NormalizedFolder(const std::u16string& path) {
  std::u16string out = path;
  for (char16_t& c : out)
    if (c == u'\\') c = u'/';
  while (!out.empty() && out.back() == u'/') out.pop_back();
  if (!out.empty()) out += u'/';
  return out;
}

FileContainer::~FileContainer() {
  for (auto& [pack, archiver] : mArchivers) delete archiver;
  mArchivers.clear();
}

FileContainer::PackOpen FileContainer::DoOpenPack(Archiver& /*pack*/, std::unique_ptr<base::Stream>& /*opened*/) {
  return PackOpen::kUnknown;
}

// Takes the first mount in GetMounts order whose prefix fits and whose pack is there; one whose
// pack is absent gives way to the next. *remainder is set only when an archiver is returned
// without an entry in hit.
Archiver* FileContainer::Route(const std::u16string& path, std::u16string* remainder, PackHit* hit,
                               const std::u16string* extensions, int count) {
  for (const auto& [prefix, pack] : FileManager::Instance()->GetMounts()) {
    if (!HasPrefix(path, prefix)) continue;
    if (hit != nullptr) {
      // The entry is in a pack read before: the open its stream needs anyway tells as well
      // that the pack is still there, so the lookup makes no check of its own.
      auto known = mArchivers.find(pack);
      if (known != mArchivers.end() && known->second != nullptr) {
        const std::u16string_view rest = std::u16string_view(path).substr(prefix.size());
        hit->entry = known->second->FindRoutedEntry(rest, extensions, count, &hit->index, &hit->foundPath);
        if (hit->entry != nullptr) {
          const PackOpen opened = DoOpenPack(*known->second, hit->handle);
          if (opened == PackOpen::kOpened) {
            // The entry's name begins with the remainder: the file name lies in it.
            hit->nameAt = FileNameStart(rest);
            hit->nameLength = rest.size() - hit->nameAt;
            return known->second;
          }
          // Cleared because GetFileInfo takes a set entry as found. A missing pack moves on to the
          // next mount; an unknown state goes on to the existence check below.
          hit->entry = nullptr;
          if (opened == PackOpen::kMissing) continue;
        }
      }
    }
    if (!DoFileExists(pack, nullptr, 0, nullptr)) continue;
    // The lookup puts in a null for a pack not seen yet, and the reference lets the new archiver
    // fill that place. Later calls reuse it, so its directory is read once.
    Archiver*& archiver = mArchivers[pack];
    if (archiver == nullptr) archiver = new Archiver(prefix, pack, this);
    if (remainder) *remainder = path.substr(prefix.size());
    return archiver;
  }
  return nullptr;
}

FileInfo* FileContainer::GetFileInfo(const std::u16string& path, const std::u16string* extensions, int count,
                                     int* index) {
  std::u16string rest;
  PackHit hit;
  if (Archiver* a = Route(path, &rest, &hit, extensions, count)) {
    // The pack handle opened by the routing goes to the first stream on the entry.
    if (hit.entry != nullptr) {
      if (index) *index = hit.index;
      return new PackEntryInfo(hit.foundPath, hit.nameAt, hit.nameLength, a, *hit.entry, std::move(hit.handle));
    }
    return a->GetFileInfo(rest, extensions, count, index);
  }
  // Without extensions an Archiver's DoFileExists leaves this alone, so the 0 set here is what the
  // caller gets.
  int found = 0;
  if (!DoFileExists(path, extensions, count, &found)) return nullptr;
  if (index) *index = found;
  std::u16string foundPath = path;
  if (extensions && count > 0) foundPath += extensions[found];
  return new FileInfo(FileNameOf(path), foundPath, this);
}

CXResultEnum FileContainer::EnumerateFiles(const std::u16string& folder, bool recursive,
                                           std::vector<std::u16string>& list, bool relative) {
  const std::u16string path = NormalizedFolder(folder);
  std::u16string rest;
  // The full path stays the prefix of the listing while rest is searched: with a mount at "ui/",
  // the entry "btn/a.png" is listed as "ui/btn/a.png".
  if (Archiver* a = Route(path, &rest))
    return a->DoEnumerateFiles(path, rest, std::u16string(), recursive, list, relative);
  return DoEnumerateFiles(path, path, std::u16string(), recursive, list, relative);
}

CXResultEnum FileContainer::EnumerateFolders(const std::u16string& folder, std::vector<std::u16string>& list,
                                             bool relative) {
  const std::u16string path = NormalizedFolder(folder);
  std::u16string rest;
  if (Archiver* a = Route(path, &rest)) return a->DoEnumerateFolders(path, rest, std::u16string(), list, relative);
  return DoEnumerateFolders(path, path, std::u16string(), list, relative);
}

bool FileContainer::FileExists(const std::u16string& path, const std::u16string* extensions, int count, int* index) {
  std::u16string rest;
  // Once routed, the pack's answer is final: a file it lacks is not looked for in this container.
  if (Archiver* a = Route(path, &rest)) return a->FileExists(rest, extensions, count, index);
  return DoFileExists(path, extensions, count, index);
}

bool FileContainer::IsDirectory(const std::u16string& path) {
  std::u16string rest;
  if (Archiver* a = Route(path, &rest)) return a->IsDirectory(rest);
  return DoIsDirectory(path);
}

ImageContainer* FileContainer::OpenImageContainer(const std::u16string& path) {
  std::u16string rest;
  if (Archiver* a = Route(path, &rest)) return a->OpenImageContainer(rest);
  if (DoIsDirectory(path)) return gOpeners.openFolder ? gOpeners.openFolder(this, path) : nullptr;
  // Tried in this order: for "art/logo", "art/logo.psd" wins over "art/logo" itself. A folder at
  // the path has been taken before either.
  static const std::u16string kDocument[2] = {u".psd", u""};
  int found = 0;
  if (DoFileExists(path, kDocument, 2, &found))
    return gOpeners.openDocument ? gOpeners.openDocument(this, path + kDocument[found]) : nullptr;
  return nullptr;
}

}  // namespace file
