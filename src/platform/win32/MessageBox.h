#pragma once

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

// Shows a modal message box and waits for the user. Returns the button's id, 0 when no box
// could be shown (the text then goes to stderr) or when an end signal closed it.
int MessageBoxW(HWND owner, const char16_t* text, const char16_t* caption, UINT type);

}  // namespace win32
