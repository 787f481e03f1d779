// The pack directory reader on arbitrary bytes: it must stay inside the data and keep
// allocation bounded by it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "corvex/files/Archiver.h"
#include "corvex/files/Stream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 0xFFFFFFu) return 0;
  base::MemoryStream stream(data, static_cast<uint32_t>(size));
  file::PackDirectory directory;
  file::Archiver::ReadDirectory(directory, &stream);
  // Names and fixed fields cost at least 17 bytes an entry; more would mean reading past.
  if (directory.size() * 17 > size) std::abort();
  // What was read writes back to something the reader accepts again.
  base::MemoryStream out;
  if (file::Archiver::WriteDirectory(directory, &out) != CX_OK) std::abort();
  out.Seek(0, 0);
  file::PackDirectory again;
  if (file::Archiver::ReadDirectory(again, &out) != CX_OK || again.size() != directory.size()) std::abort();
  return 0;
}
