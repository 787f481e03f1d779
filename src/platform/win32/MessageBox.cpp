#include "platform/win32/MessageBox.h"

#include <cstdio>

#include "platform/win32/WindowSystem.h"
#include "platform/win32/WindowText.h"

namespace win32 {

int MessageBoxW(HWND owner, const char16_t* text, const char16_t* caption, UINT type) {
  const std::string body = detail::ToUtf8(text != nullptr ? text : u"");
  const std::string title = detail::ToUtf8(caption != nullptr ? caption : u"Error");
  MessageBoxKind kind = MessageBoxKind::Info;
  switch (type & 0xF0) {
    case MB_ICONERROR:
      kind = MessageBoxKind::Error;
      break;
    case MB_ICONWARNING:
      kind = MessageBoxKind::Warning;
      break;
    default:
      break;
  }
  std::vector<std::string> labels;
  std::vector<int> ids;
  switch (type & 0x0F) {
    case MB_OKCANCEL:
      labels = {"OK", "Cancel"}, ids = {IDOK, IDCANCEL};
      break;
    case MB_YESNOCANCEL:
      labels = {"Yes", "No", "Cancel"}, ids = {IDYES, IDNO, IDCANCEL};
      break;
    case MB_YESNO:
      labels = {"Yes", "No"}, ids = {IDYES, IDNO};
      break;
    default:
      labels = {"OK"}, ids = {IDOK};
      break;
  }
  const detail::WindowRecord* record = detail::Find(owner);
  const uint32_t native = record != nullptr ? record->native : 0;
  const int chosen = detail::Backend()->ShowMessageBox(native, kind, title, body, labels);
  if (chosen == kMessageBoxEnded) return 0;  // it was shown; the run ends now
  if (chosen < 0 || chosen >= static_cast<int>(ids.size())) {
    std::fprintf(stderr, "%s: %s\n", title.c_str(), body.c_str());
    return 0;
  }
  return ids[static_cast<size_t>(chosen)];
}

}  // namespace win32
