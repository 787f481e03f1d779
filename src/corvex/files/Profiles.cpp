#include "corvex/files/Profiles.h"

#include <cerrno>
#include <cstring>
#include <memory>
#include <new>

#include "corvex/app/Application.h"
#include "corvex/files/FileHandleWin32.h"
#include "corvex/files/FileManager.h"
#include "corvex/files/UserDataFileContainer.h"
#include "corvex/foundation/Log.h"
#include "corvex/foundation/StringUtils.h"
#include "platform/win32/Display.h"
#include "platform/win32/File.h"
#include "platform/win32/Folder.h"

namespace file {

bool gProfilesCorrupt = false;
bool gProfilesNotSaved = false;

namespace {

constexpr char kRootName[] = "Profiles";
constexpr char kProfileName[] = "Profile";
constexpr char kCurrentAttr[] = "currentProfile";
constexpr char kNameAttr[] = "name";

std::string Utf8(const std::u16string& s) { return base::ToNarrowString(s, base::CODEPAGE_UTF8); }
std::u16string Wide(const char* s) { return s ? base::ToWideString(s, base::CODEPAGE_UTF8) : std::u16string(); }

constexpr int kKeptCopies = 5;
constexpr uint64_t kMaxProfilesBytes = 8u << 20;
constexpr char16_t kTemporarySuffix[] = u".tmp";

// Any entry, a link that leads nowhere included.
bool EntryExists(const std::u16string& path) {
  win32::FindData fd;
  win32::FindHandle h = win32::FindFirstFileW(path, &fd);
  if (h == win32::INVALID_FIND_HANDLE) return false;
  win32::FindClose(h);
  return true;
}

}  // namespace

ProfileStore::~ProfileStore() { delete mDocument; }

std::u16string ProfileStore::PathOf(const std::u16string& name) const {
  return (mFolder ? mFolder->GetRootPath() : std::u16string()) + name;
}

void ProfileStore::StartFresh() {
  delete mDocument;
  mDocument = new tinyxml2::XMLDocument(true);
  mRoot = mDocument->NewElement(kRootName);
  mDocument->InsertEndChild(mRoot);
  mCurrent = nullptr;
  Select(kDefaultProfileName);
}

bool ProfileStore::LoadFromMemory(const char* data, size_t size) {
  delete mDocument;
  mDocument = new tinyxml2::XMLDocument(true);
  mRoot = mCurrent = nullptr;
  if (mDocument->Parse(data, size) != tinyxml2::XML_SUCCESS) {
    StartFresh();
    return false;
  }
  // Only a "Profiles" root is ours; any other document is treated like a broken one.
  tinyxml2::XMLElement* root = mDocument->FirstChildElement();
  if (root == nullptr || std::strcmp(root->Name(), kRootName) != 0) {
    StartFresh();
    return false;
  }
  mRoot = root;
  if (const char* current = mRoot->Attribute(kCurrentAttr)) {
    Select(Wide(current));
  } else {
    const tinyxml2::XMLElement* first = mRoot->FirstChildElement(kProfileName);
    while (first && first->Attribute(kNameAttr) == nullptr) first = first->NextSiblingElement(kProfileName);
    Select(first ? Wide(first->Attribute(kNameAttr)) : std::u16string(kDefaultProfileName));
  }
  return true;
}

void ProfileStore::Load() {
  mSaveBlocked = false;
  delete mDocument;
  mDocument = nullptr;
  mRoot = mCurrent = nullptr;
  if (mFolder == nullptr || !mFolder->FileExists(kProfilesFileName)) {
    StartFresh();
    return;
  }
  const std::u16string path = PathOf(kProfilesFileName);
  bool ok = false;
  std::unique_ptr<FileInfo> info(mFolder->GetFileInfo(kProfilesFileName));
  std::unique_ptr<base::Stream> stream(info ? info->OpenStream() : nullptr);
  if (stream == nullptr && win32::LastFailureWasAccessDenied()) {
    // Not damaged, only closed to us: moving it aside or saving over it would lose it.
    StartFresh();
    mSaveBlocked = true;
    mBlockReason = u"it cannot be opened (" + win32::LastFailureText() + u")";
    CX_LOG(u"Profiles: %s cannot be opened (%s); progress is not saved in this run\n")
        << path << win32::LastFailureText();
    ReportSaveFailure(mBlockReason);
    return;
  }
  if (stream && stream->GetSize() > kMaxProfilesBytes) {
    // Thousands of players fit in far less: such a file is not read at all.
    CX_LOG(u"Profiles: %s is larger than any profiles file (%d MiB at most)\n")
        << path << static_cast<int>(kMaxProfilesBytes >> 20);
  } else if (stream) {
    try {
      const auto size = static_cast<uint32_t>(stream->GetSize());
      std::string bytes(size, '\0');
      // A short read is a damaged file as much as one that does not parse.
      if (stream->Read(bytes.data(), size) == size) ok = LoadFromMemory(bytes.data(), bytes.size());
    } catch (const std::bad_alloc&) {
      ok = false;  // a file too large to hold is no profiles file of ours
    }
  }
  stream.reset();
  if (ok) return;
  if (!IsLoaded() || mRoot == nullptr || mCurrent == nullptr) StartFresh();
  gProfilesCorrupt = true;
  KeepAside(path);
}

void ProfileStore::KeepAside(const std::u16string& path) {
  // Earlier copies stay: the first free of ".bad", ".bad.1" ... is taken; when all are
  // taken the last one is given up, so the oldest copies survive.
  std::u16string kept;
  for (int i = 0; i < kKeptCopies; ++i) {
    kept = path + u".bad";
    if (i > 0) kept += u"." + Wide(std::to_string(i).c_str());
    if (!EntryExists(kept)) break;
  }
  if (ReplaceFile(path, kept) != CX_OK && win32::PathExists(path)) {
    // Saving now would overwrite the only copy of the player's data.
    mSaveBlocked = true;
    mBlockReason = u"the unreadable file could not be kept aside";
    CX_LOG(u"Profiles: cannot keep the unreadable %s aside; saving is off\n") << path;
  } else {
    CX_LOG(u"Profiles: %s could not be read; kept as %s\n") << path << base::GetFileName(kept);
  }
}

void ProfileStore::Select(const std::u16string& name) {
  if (!IsLoaded()) Load();
  const std::string utf8 = Utf8(name);
  tinyxml2::XMLElement* found = nullptr;
  for (tinyxml2::XMLElement* e = mRoot->FirstChildElement(kProfileName); e; e = e->NextSiblingElement(kProfileName)) {
    const char* n = e->Attribute(kNameAttr);
    if (n && utf8 == n) {
      found = e;
      break;
    }
  }
  if (found == nullptr) {
    found = mDocument->NewElement(kProfileName);
    found->SetAttribute(kNameAttr, utf8.c_str());
    mRoot->InsertEndChild(found);
  }
  mCurrent = found;
  mRoot->SetAttribute(kCurrentAttr, utf8.c_str());
}

void ProfileStore::RenameCurrentProfile(const std::u16string& name) {
  if (mCurrent == nullptr) return;
  const std::string utf8 = Utf8(name);
  mCurrent->SetAttribute(kNameAttr, utf8.c_str());
  mRoot->SetAttribute(kCurrentAttr, utf8.c_str());
}

void ProfileStore::DeleteProfile(const std::u16string& name) {
  if (mRoot == nullptr) return;
  const std::string utf8 = Utf8(name);
  tinyxml2::XMLElement* victim = nullptr;
  for (tinyxml2::XMLElement* e = mRoot->FirstChildElement(kProfileName); e; e = e->NextSiblingElement(kProfileName)) {
    const char* n = e->Attribute(kNameAttr);
    if (n && utf8 == n) {
      victim = e;
      break;
    }
  }
  if (victim == nullptr) return;
  const bool wasCurrent = victim == mCurrent;
  mRoot->DeleteChild(victim);
  if (!wasCurrent) return;
  mCurrent = nullptr;
  // The element itself becomes current (an earlier profile of the same name must not win).
  if (tinyxml2::XMLElement* first = mRoot->FirstChildElement(kProfileName)) {
    mCurrent = first;
    const char* n = first->Attribute(kNameAttr);
    mRoot->SetAttribute(kCurrentAttr, n ? n : "");
  } else {
    Select(kDefaultProfileName);
  }
}

std::u16string ProfileStore::GetCurrentProfileName() const {
  return mCurrent ? Wide(mCurrent->Attribute(kNameAttr)) : std::u16string();
}

std::vector<std::u16string> ProfileStore::GetProfileNames() const {
  std::vector<std::u16string> names;
  if (mRoot == nullptr) return names;
  for (const tinyxml2::XMLElement* e = mRoot->FirstChildElement(kProfileName); e;
       e = e->NextSiblingElement(kProfileName))
    names.push_back(Wide(e->Attribute(kNameAttr)));
  return names;
}

void ProfileStore::FailNextSaveAt(SaveStep step) { mFaultStep = static_cast<int>(step); }

bool ProfileStore::Faulted(SaveStep step) {
  if (mFaultStep != static_cast<int>(step)) return false;
  mFaultStep = -1;
  win32::RecordFailure(EIO);
  return true;
}

void ProfileStore::ReportSaveFailure(const std::u16string& reason) {
  if (mSaveFailureReported) return;
  mSaveFailureReported = true;
  gProfilesNotSaved = true;
  CX_LOG(u"Profiles: progress cannot be saved to %s: %s; play goes on without saving\n")
      << PathOf(kProfilesFileName) << reason;
}

int ProfileStore::WriteAndReplace(std::u16string* reason) {
  constexpr int kFailed = tinyxml2::XML_ERROR_FILE_COULD_NOT_BE_OPENED;
  if (mSaveBlocked) {
    *reason = mBlockReason;
    return kFailed;
  }
  const std::u16string path = PathOf(kProfilesFileName);
  // The store's rule: a save that may not write changes nothing on disk, and a rename
  // would replace a file its owner made read-only.
  if (win32::IsReadOnlyFile(path)) {
    *reason = u"the file is read-only";
    return kFailed;
  }
  tinyxml2::XMLPrinter printer;
  mDocument->Print(&printer);
  const auto size = static_cast<uint32_t>(printer.CStrSize() > 0 ? printer.CStrSize() - 1 : 0);
  if (mWrittenKnown && mWritten.size() == size && std::memcmp(mWritten.data(), printer.CStr(), size) == 0) {
    // A change made since (a rewrite, a rename over it, a chmod) changes the identity.
    win32::FileIdentity now;
    if (win32::GetFileIdentity(win32::ToOsPath(path), &now) && now == mWrittenIdentity) return tinyxml2::XML_SUCCESS;
  }
  // A fresh name, created exclusively: a link or file planted beside it is never written.
  FileHandleWin32 out;
  if (Faulted(SaveStep::kOpen) || out.CreateUnique(path + kTemporarySuffix) != CX_OK) {
    *reason = u"cannot create a temporary file (" + win32::LastFailureText() + u")";
    return kFailed;
  }
  const std::u16string temp = out.GetPath();
  uint32_t done = 0;
  const char* step = nullptr;
  if (Faulted(SaveStep::kWrite) || out.Write(printer.CStr(), size, &done) != CX_OK || done != size) step = "write";
  else if (Faulted(SaveStep::kSync) || out.Flush() != CX_OK) step = "sync";
  const std::u16string why = win32::LastFailureText();
  if (out.Close() != CX_OK && step == nullptr) step = "close";
  if (step != nullptr) {
    *reason = u"cannot " + base::ToWideString(step, base::CODEPAGE_UTF8) + u" the temporary file (" + why + u")";
    DeleteFile(temp);
    return kFailed;
  }
  if (Faulted(SaveStep::kRename) || ReplaceFile(temp, path) != CX_OK) {
    *reason = u"cannot replace the file (" + win32::LastFailureText() + u")";
    DeleteFile(temp);
    return kFailed;
  }
  // The new name must outlast a power loss as well as the bytes behind it.
  win32::FlushFolder(mFolder ? mFolder->GetRootPath() : std::u16string());
  ++mFilesWritten;
  mWritten.assign(printer.CStr(), size);
  mWrittenKnown = win32::GetFileIdentity(win32::ToOsPath(path), &mWrittenIdentity);
  if (!mSwept) {
    mSwept = true;
    SweepTemporaries(temp);
  }
  return tinyxml2::XML_SUCCESS;
}

void ProfileStore::SweepTemporaries(const std::u16string& keep) {
  // Left by saves that were killed midway. Only a process that saves gets here (never a
  // second instance), so no other save of ours is in flight.
  const std::u16string root = mFolder ? mFolder->GetRootPath() : std::u16string();
  win32::FindData fd;
  win32::FindHandle h = win32::FindFirstFileW(root + kProfilesFileName + kTemporarySuffix + u"*", &fd);
  if (h == win32::INVALID_FIND_HANDLE) return;
  do {
    if ((fd.attributes & win32::FILE_ATTRIBUTE_DIRECTORY) == 0 && root + fd.fileName != keep)
      DeleteFile(root + fd.fileName);
  } while (win32::FindNextFileW(h, &fd));
  win32::FindClose(h);
}

int ProfileStore::Save() {
  if (mHolds > 0) {
    mSaveHeld = true;
    return tinyxml2::XML_SUCCESS;
  }
  // Nothing but a poll of the window system tells that the display went; a run busy saving
  // (a level start writes several times) would otherwise go on for as long, each save
  // outliving the display, before its teardown saves once more.
  win32::CheckWindowSystem();
  return SaveNow();
}

ProfileStore::HeldSaves::HeldSaves(ProfileStore& store) : mStore(store) { ++mStore.mHolds; }

ProfileStore::HeldSaves::~HeldSaves() {
  if (--mStore.mHolds > 0 || !mStore.mSaveHeld) return;
  mStore.mSaveHeld = false;
  mStore.Save();
}

int ProfileStore::SaveNow() {
  if (!IsLoaded()) return tinyxml2::XML_ERROR_EMPTY_DOCUMENT;
  std::u16string reason;
  const int r = WriteAndReplace(&reason);
  if (r != tinyxml2::XML_SUCCESS) ReportSaveFailure(reason);
  return r;
}

void ProfileStore::SaveAtExit() {
  if (IsLoaded() && !app::IsSecondInstance()) SaveNow();
}

Profiles::Profiles() : ProfileStore(UserDataFileContainer::Instance()) {}

Profiles::~Profiles() { SaveAtExit(); }

std::vector<base::SingletoneBase*> Profiles::GetDependencies() { return {UserDataFileContainer::Instance()}; }

}  // namespace file
