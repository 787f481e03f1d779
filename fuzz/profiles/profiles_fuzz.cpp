// Profiles loading on arbitrary file bytes: the store must always come out with a root
// element and a current profile, and its operations must keep working.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "corvex/files/Profiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  file::ProfileStore store(nullptr);
  store.LoadFromMemory(reinterpret_cast<const char*>(data), size);
  if (store.GetRoot() == nullptr || store.GetCurrentProfile() == nullptr) std::abort();
  const auto names = store.GetProfileNames();
  if (names.empty()) std::abort();
  store.Select(u"fuzz");
  store.RenameCurrentProfile(u"fuzz2");
  store.DeleteProfile(store.GetCurrentProfileName());
  if (store.GetCurrentProfile() == nullptr) std::abort();
  for (const auto& n : store.GetProfileNames()) store.DeleteProfile(n);
  if (store.GetCurrentProfile() == nullptr || store.GetProfileNames().empty()) std::abort();
  return 0;
}
