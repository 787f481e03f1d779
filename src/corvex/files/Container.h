#pragma once
// The one interface through which all data is found: a file by '/'-separated path
// (optionally trying a list of extensions), then a stream on what was found.
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

#include "corvex/files/Stream.h"

namespace file {

class FileInfo;

class Container {
 public:
  virtual ~Container() = default;
  // A new FileInfo (the caller deletes it) or none. With extensions, path + each extension
  // is tried in list order; an empty extension stands for the path itself. The index of
  // the extension found is stored through index (when given) only on success.
  virtual FileInfo* GetFileInfo(const std::u16string& path, const std::u16string* extensions = nullptr, int count = 0,
                                int* index = nullptr) = 0;
  // A new read-only stream on a found path, or none.
  virtual base::Stream* OpenStream(const std::u16string& foundPath) = 0;
  virtual base::StreamCreator* CreateStreamCreator(const std::u16string& foundPath) = 0;
  virtual std::u16string GetRootPath() = 0;
};

// What a lookup found. Must not outlive its container.
class FileInfo {
 public:
  FileInfo(std::u16string fileName, std::u16string foundPath, Container* container)
      : mFileName(std::move(fileName)), mFoundPath(std::move(foundPath)), mContainer(container) {}
  virtual ~FileInfo() = default;

  // A new stream on the found file (the caller deletes it), or none.
  virtual base::Stream* OpenStream() { return mContainer ? mContainer->OpenStream(GetFoundPath()) : nullptr; }

  const std::u16string& GetFileName() const {
    if (mNameLength != 0) {
      mFileName.assign(FoundPathUnits().substr(mNameAt, mNameLength));
      mNameLength = 0;
    }
    return mFileName;
  }
  const std::u16string& GetFoundPath() const {
    if (mFoundPathKept) {
      mFoundPath.assign(mKeptFoundPath);
      mFoundPathKept = false;
    }
    return mFoundPath;
  }
  Container* GetContainer() const { return mContainer; }

 protected:
  // For a found path that the container keeps while it lives (a pack's directory) and a
  // file name that is its units [nameAt, nameAt + nameLength): both are copied out on the
  // first ask only, since most lookups never ask. (An info never outlives its container,
  // and one thread at a time uses it, as every object of the engine.)
  FileInfo(std::u16string_view keptFoundPath, size_t nameAt, size_t nameLength, Container* container)
      : mContainer(container),
        mKeptFoundPath(keptFoundPath),
        mFoundPathKept(true),
        mNameAt(nameAt),
        mNameLength(nameLength) {}

  mutable std::u16string mFileName;   // the requested path's part after its last separator
  mutable std::u16string mFoundPath;  // in the container's own terms, with the extension found
  Container* mContainer;              // not owned

 private:
  std::u16string_view FoundPathUnits() const { return mFoundPathKept ? mKeptFoundPath : mFoundPath; }

  std::u16string_view mKeptFoundPath;  // the container's, while mFoundPathKept
  mutable bool mFoundPathKept = false;
  size_t mNameAt = 0;
  mutable size_t mNameLength = 0;  // 0: mFileName is made
};

}  // namespace file
