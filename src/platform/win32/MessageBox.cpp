#include "platform/win32/MessageBox.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/win32/WindowSystem.h"
#include "platform/win32/WindowText.h"

namespace win32 {

namespace {

// The display a box appears on: its owner's, else the primary one.
DisplayDesc BoxDisplay(const detail::WindowRecord* owner) {
  const std::vector<DisplayDesc> displays = detail::Backend()->Displays();
  if (displays.empty()) return DisplayDesc{};
  if (owner != nullptr) {
    const NativeWindowDesc d = detail::DescOf(*owner);
    const int cx = d.x + d.width / 2, cy = d.y + d.height / 2;
    for (const DisplayDesc& display : displays)
      if (cx >= display.x && cx < display.x + display.width && cy >= display.y && cy < display.y + display.height)
        return display;
  }
  for (const DisplayDesc& display : displays)
    if (display.primary) return display;
  return displays.front();
}

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }

// One paragraph in lines of at most columns: broken at the last blank that fits; a word
// longer than a line (a path) after its last separator that fits, else where the line ends.
void WrapParagraph(const std::u16string& text, size_t columns, std::vector<std::u16string>& lines) {
  size_t i = 0;
  if (text.empty()) lines.emplace_back();
  while (i < text.size()) {
    if (text.size() - i <= columns) {
      lines.push_back(text.substr(i));
      break;
    }
    const size_t end = i + columns;
    const size_t blank = text.rfind(u' ', end);
    size_t cut = 0, next = 0;
    if (blank != std::u16string::npos && blank > i) {
      cut = blank;
      next = blank + 1;
    } else {
      const size_t separator = text.find_last_of(u"/\\", end - 1);
      cut = separator != std::u16string::npos && separator >= i ? separator + 1 : end;
      if (IsHighSurrogate(text[cut - 1]) && cut - 1 > i) --cut;
      next = cut;
    }
    lines.push_back(text.substr(i, cut - i));
    i = next;
    while (i < text.size() && text[i] == u' ') ++i;
  }
}

}  // namespace

std::u16string WrapForMessageBox(const std::u16string& text, int displayWidth, int displayHeight) {
  // A box may take nine tenths of its display.
  const int columns = (displayWidth * 9 / 10 - kBoxMarginWidth) / kBoxCharWidth;
  const int rows = (displayHeight * 9 / 10 - kBoxMarginHeight) / kBoxLineHeight;
  std::vector<std::u16string> lines;
  size_t start = 0;
  for (;;) {
    const size_t end = text.find(u'\n', start);
    WrapParagraph(text.substr(start, end == std::u16string::npos ? end : end - start),
                  static_cast<size_t>(std::max(columns, kBoxLeastColumns)), lines);
    if (end == std::u16string::npos) break;
    start = end + 1;
  }
  // What does not fit is in the log and on stderr whole.
  const size_t most = static_cast<size_t>(std::max(rows, kBoxLeastRows));
  if (lines.size() > most) {
    lines.resize(most);
    lines.back() = u"...";
  }
  std::u16string out;
  for (size_t i = 0; i < lines.size(); ++i) out += (i == 0 ? u"" : u"\n") + lines[i];
  return out;
}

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
  // The box is as wide as its longest line: one long line would reach past the screen.
  const DisplayDesc display = BoxDisplay(record);
  const std::string shown =
      display.width > 0 && display.height > 0
          ? detail::ToUtf8(WrapForMessageBox(text != nullptr ? text : u"", display.width, display.height))
          : body;
  const int chosen = detail::Backend()->ShowMessageBox(native, kind, title, shown, labels);
  if (chosen == kMessageBoxEnded) return 0;  // it was shown; the run ends now
  if (chosen < 0 || chosen >= static_cast<int>(ids.size())) {
    std::fprintf(stderr, "%s: %s\n", title.c_str(), body.c_str());
    return 0;
  }
  return ids[static_cast<size_t>(chosen)];
}

}  // namespace win32
