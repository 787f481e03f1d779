/*
 * Keeps the player profiles as one XML document in memory: a root whose attribute names the
 * current profile, and one child element for each profile. Loading parses the file or falls back
 * to a fresh document with a default profile, moving an unusable file aside first so that a later
 * save cannot destroy it. Saving writes a temporary file and then puts it in place of the real
 * one. The root and current pointers refer into the document, so they have to be reset whenever it
 * is replaced.
 */
#include "files/Profiles.h"

#include <cstring>
#include <memory>
#include <new>

#include "Core/App/Application.h"
#include "files/FileHandleWin32.h"
#include "files/FileManager.h"
#include "files/UserDataFileContainer.h"
#include "foundation/Log.h"
#include "foundation/StringUtils.h"
#include "platform/win32/Folder.h"

namespace file {

// Set when a profiles file exists but cannot be used. A later successful Load does not clear it.
bool gProfilesCorrupt = false;

namespace {

constexpr char kRootName[] = "Profiles";
constexpr char kProfileName[] = "Profile";
constexpr char kCurrentAttr[] = "currentProfile";
constexpr char kNameAttr[] = "name";

std::string Utf8(const std::u16string& s) { return base::ToNarrowString(s, base::CODEPAGE_UTF8); }
std::u16string Wide(const char* s) { return s ? base::ToWideString(s, base::CODEPAGE_UTF8) : std::u16string(); }

}  // namespace

ProfileStore::~ProfileStore() { delete mDocument; }

// Adds no separator of its own between root path and name; without a folder the bare name comes
// back.
std::u16string ProfileStore::PathOf(const std::u16string& name) const {
  return (mFolder ? mFolder->GetRootPath() : std::u16string()) + name;
}

// The root has to be in place before Select runs, because Select searches it and appends the
// default profile to it.
void ProfileStore::StartFresh() {
  delete mDocument;
  mDocument = new tinyxml2::XMLDocument(true);
  mRoot = mDocument->NewElement(kRootName);
  mDocument->InsertEndChild(mRoot);
  mCurrent = nullptr;
  Select(kDefaultProfileName);
}

// A false result still leaves a usable document behind, holding just the default profile.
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
    // Without a recorded current profile the first one that has a name is taken: a nameless
    // element followed by "A" gives "A". Select then records the choice on the root.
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
  // A missing file is an ordinary first start, so it neither sets the corrupt flag nor blocks
  // saving.
  if (mFolder == nullptr || !mFolder->FileExists(kProfilesFileName)) {
    StartFresh();
    return;
  }
  bool ok = false;
  std::unique_ptr<FileInfo> info(mFolder->GetFileInfo(kProfilesFileName));
  std::unique_ptr<base::Stream> stream(info ? info->OpenStream() : nullptr);
  if (stream) {
    try {
      const uint32_t size = stream->GetSize();
      std::string bytes(size, '\0');
      // A short read is a damaged file as much as one that does not parse.
      if (stream->Read(bytes.data(), size) == size) ok = LoadFromMemory(bytes.data(), bytes.size());
    } catch (const std::bad_alloc&) {
      ok = false;  // a file too large to hold is no profiles file of ours
    }
  }
  // The file must be closed before it is moved aside below, since an open handle can make the move
  // fail on Windows.
  stream.reset();
  if (ok) return;
  // A failed open or a short read never reaches the parser, so there may be no document yet.
  if (!IsLoaded() || mRoot == nullptr || mCurrent == nullptr) StartFresh();
  gProfilesCorrupt = true;
  const std::u16string path = PathOf(kProfilesFileName);
  // Saving is blocked only if the move failed and the file is still there; otherwise the path
  // holds nothing to lose.
  if (ReplaceFile(path, path + u".bad") != CX_OK && win32::PathExists(path)) {
    // Saving now would overwrite the only copy of the player's data.
    mSaveBlocked = true;
    CX_LOG(u"Profiles: cannot keep the unreadable %s aside; saving is off\n") << path;
  } else {
    CX_LOG(u"Profiles: %s could not be read; kept as profiles.xml.bad\n") << path;
  }
}

// Finds or creates: selecting "B" when only "A" exists appends a "B" element. Names are compared
// as exact UTF-8 bytes, and the first of several equal names wins.
void ProfileStore::Select(const std::u16string& name) {
  if (!IsLoaded()) Load();
  const std::string utf8 = Utf8(name);
  tinyxml2::XMLElement* found = nullptr;
  for (tinyxml2::XMLElement* e = mRoot->FirstChildElement(kProfileName); e;
       e = e->NextSiblingElement(kProfileName)) {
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

// Both attributes change together, because the next load finds the current profile by its name.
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
  for (tinyxml2::XMLElement* e = mRoot->FirstChildElement(kProfileName); e;
       e = e->NextSiblingElement(kProfileName)) {
    const char* n = e->Attribute(kNameAttr);
    if (n && utf8 == n) {
      victim = e;
      break;
    }
  }
  if (victim == nullptr) return;
  // Compared before the deletion, which frees the element and would leave mCurrent dangling.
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
    // With no profile left, Select creates the default one, so there is still a current profile.
    Select(kDefaultProfileName);
  }
}

std::u16string ProfileStore::GetCurrentProfileName() const {
  return mCurrent ? Wide(mCurrent->Attribute(kNameAttr)) : std::u16string();
}

// An element without a name adds an empty string, so the list has one entry for each profile
// element.
std::vector<std::u16string> ProfileStore::GetProfileNames() const {
  std::vector<std::u16string> names;
  if (mRoot == nullptr) return names;
  for (const tinyxml2::XMLElement* e = mRoot->FirstChildElement(kProfileName); e;
       e = e->NextSiblingElement(kProfileName))
    names.push_back(Wide(e->Attribute(kNameAttr)));
  return names;
}

// Touches only the ".tmp" file, so a failure here leaves the previous profiles file as it was.
int ProfileStore::WriteTemporary() {
  if (!IsLoaded()) return tinyxml2::XML_ERROR_EMPTY_DOCUMENT;
  if (mSaveBlocked) {
    CX_LOG(u"Profiles: not saved; the unreadable file is still in place\n");
    return tinyxml2::XML_ERROR_FILE_COULD_NOT_BE_OPENED;
  }
  tinyxml2::XMLPrinter printer;
  mDocument->Print(&printer);
  // CStrSize counts the terminating zero, which must not reach the file: a size of 101 writes 100
  // bytes.
  const auto size = static_cast<uint32_t>(printer.CStrSize() > 0 ? printer.CStrSize() - 1 : 0);
  const std::u16string temp = PathOf(kProfilesFileName) + u".tmp";
  FileHandleWin32 out;
  if (out.Open(temp, 1, 0) != CX_OK) {
    CX_LOG(u"Profiles: cannot create %s\n") << temp;
    return tinyxml2::XML_ERROR_FILE_COULD_NOT_BE_OPENED;
  }
  uint32_t done = 0;
  const bool written = out.Write(printer.CStr(), size, &done) == CX_OK && done == size && out.Flush() == CX_OK;
  // Closes even after a failed write, so that the handle is gone before the temporary file is
  // deleted.
  const bool closed = out.Close() == CX_OK;
  if (!written || !closed) {
    CX_LOG(u"Profiles: cannot write %s\n") << temp;
    DeleteFile(temp);
    return tinyxml2::XML_ERROR_FILE_COULD_NOT_BE_OPENED;
  }
  return tinyxml2::XML_SUCCESS;
}

// Expects a successful WriteTemporary before it. If the replacement fails, the temporary file is
// dropped and the changes remain only in memory.
int ProfileStore::CommitTemporary() {
  const std::u16string path = PathOf(kProfilesFileName);
  if (ReplaceFile(path + u".tmp", path) != CX_OK) {
    CX_LOG(u"Profiles: cannot replace %s\n") << path;
    DeleteFile(path + u".tmp");
    return tinyxml2::XML_ERROR_FILE_COULD_NOT_BE_OPENED;
  }
  return tinyxml2::XML_SUCCESS;
}

int ProfileStore::Save() {
  const int r = WriteTemporary();
  return r != tinyxml2::XML_SUCCESS ? r : CommitTemporary();
}

void ProfileStore::SaveAtExit() {
  // A second running instance does not save here, as its older state could overwrite what the
  // first one wrote.
  if (IsLoaded() && !app::IsSecondInstance()) Save();
}

Profiles::Profiles() : ProfileStore(UserDataFileContainer::Instance()) {}

// Runs before the base destructor deletes the document, so there is still something to save.
Profiles::~Profiles() { SaveAtExit(); }

std::vector<base::SingletoneBase*> Profiles::GetDependencies() {
  // The save in the destructor still takes its path from this container, so the container has to
  // outlive Profiles.
  return {UserDataFileContainer::Instance()};
}

}  // namespace file
