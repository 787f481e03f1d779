#include "corvex/app/ApplicationWin32.h"

#include <cstdio>

#include "corvex/app/Application.h"
#include "corvex/foundation/Log.h"
#include "corvex/foundation/StringUtils.h"
#include "platform/win32/DebugOutput.h"
#include "platform/win32/Display.h"
#include "platform/win32/EndSignals.h"
#include "platform/win32/Folder.h"
#include "platform/win32/Folders.h"
#include "platform/win32/Message.h"
#include "platform/win32/MessageBox.h"

namespace app {

const char16_t kDeviceFailureText[] =
    u"Failed to init DirectX 9 render: video card does'n support vertex shaders 1.1 and(or) "
    u"pixel shaders 2.0";

// The application task: not auto-deleted, stops when no blocking child is left, keeps its
// parent alive, guards its pending children with a lock.
ApplicationWin32::ApplicationWin32() : Thread(false, true, true, true) {}

ApplicationWin32::~ApplicationWin32() {
  if (mDeviceFailure && !win32::WindowSystemLost())
    win32::MessageBoxW(nullptr, kDeviceFailureText, u"Error", win32::MB_ICONERROR);
}

CXResultEnum GetExecutableFolder(std::u16string* folder) {
  win32::SetLastError(0);
  std::u16string path;
  if (!win32::GetModuleFileName(&path) || win32::GetLastError() != 0) return CX_FAIL;
  *folder = base::GetFolder(path);
  return CX_OK;
}

namespace {

// The log is made under "log.html." and six letters or digits, then renamed over
// "log.html": a run killed between the two leaves that file behind.
bool IsLogTemporary(const std::u16string& name, const std::u16string& logName) {
  constexpr size_t kSuffix = 6;
  const std::u16string prefix = logName + u".";
  if (name.size() != prefix.size() + kSuffix || name.compare(0, prefix.size(), prefix) != 0) return false;
  for (size_t i = prefix.size(); i < name.size(); ++i) {
    const char16_t c = name[i];
    if (!((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9'))) return false;
  }
  return true;
}

// Only the one running instance opens the log, so no other log is being made meanwhile.
void SweepLogTemporaries(const std::u16string& folder, const std::u16string& logName) {
  win32::FindData fd;
  win32::FindHandle h = win32::FindFirstFileW(folder + logName + u".*", &fd);
  if (h == win32::INVALID_FIND_HANDLE) return;
  do {
    if ((fd.attributes & win32::FILE_ATTRIBUTE_DIRECTORY) == 0 && IsLogTemporary(fd.fileName, logName))
      win32::DeleteFileW(folder + fd.fileName);
  } while (win32::FindNextFileW(h, &fd));
  win32::FindClose(h);
}

}  // namespace

CXResultEnum ApplicationWin32::InitPlatform() {
  if (CXResultEnum r = app::GetExecutableFolder(&mExecutableFolder); r != CX_OK) return r;

  if (base::MainLog* log = base::MainLog::Instance()) log->AddTextOutput(new base::LogDebugOutput());

  std::u16string folder;
  win32::HRESULT hr = win32::GetKnownFolderPath(win32::KnownFolder::AppData, &folder, &mAppDataNote);
  // Only the generic failure falls back to the documents folder.
  if (hr == win32::E_FAIL) hr = win32::GetKnownFolderPath(win32::KnownFolder::Documents, &folder);
  if (win32::FAILED(hr)) return CX_FAIL;
  mAppDataFolder = base::NormalizeFolderPath(folder);
  return CX_OK;
}

CXResultEnum ApplicationWin32::PumpMessage(float /*dt*/) {
  win32::MSG msg;
  if (win32::PeekMessageW(&msg, nullptr, 0, 0, win32::PM_REMOVE)) {
    win32::TranslateMessage(&msg);
    win32::DispatchMessageW(&msg);
  }
  return CX_OK;
}

CXResultEnum ApplicationWin32::InitLogFile(const std::u16string& folder) {
  mLogFolder = folder;
  std::u16string path = folder + u"log.html";
  CX_LOG(u"%s(0): Html log file\n") << path;
  base::MainLog* log = base::MainLog::Instance();
  if (log == nullptr) return CX_OK;
  auto* file = new base::LogUtf8File(path);
  if (file->IsOpen()) {
    mLogPath = path;
    SweepLogTemporaries(folder, u"log.html");
  } else {
    CX_LOG(u"The log file %s cannot be created\n") << path;
  }
  log->AddHtmlOutput(file);
  return CX_OK;
}

namespace {

// The log, stderr and, where a display exists, a box. A run ended by a signal must not
// wait for a click.
void TellPlayer(const std::u16string& text, win32::UINT kind) {
  CX_LOG(u"%s\n") << text;
  std::fprintf(stderr, "harborwatch2: %s\n", base::ToNarrowString(text, base::CODEPAGE_UTF8).c_str());
  if (win32::DisplayConfigured() && !win32::EndRequestPending())
    win32::MessageBoxW(nullptr, text.c_str(), u"HarborWatch2", kind);
}

}  // namespace

void ApplicationWin32::ReportStartupFailure(const std::u16string& reason) {
  mStartupFailureReported = true;
  TellPlayer(reason, win32::MB_ICONERROR);
}

void ApplicationWin32::ReportStartupWarning(const std::u16string& text) { TellPlayer(text, win32::MB_ICONWARNING); }

CXResultEnum ApplicationWin32::Execute() {
  Application* self = static_cast<Application*>(this);
  CXResultEnum r = self->Init();
  const bool windowUp = !HasNoChildren() || PendingCount() != 0;
  if (r != CX_OK && windowUp && !IsSecondInstance()) {
    // The window is open but start-up did not finish: a black window that runs on until
    // closed would tell the player nothing.
    CX_LOG(u"Initialisation failed (%d) after the window opened; the program ends\n") << static_cast<int>(r);
    if (!mStartupFailureReported) {
      ReportStartupFailure(mLogPath.empty() ? std::u16string(u"The game could not start.")
                                            : u"The game could not start; " + mLogPath + u" gives the reason.");
    }
    self->SetExitCode(1);
    Stop();
  }
  // Init that failed before anything joined the task tree leaves nothing to run: the loop
  // would end after one empty pass, so report the failure instead of a normal end.
  if (r != CX_OK && !windowUp && !IsSecondInstance()) {
    CX_LOG(u"Initialisation failed (%d); the program ends\n") << static_cast<int>(r);
    // Point at the log file only when there is one; before it, the messages went to stderr.
    // A reported failure already said why.
    if (mStartupFailureReported) {
      // nothing more to say
    } else if (!mLogPath.empty()) {
      std::fprintf(stderr, "harborwatch2: initialisation failed; see %s for the reason\n",
                   base::ToNarrowString(mLogPath, base::CODEPAGE_UTF8).c_str());
    } else {
      std::fputs("harborwatch2: initialisation failed; the messages above give the reason\n", stderr);
    }
    self->SetExitCode(1);
  }
  if (mDeviceFailure) self->SetExitCode(1);
  if (IsStopped()) return r;
  return Run();
}

}  // namespace app
