#pragma once

#include <string>

#include "platform/win32/WindowTypes.h"

namespace win32 {

constexpr UINT MB_OK = 0x00000000;
constexpr UINT MB_OKCANCEL = 0x00000001;
constexpr UINT MB_YESNOCANCEL = 0x00000003;
constexpr UINT MB_YESNO = 0x00000004;
constexpr UINT MB_ICONERROR = 0x00000010;
constexpr UINT MB_ICONQUESTION = 0x00000020;
constexpr UINT MB_ICONWARNING = 0x00000030;
constexpr UINT MB_ICONINFORMATION = 0x00000040;

constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

// The box's text is wrapped to fit its display, as measured in the box font's terms: a
// character about 7 pixels wide and a line 15 high in an X server's fixed fonts (a desktop's
// proportional ones average narrower); the measures below leave room for wider ones. The
// margins are the box's own around the text, the buttons included.
constexpr int kBoxCharWidth = 8;
constexpr int kBoxLineHeight = 16;
constexpr int kBoxMarginWidth = 40;
constexpr int kBoxMarginHeight = 100;
constexpr int kBoxLeastColumns = 20;
constexpr int kBoxLeastRows = 3;

// The text in lines that a box of at most nine tenths of a display of that size holds:
// broken at blanks (a path after a separator), its own line breaks kept, and cut with a
// line "..." when it has more lines than fit.
std::u16string WrapForMessageBox(const std::u16string& text, int displayWidth, int displayHeight);

// Shows a modal message box and waits for the user. Returns the button's id, 0 when no box
// could be shown (the text then goes to stderr) or when an end signal closed it.
int MessageBoxW(HWND owner, const char16_t* text, const char16_t* caption, UINT type);

}  // namespace win32
