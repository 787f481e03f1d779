#pragma once
#include <string>
#include <vector>

#include "corvex/foundation/Result.h"

namespace file {

// Turns loose data folders into pack files. The pack screen runs it for every mount of
// the file manager; the command-line pack tool runs it for one folder.
//
// A pack is written to a new file of a fresh name ("<pack>.tmp" and a random suffix, made
// exclusively) and renamed over the old pack only when every body
// was copied in full, so a failed build leaves the old pack as it was.
class PackBuilder {
 public:
  // One pack per mount, in ascending prefix order; stops at the first failure.
  CXResultEnum BuildAll();
  // Packs the folder named by prefix (relative to the data root, or absolute) into packPath.
  // Entry names are the paths below the folder, '/' between sub-folders.
  CXResultEnum BuildPack(const std::u16string& prefix, const std::u16string& packPath);

  // What the last failure was, for the log and the tool; empty after a success.
  const std::u16string& GetError() const { return mError; }

 private:
  CXResultEnum Fail(const std::u16string& what, const std::u16string& path);
  // The files below folder + sub, names relative to folder. Links to folders are not
  // followed and links whose target lies outside realRoot (the folder's resolved path,
  // ending in '/') are left out; a signal asking the program to end stops the walk.
  CXResultEnum ListSource(const std::u16string& folder, const std::u16string& sub, const std::u16string& realRoot,
                          std::vector<std::u16string>& names);

  std::u16string mError;
};

}  // namespace file
