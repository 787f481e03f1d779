/*
 * Answers lookups, listings and opens for one pack file from a directory that the constructor
 * reads into memory. The directory is held twice: a sorted map, walked for listings and folder
 * tests by name prefix, and a hash table built from it that FindEntry probes. OpenStream finds the
 * entry first, then OpenPackFile supplies a stream over the whole pack and a FrameStream narrows
 * it to the entry's offset and size. A change of the directory format has to be made in
 * ReadDirectory, WriteDirectory and GetHeaderSize together.
 */
#include "corvex/files/Archiver.h"

#include <algorithm>
#include <cstring>
#include <set>

#include "corvex/files/FileManager.h"
#include "corvex/files/FileStream.h"
#include "corvex/foundation/Log.h"
#include "platform/win32/File.h"

namespace file {

const char kPackMagic[] = "cxpack";

namespace {

constexpr uint32_t kMagicLength = 6;
constexpr uint32_t kEntryFixedBytes = 13;  // size, offset, flag, reserved

// Builds the value from bytes, lowest first, so the result does not depend on the machine: 2C 01
// 00 00 gives 300. On a short read *v keeps its old value.
bool ReadU32(base::Stream* s, uint32_t* v) {
  uint8_t b[4];
  if (s->Read(b, 4) != 4) return false;
  *v = b[0] | (b[1] << 8) | (b[2] << 16) | (uint32_t(b[3]) << 24);
  return true;
}

void PutU32(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// A read-only view of a file handle shared with other streams: reads at offsets only, with
// a position of its own, so no stream moves another's.
class SharedFileStream : public base::Stream {
 public:
  explicit SharedFileStream(std::shared_ptr<base::FileStream> file) : file_(std::move(file)) {}
  bool IsEnd() override { return false; }
  uint64_t GetSize() override { return file_->GetSize(); }
  uint32_t Read(void* buffer, uint32_t count) override {
    const uint32_t got = file_->ReadAt(position_, buffer, count);
    position_ += got;
    return got;
  }
  uint32_t ReadAt(uint32_t position, void* buffer, uint32_t count) override {
    return file_->ReadAt(position, buffer, count);
  }
  uint32_t Write(const void*, uint32_t) override { return 0; }
  int32_t Seek(int32_t offset, int origin) override {
    // Computed in 64 bits so that adding a position cannot overflow. A target below 0 or above
    // 0x7FFFFFFF leaves the position alone and the old one is returned: at 10, Seek(-20, 1)
    // returns 10.
    int64_t target = offset;
    if (origin == 1) target += position_;
    else if (origin != 0) target += static_cast<int64_t>(GetSize());
    if (target >= 0 && target <= 0x7FFFFFFF) position_ = static_cast<uint32_t>(target);
    return static_cast<int32_t>(position_);
  }

 private:
  std::shared_ptr<base::FileStream> file_;
  uint32_t position_ = 0;
};

// Sequential reads of a stream in large steps: the directory is read a few bytes at a
// time, and each of those would otherwise be a call into the OS (two, with the size that
// every length is checked against).
class ReadAheadStream : public base::Stream {
 public:
  explicit ReadAheadStream(base::Stream* inner) : inner_(inner), size_(inner->GetSize()) {}
  uint64_t GetSize() override { return size_; }
  uint32_t Read(void* buffer, uint32_t count) override {
    auto* out = static_cast<uint8_t*>(buffer);
    uint32_t done = 0;
    while (done < count) {
      // Also true before the first read, when both are 0. The next block begins where the filled
      // part of this one ended, so a short block leaves no gap.
      if (at_ == filled_) {
        if (bufferStart_ + filled_ > 0x7FFFFFFF) break;
        bufferStart_ += filled_;
        at_ = 0;
        filled_ = inner_->ReadAt(static_cast<uint32_t>(bufferStart_), buffer_, sizeof buffer_);
        if (filled_ == 0) break;
      }
      const uint32_t n = std::min(count - done, filled_ - at_);
      std::memcpy(out + done, buffer_ + at_, n);
      at_ += n;
      done += n;
    }
    return done;
  }
  uint32_t Write(const void*, uint32_t) override { return 0; }
  // Only where the reads stand is asked for.
  int32_t Seek(int32_t offset, int origin) override {
    // The position counts the bytes handed out, not those fetched: with 64 KiB buffered and 14
    // bytes read, it is 14. Other seeks return -1 and move nothing.
    return origin == 1 && offset == 0 ? static_cast<int32_t>(bufferStart_ + at_) : -1;
  }

 private:
  base::Stream* inner_;
  uint64_t size_;
  uint64_t bufferStart_ = 0;
  uint32_t filled_ = 0, at_ = 0;
  uint8_t buffer_[64 * 1024];
};

bool StartsWith(const std::u16string& s, const std::u16string& prefix) {
  return s.size() >= prefix.size() && s.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace

Archiver::Archiver(const std::u16string& prefix, const std::u16string& packPath, FileContainer* parent)
    : mParent(parent), mPrefix(prefix), mPackPath(packPath), mOsPackPath(win32::ToOsPath(packPath)) {
  base::FileStream pack;
  if (pack.GetHandle().Open(packPath, 0, 2) != CX_OK) {
    CX_LOG(u"Pack '%s' cannot be opened; its files read as missing\n") << packPath;
    return;
  }
  // A damaged directory keeps the entries read before the damage; the rest read as missing.
  auto ahead = std::make_unique<ReadAheadStream>(&pack);
  if (ReadDirectory(mDirectory, ahead.get()) != CX_OK) {
    CX_LOG(u"Pack '%s' is damaged or of another format; %d entries kept\n")
        << packPath << static_cast<int>(mDirectory.size());
  }
  pack.GetHandle().Close();
  // A power of two lets a mask stand in for the division when a slot is chosen. 5 entries give 16
  // slots; 0 entries give one slot, left free, so a probe still ends.
  size_t slots = 1;
  while (slots < 2 * mDirectory.size()) slots *= 2;
  mSlots.resize(slots);
  size_t nameUnits = 0;
  for (const auto& [name, entry] : mDirectory) nameUnits += name.size();
  mNames.reserve(nameUnits);
  for (const auto& [name, entry] : mDirectory) {
    const uint64_t hash = std::hash<std::u16string_view>{}(name);
    size_t i = hash & (slots - 1);
    while (mSlots[i].used) i = (i + 1) & (slots - 1);
    // The offset is taken before the name is appended: with "a.txt" stored at 0, the next name
    // lies at 5.
    mSlots[i] = {hash, static_cast<uint32_t>(mNames.size()), static_cast<uint32_t>(name.size()), entry, true};
    mNames += name;
  }
}

// Probes one slot at a time from the one the hash picks. The units are compared after the hash
// because different names can share one. The slots do not change after the constructor, so the
// returned pointer lasts as long as the archiver; on a miss *kept is not written.
const PackEntry* Archiver::FindEntry(std::u16string_view name, std::u16string_view* kept) const {
  if (mSlots.empty()) return nullptr;  // the table is made at the end of the constructor
  const uint64_t hash = std::hash<std::u16string_view>{}(name);
  const size_t mask = mSlots.size() - 1;
  for (size_t i = hash & mask; mSlots[i].used; i = (i + 1) & mask) {
    const Slot& s = mSlots[i];
    const std::u16string_view stored(mNames.data() + s.nameAt, s.nameLength);
    if (s.hash == hash && SameUnits(stored, name)) {
      if (kept != nullptr) *kept = stored;
      return &s.entry;
    }
  }
  return nullptr;
}

CXResultEnum Archiver::ReadDirectory(PackDirectory& directory, base::Stream* stream, std::u16string* repeated) {
  if (stream == nullptr) return CX_FAIL;
  std::string magic;
  if (base::ReadString(stream, magic) != CX_OK) return CX_FAIL;
  if (magic.size() != kMagicLength || std::memcmp(magic.data(), kPackMagic, kMagicLength) != 0) {
    // A wrong magic leaves nothing in the map, not even what the caller had there, whereas later
    // failures keep what is in it. CheckPackFile picks its message by whether the map is empty.
    directory.clear();
    return CX_FAIL;
  }
  uint32_t count = 0;
  if (!ReadU32(stream, &count)) return CX_FAIL;
  std::string raw;
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t length = 0;
    if (!ReadU32(stream, &length)) return CX_FAIL;
    // The name and the fixed fields must lie inside what is left.
    const uint64_t left = stream->GetBytesLeft();
    // The first test keeps the subtraction in the second from wrapping below zero. With 40 bytes
    // left a length of 13 passes (26 + 13 = 39) and 14 fails (28 leaves 12). The third keeps
    // length * 2 within 32 bits for the Read below.
    if (length > left / 2 || left - uint64_t(length) * 2 < kEntryFixedBytes || length > 0x7FFFFFFFu) return CX_FAIL;
    raw.resize(size_t(length) * 2);
    if (length && stream->Read(raw.data(), length * 2) != length * 2) return CX_FAIL;
    std::u16string name(length, u'\0');
    // Low byte first. The casts to uint8_t matter where char is signed: a byte such as 0xE9 would
    // otherwise be widened to a negative number and spoil the high half.
    for (uint32_t k = 0; k < length; ++k)
      name[k] = static_cast<char16_t>(uint8_t(raw[2 * k]) | (uint8_t(raw[2 * k + 1]) << 8));
    PackEntry e;
    if (!ReadU32(stream, &e.size) || !ReadU32(stream, &e.offset)) return CX_FAIL;
    if (stream->Read(&e.flag, 1) != 1 || !ReadU32(stream, &e.reserved)) return CX_FAIL;
    const auto [at, added] = directory.emplace(std::move(name), e);  // the first entry of a name wins
    if (!added && repeated != nullptr && repeated->empty()) *repeated = at->first;
  }
  return CX_OK;
}

CXResultEnum Archiver::CheckPackFile(const std::u16string& packPath, std::u16string* problem) {
  base::FileStream pack;
  if (pack.GetHandle().Open(packPath, 0, 2) != CX_OK || !pack.GetHandle().IsRegularFile()) {
    *problem = u"it is not a file that can be read";
    return CX_FAIL;
  }
  const uint64_t size = pack.GetHandle().GetSize();
  if (size == 0) {
    *problem = u"it is empty";
    return CX_FAIL;
  }
  PackDirectory directory;
  std::u16string repeated;
  auto ahead = std::make_unique<ReadAheadStream>(&pack);
  if (ReadDirectory(directory, ahead.get(), &repeated) != CX_OK) {
    *problem = directory.empty() ? u"it is no pack of this game, or its directory is damaged"
                                 : u"its directory is damaged or cut short";
    return CX_FAIL;
  }
  // The builder lists each name once; the chain below would blame whichever entry the
  // missing one shifts.
  if (!repeated.empty()) {
    *problem = u"its directory is damaged (" + repeated + u" is listed twice)";
    return CX_FAIL;
  }
  // The format holds no checksum; what it does fix is where every body lies: the builder
  // writes them in name order from the end of the directory on, without gaps, up to the
  // end of the file. A size or offset that is off by a bit (or a name out of order, or
  // repeated) breaks that chain.
  const uint64_t header = GetHeaderSize(directory);
  // Where the next body has to begin. Entries "a" of 10 bytes and "b" of 5 make a header of 52, so
  // a must lie at 52, b at 62, and the file must be 67 bytes long.
  uint64_t next = header;
  for (const auto& [name, e] : directory) {
    // Tested before the chain so that a body past the end is reported as such. The sum is made in
    // 64 bits, as two 32-bit values could wrap to a small one.
    if (e.offset < header || uint64_t(e.offset) + e.size > size) {
      *problem = u"it is cut short or damaged (" + name + u" lies outside the file)";
      return CX_FAIL;
    }
    if (e.offset != next) {
      *problem = u"its directory is damaged (" + name + u" does not lie where the entries before it end)";
      return CX_FAIL;
    }
    next += e.size;
  }
  if (next != size) {
    *problem = next < size ? u"it is damaged (its entries end before the file does)" : u"it is cut short";
    return CX_FAIL;
  }
  return CX_OK;
}

// Offsets are written as they stand, so they have to be set beforehand. That is possible because
// the length of the directory depends on the names alone: GetHeaderSize tells where the first body
// goes before any offset is known.
CXResultEnum Archiver::WriteDirectory(const PackDirectory& directory, base::Stream* stream) {
  if (stream == nullptr) return CX_FAIL;
  std::string out;
  out.reserve(GetHeaderSize(directory));
  PutU32(out, kMagicLength);
  out.append(kPackMagic, kMagicLength);
  PutU32(out, static_cast<uint32_t>(directory.size()));
  for (const auto& [name, e] : directory) {
    PutU32(out, static_cast<uint32_t>(name.size()));
    for (char16_t c : name) {
      out += static_cast<char>(c & 0xFF);
      out += static_cast<char>(c >> 8);
    }
    PutU32(out, e.size);
    PutU32(out, e.offset);
    out += static_cast<char>(e.flag);
    PutU32(out, e.reserved);
  }
  const auto n = static_cast<uint32_t>(out.size());
  return stream->Write(out.data(), n) == n ? CX_OK : CX_FAIL;
}

// The sum must match what WriteDirectory puts out. One entry "a.txt" gives 14 + 4 + 10 + 13 = 41.
uint32_t Archiver::GetHeaderSize(const PackDirectory& directory) {
  uint64_t h = 4 + kMagicLength + 4;
  for (const auto& [name, e] : directory) h += 4 + 2 * uint64_t(name.size()) + kEntryFixedBytes;
  return static_cast<uint32_t>(h);
}

Archiver::PackFile Archiver::OpenPackFile(std::unique_ptr<base::Stream>& opened) {
  win32::FileIdentity now;
  if (mFile != nullptr && win32::GetFileIdentity(mOsPackPath, &now) && now.regular && now == mFileIdentity) {
    opened = std::make_unique<SharedFileStream>(mFile);
    return PackFile::kOpened;
  }
  // The window reads at offsets only, so the handle needs no more than the open itself.
  auto file = std::make_shared<base::FileStream>();
  if (file->GetHandle().OpenOsPathForReadAt(mOsPackPath) != CX_OK) return PackFile::kUnknown;
  if (file->GetHandle().IsFolder()) return PackFile::kMissing;  // a folder is no pack
  win32::FileIdentity identity;
  // Only a plain file stays the same between two looks; anything else is opened each time.
  if (file->GetHandle().GetIdentity(&identity) && identity.regular) {
    mFile = file;
    mFileIdentity = identity;
  }
  opened = std::make_unique<SharedFileStream>(std::move(file));
  return PackFile::kOpened;
}

base::Stream* Archiver::OpenStream(const std::u16string& foundPath) {
  const PackEntry* entry = FindEntry(foundPath);
  if (entry == nullptr) return nullptr;
  std::unique_ptr<base::Stream> file;
  if (OpenPackFile(file) != PackFile::kOpened) return nullptr;
  return new base::FrameStream(file.release(), true, entry->offset, entry->size);
}

const PackEntry* Archiver::FindRoutedEntry(std::u16string_view path, const std::u16string* extensions, int count,
                                           int* index, std::u16string_view* foundPath) const {
  for (const auto& [prefix, nested] : FileManager::Instance()->GetMounts()) {
    (void)nested;
    if (HasPrefix(path, prefix)) return nullptr;
  }
  if (extensions == nullptr || count <= 0) {
    const PackEntry* entry = FindEntry(path, foundPath);
    if (entry != nullptr) *index = 0;
    return entry;
  }
  // One name, grown by each extension in turn: no string per try.
  std::u16string name(path);
  for (int i = 0; i < count; ++i) {
    // Cuts off the extension of the try before. For "ui/a" with ".png" and ".jpg" the name is
    // "ui/a.png", then "ui/a.jpg"; a find on the second gives index 1.
    name.resize(path.size());
    name += extensions[i];
    if (const PackEntry* entry = FindEntry(name, foundPath)) {
      *index = i;
      return entry;
    }
  }
  return nullptr;
}

PackEntryInfo::PackEntryInfo(std::u16string_view foundPath, size_t nameAt, size_t nameLength, Archiver* archiver,
                             const PackEntry& entry, std::unique_ptr<base::Stream> pack)
    : FileInfo(foundPath, nameAt, nameLength, archiver), mEntry(entry), mPack(std::move(pack)) {}

PackEntryInfo::~PackEntryInfo() = default;

base::Stream* PackEntryInfo::OpenStream() {
  if (mPack == nullptr) return FileInfo::OpenStream();
  // The release leaves mPack null, which sends the next call to FileInfo::OpenStream and so
  // through a new lookup of the found path in the archiver.
  return new base::FrameStream(mPack.release(), true, mEntry.offset, mEntry.size);
}

base::StreamCreator* Archiver::CreateStreamCreator(const std::u16string& foundPath) {
  auto it = mDirectory.find(foundPath);
  if (it == mDirectory.end()) return nullptr;
  return new base::FrameStreamCreator(new base::FileStreamCreator(mPackPath, 0, 2), true, it->second.offset,
                                      it->second.size);
}

std::u16string Archiver::GetRootPath() { return (mParent ? mParent->GetRootPath() : std::u16string()) + mPrefix; }

// The first extension that matches wins. Without extensions *index is left alone, so a caller that
// reads it has to set it first.
bool Archiver::DoFileExists(const std::u16string& path, const std::u16string* extensions, int count, int* index) {
  if (extensions == nullptr || count <= 0) return FindEntry(path) != nullptr;
  for (int i = 0; i < count; ++i) {
    if (FindEntry(path + extensions[i]) != nullptr) {
      if (index) *index = i;
      return true;
    }
  }
  return false;
}

// The directory lists files, so a folder exists when some name lies under it. Names sharing a
// beginning are neighbours in the map, so the first one not below "ui/" settles it. The added
// slash keeps "uix/a" from counting for "ui"; path must come without one at its end.
bool Archiver::DoIsDirectory(const std::u16string& path) {
  const std::u16string folder = path + u"/";
  auto it = mDirectory.lower_bound(folder);
  return it != mDirectory.end() && StartsWith(it->first, folder);
}

CXResultEnum Archiver::DoEnumerateFiles(const std::u16string& listingPrefix, const std::u16string& searchFolder,
                                        const std::u16string& subFolder, bool recursive,
                                        std::vector<std::u16string>& list, bool relative) {
  const std::u16string s = searchFolder + subFolder;
  for (auto it = mDirectory.lower_bound(s); it != mDirectory.end() && StartsWith(it->first, s); ++it) {
    // A slash past the search prefix means the file lies in a subfolder: for "ui/", "ui/btn/a.png"
    // is left out and "ui/x.png" stays.
    if (!recursive && it->first.find(u'/', s.size()) != std::u16string::npos) continue;
    const std::u16string part = it->first.substr(s.size());
    list.push_back(relative ? part : listingPrefix + part);
  }
  return CX_OK;
}

CXResultEnum Archiver::DoEnumerateFolders(const std::u16string& listingPrefix, const std::u16string& searchFolder,
                                          const std::u16string& subFolder, std::vector<std::u16string>& list,
                                          bool relative) {
  const std::u16string s = searchFolder + subFolder;
  // A set, not the walk order: "a-b/c" sorts before "a/x", but the folder a comes first.
  std::set<std::u16string> folders;
  for (auto it = mDirectory.lower_bound(s); it != mDirectory.end() && StartsWith(it->first, s); ++it) {
    // Cut at the first slash after the prefix, so only direct children appear: for "ui/",
    // "ui/btn/big/a.png" gives "btn". A name without such a slash is a file in the folder itself.
    const size_t slash = it->first.find(u'/', s.size());
    if (slash != std::u16string::npos) folders.insert(it->first.substr(s.size(), slash - s.size()));
  }
  for (const std::u16string& folder : folders) list.push_back(relative ? folder : listingPrefix + folder);
  return CX_OK;
}

}  // namespace file
