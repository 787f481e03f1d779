#pragma once

#include <string>

// One running instance per window class, caption and user: an abstract Unix socket whose
// name is made from the three. Binding it is atomic, so of two quick starts exactly one
// wins; the other connects and sends "restore", and the winner restores and raises its
// window. The socket goes with the process, so a crashed instance never blocks a new start.
namespace win32 {

class SingleInstance {
 public:
  enum class Claim { First, Other };

  // Claims the name for this process. Other: the name is held elsewhere (by another process
  // or another claim of this one that was made through a separate SingleInstance). When the
  // socket cannot be made at all the claim counts as First, so the game still starts.
  static Claim ClaimName(const std::u16string& className, const std::u16string& caption);
  // Whether this process holds the name.
  static bool Holds(const std::u16string& className, const std::u16string& caption);
  // Sends "restore" to the holder; false when it cannot be reached.
  static bool RequestRestore(const std::u16string& className, const std::u16string& caption);
  // Accepts waiting connections and reads their requests without blocking; calls restore
  // with the class and caption of each claim that received "restore".
  using RestoreFn = void (*)(const std::u16string& className, const std::u16string& caption);
  static void Poll(RestoreFn restore);
  // Gives up every claim of this process (tests; process exit does it anyway).
  static void ReleaseAll();

  // The socket name (without the leading zero byte): class, user id, per-user data folder
  // (DataHomeFolder: the one the saves are kept in) and caption, the last two as a hash. The
  // folder counts by its resolved path, so every spelling of it names one instance.
  static std::string SocketName(const std::u16string& className, const std::u16string& caption);
};

}  // namespace win32
