#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "corvex/foundation/Formatter.h"
#include "corvex/foundation/NoCopy.h"
#include "corvex/foundation/Singleton.h"

namespace base {

// A sink of log text. Writes are serialised by the log's lock, so an output must not log
// itself (in Write or in its destructor).
class LogOutput {
 public:
  virtual ~LogOutput() = default;
  virtual void Write(const std::u16string& text) = 0;
};

// The platform's debugger output (stderr on Linux).
class LogDebugOutput : public LogOutput {
 public:
  void Write(const std::u16string& text) override;
};

// A UTF-8 file, truncated on open and flushed after every write so it is complete up to the
// last message even when the process ends abruptly. A file that cannot be opened loses
// its writes silently.
class LogUtf8File : public LogOutput {
 public:
  explicit LogUtf8File(const std::u16string& path);
  ~LogUtf8File() override;
  void Write(const std::u16string& text) override;
  bool IsOpen() const { return file_ != nullptr; }

 private:
  std::FILE* file_ = nullptr;
};

// The div wrapper of an HTML message: <div class="name"> ... </div>.
class LogDiv {
 public:
  LogDiv() : LogDiv(u"") {}
  explicit LogDiv(const std::u16string& className);
  const std::u16string& Prefix() const { return prefix_; }
  const std::u16string& Suffix() const { return suffix_; }

 private:
  std::u16string prefix_;
  std::u16string suffix_;
};

// The wrapper of resource loading and shader messages (class "block").
class LogBlock : public LogDiv {
 public:
  LogBlock() : LogDiv(u"block") {}
};

class Log {
 public:
  // Writes the HTML header at creation and "</body></html>" when destroyed.
  class HtmlChannel : public NoCopy {
   public:
    explicit HtmlChannel(LogOutput* output);
    ~HtmlChannel();
    void Write(const std::u16string& text);

   private:
    LogOutput* output_;
  };

  // Writes "log initialized\n" at creation and "log terminated\n" when destroyed.
  class TextChannel : public NoCopy {
   public:
    explicit TextChannel(LogOutput* output);
    ~TextChannel();
    void Write(const std::u16string& text);

   private:
    LogOutput* output_;
  };

  Log();
  Log(const Log&) = delete;
  Log& operator=(const Log&) = delete;
  virtual ~Log();

  // Takes ownership of the output.
  void AddHtmlOutput(LogOutput* output);
  void AddTextOutput(LogOutput* output);

  // From now until the first HTML output is added, messages are kept (up to a bound) and
  // written into that output after its header, so steps that run before the log file can
  // be opened still leave their messages in it.
  void KeepEarlyMessages();

  // The page head written to every HTML channel.
  static const std::u16string& HtmlHeader();
  // Escapes '&', '<' and '>' so message text cannot break the page.
  static std::u16string EscapeHtml(const std::u16string& text);

 private:
  friend class LogMessage;
  friend class MainLog;
  std::vector<HtmlChannel*> html_;
  std::vector<TextChannel*> text_;
  bool keepEarly_ = false;
  std::vector<std::u16string> early_;  // HTML text of the kept messages
  size_t earlyBytes_ = 0;
};

// The engine's main log. Created empty on first use; destroyed with the singletons at exit.
// From then on Instance returns null and messages for it are dropped, so late logging (in
// other singletons' destructors, static destructors) is a no-op.
class MainLog : public Singletone<MainLog>, public Log {
 public:
  static MainLog* Instance();
  static MainLog* Create() { return Instance(); }
  ~MainLog() override;

  // True once the main log has been destroyed.
  static bool IsDestroyed();

 private:
  MainLog();
};

// Where a message was written; stored with every entry, written by no output.
struct LogRecord {
  std::string sourceFile;
  std::string timeStamp;
  std::string function;
  int line = 0;
};

// One message under construction; written to every channel when it is destroyed, so a
// message is built in one expression: CX_LOG(u"x=%d\n") << x;
class LogMessage : public NoCopy {
 public:
  LogMessage(Log* log, const char16_t* format, const char* sourceFile, const char* timeStamp, const char* function,
             int line);
  LogMessage(Log* log, const std::u16string& format, const char* sourceFile, const char* timeStamp,
             const char* function, int line);
  LogMessage(Log& log, const char16_t* format, const char* sourceFile, const char* timeStamp, const char* function,
             int line)
      : LogMessage(&log, format, sourceFile, timeStamp, function, line) {}
  LogMessage(Log& log, const std::u16string& format, const char* sourceFile, const char* timeStamp,
             const char* function, int line)
      : LogMessage(&log, format, sourceFile, timeStamp, function, line) {}
  ~LogMessage();

  // Wrappers reach the HTML entries only: the prefix is replaced, the suffix is put in
  // front of the existing one.
  LogMessage& operator<<(const LogDiv& wrapper);
  LogMessage& operator<<(const std::u16string& text);
  LogMessage& operator<<(const char16_t* text);
  // Narrow text is taken as UTF-8.
  LogMessage& operator<<(const std::string& text);
  LogMessage& operator<<(const char* text);
  LogMessage& operator<<(int value);
  LogMessage& operator<<(unsigned value);
  LogMessage& operator<<(long value);
  LogMessage& operator<<(unsigned long value);
  LogMessage& operator<<(long long value);
  LogMessage& operator<<(unsigned long long value);
  LogMessage& operator<<(float value);
  LogMessage& operator<<(double value) { return *this << static_cast<float>(value); }

 private:
  struct Entry;
  void Start(Log* log, const std::u16string& format, const char* sourceFile, const char* timeStamp,
             const char* function, int line);
  template <class T>
  LogMessage& Feed(const T& value);

  Log* log_ = nullptr;
  bool forMainLog_ = false;
  std::vector<std::unique_ptr<Entry>> htmlEntries_;
  std::vector<std::unique_ptr<Entry>> textEntries_;
};

}  // namespace base

#define CX_LOG_SITE_ __FILE__, __DATE__ " " __TIME__, __PRETTY_FUNCTION__, __LINE__

// An ordinary message: CX_LOG(u"Loaded %s\n") << name;
#define CX_LOG(format) ::base::LogMessage(::base::MainLog::Instance(), (format), CX_LOG_SITE_) << ::base::LogDiv()

// A resource or shader message, in a bordered block: CX_LOG_BLOCK(u"...") << arg;
#define CX_LOG_BLOCK(format) \
  ::base::LogMessage(::base::MainLog::Instance(), (format), CX_LOG_SITE_) << ::base::LogBlock()
