#pragma once
// A fresh data root per test: the current directory moves into a temporary folder and
// back; the layout openers are installed.
#include "corvex/files/ImageContainer.h"
#include "support/TempDir.h"

namespace imagetest {

class DataRoot : public testutil::TempDir {
 public:
  DataRoot() {
    Enter();
    file::InstallImageContainerOpeners();
  }
};

}  // namespace imagetest
