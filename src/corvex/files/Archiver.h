#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "corvex/files/FileContainer.h"
#include "platform/win32/File.h"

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
// from memory, and each stream is a read-only window onto the pack. The windows read at
// offsets through one handle the archiver keeps, as long as the file at the pack path is
// still the one that handle was opened on.
class Archiver : public FileContainer {
 public:
  Archiver(const std::u16string& prefix, const std::u16string& packPath, FileContainer* parent);
  ~Archiver() override = default;

  // Reads a directory. On damage returns 1 and keeps the entries read before it; every
  // length and count is checked against the bytes the stream still holds. The first entry
  // of a name wins; repeated, when given, gets the first name listed again.
  static CXResultEnum ReadDirectory(PackDirectory& directory, base::Stream* stream, std::u16string* repeated = nullptr);
  static CXResultEnum WriteDirectory(const PackDirectory& directory, base::Stream* stream);
  static uint32_t GetHeaderSize(const PackDirectory& directory);
  // Whether the file at the path is a whole pack: a plain file (never a folder, pipe or
  // device, which are not read at all) whose directory reads in full and whose bodies lie
  // as the builder lays them out, one after another in name order from the end of the
  // directory to the end of the file. Otherwise *problem says what is wrong.
  static CXResultEnum CheckPackFile(const std::u16string& packPath, std::u16string* problem);

  base::Stream* OpenStream(const std::u16string& foundPath) override;
  enum class PackFile { kOpened, kMissing, kUnknown };
  // A stream over the whole pack file for reading at offsets, sharing the kept handle. Costs
  // one status call while the file at the pack path is the one the handle is on, else an
  // open (which is kept from then on). kMissing: the path names a folder; kUnknown: the
  // file could not be opened.
  PackFile OpenPackFile(std::unique_ptr<base::Stream>& opened);
  // The entry a lookup of path (with the extensions, as GetFileInfo) finds, the index of its
  // extension and its name with it (the directory's own, alive as long as the archiver).
  // None when the entry is missing or the path routes on to a pack inside this one
  // (GetFileInfo answers those); then index and name are left.
  const PackEntry* FindRoutedEntry(std::u16string_view path, const std::u16string* extensions, int count, int* index,
                                   std::u16string_view* foundPath) const;
  base::StreamCreator* CreateStreamCreator(const std::u16string& foundPath) override;
  std::u16string GetRootPath() override;

  CXResultEnum DoEnumerateFiles(const std::u16string& listingPrefix, const std::u16string& searchFolder,
                                const std::u16string& subFolder, bool recursive, std::vector<std::u16string>& list,
                                bool relative) override;
  CXResultEnum DoEnumerateFolders(const std::u16string& listingPrefix, const std::u16string& searchFolder,
                                  const std::u16string& subFolder, std::vector<std::u16string>& list,
                                  bool relative) override;
  bool DoFileExists(const std::u16string& path, const std::u16string* extensions, int count, int* index) override;
  bool DoIsDirectory(const std::u16string& path) override;

  const PackDirectory& GetDirectory() const { return mDirectory; }
  // The entry of a name, or none: a hashed look-up, for the lookups every read makes.
  const PackEntry* FindEntry(std::u16string_view name) const { return FindEntry(name, nullptr); }
  // The same, with the directory's own copy of the name when found.
  const PackEntry* FindEntry(std::u16string_view name, std::u16string_view* kept) const;
  const std::u16string& GetPrefix() const { return mPrefix; }
  const std::u16string& GetPackPath() const { return mPackPath; }
  // The pack path as the OS takes it, converted once: every stream opens the pack again.
  const std::string& GetOsPackPath() const { return mOsPackPath; }

 private:
  FileContainer* mParent;  // not owned
  std::u16string mPrefix;
  std::u16string mPackPath;
  std::string mOsPackPath;
  PackDirectory mDirectory;
  // The directory again for lookups, open addressing built once: a slot holds the name's
  // hash, where the name lies in mNames and a copy of the entry, so that a lookup reads one
  // slot and one name instead of walking nodes.
  struct Slot {
    uint64_t hash = 0;
    uint32_t nameAt = 0;
    uint32_t nameLength = 0;
    PackEntry entry;
    bool used = false;
  };
  std::vector<Slot> mSlots;  // a power of two, at least twice the entries: a free slot ends every probe
  std::u16string mNames;     // every name, one after the other
  // The handle the windows read through (streams hold it too, so a replaced one stays
  // open for them) and the state of the file when it was opened.
  std::shared_ptr<base::FileStream> mFile;
  win32::FileIdentity mFileIdentity;
};

// What a lookup found in a pack, holding the pack handle the routing opened: the first
// stream on the entry takes it, later ones open their own.
class PackEntryInfo : public FileInfo {
 public:
  // The found path is the entry's name in the archiver's directory; the file name lies at
  // [nameAt, nameAt + nameLength) of it.
  PackEntryInfo(std::u16string_view foundPath, size_t nameAt, size_t nameLength, Archiver* archiver,
                const PackEntry& entry, std::unique_ptr<base::Stream> pack);
  ~PackEntryInfo() override;
  base::Stream* OpenStream() override;

 private:
  PackEntry mEntry;
  std::unique_ptr<base::Stream> mPack;
};

extern const char kPackMagic[];  // "cxpack"

}  // namespace file
