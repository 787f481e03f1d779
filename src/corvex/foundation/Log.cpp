/*
 * Formats messages and writes them to the HTML and plain-text outputs attached to a log. A
 * LogMessage picks up the log's channels when it is built, with one formatter per channel, feeds
 * its << arguments to them, and writes the results when it is destroyed. One mutex guards the
 * channel lists, the kept early messages and the main log's state, and it is held during writes.
 * The main log is created on first use and not again after its destruction; messages finished
 * before its first HTML output are kept in memory within limits, then replayed.
 */
#include "corvex/foundation/Log.h"

#include <atomic>
#include <cstdio>
#include <mutex>

#include "platform/win32/CodePage.h"
#include "platform/win32/DebugOutput.h"
#include "platform/win32/File.h"

namespace base {

namespace {

// One lock for all logs: the audio layer may log from its own thread. A namespace-scope
// std::mutex is constant-initialised and never destroyed, so it is usable at exit too.
std::mutex gLogMutex;

// Read without the lock on the fast path of Instance; the release store there makes the finished
// object visible to the acquire load.
std::atomic<MainLog*> gMainLog{nullptr};
// The main log's address stays known after it is gone, so a message still aimed at it
// (another thread, late teardown) is recognised and dropped without touching it.
const Log* gMainLogAddress = nullptr;
// Read and written only under gLogMutex.
bool gMainLogDestroyed = false;

constexpr size_t kMaxSourceFile = 256;
constexpr size_t kMaxTimeStamp = 256;
constexpr size_t kMaxFunction = 2048;
// What is kept for the log file before it opens; a run that never opens one loses the rest.
constexpr size_t kMaxEarlyMessages = 512;
// Counted in UTF-16 units of the finished, escaped message.
constexpr size_t kMaxEarlyChars = 256 * 1024;

// Null gives an empty string. The limit counts bytes of the narrow text.
std::string Clipped(const char* text, size_t limit) {
  if (text == nullptr) return std::string();
  std::string s(text);
  if (s.size() > limit) s.resize(limit);
  return s;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Outputs

void LogDebugOutput::Write(const std::u16string& text) { win32::OutputDebugText(text); }

LogUtf8File::LogUtf8File(const std::u16string& path) {
  // A new file put in place of whatever is there: a link at the log's name is replaced,
  // never followed, so the log cannot overwrite a file elsewhere.
  const win32::FileHandle fd = win32::CreateReplacingFile(path);
  if (fd == win32::INVALID_FILE_HANDLE) return;
  // Held while this log is written: a start that fails before it can tell whether another
  // instance runs leaves such a log alone.
  (void)win32::MarkInUse(fd);
  // On success the stream takes over the descriptor and fclose closes it too. Only after a failed
  // fdopen does the handle still have to be closed separately.
  file_ = ::fdopen(static_cast<int>(fd), "wb");
  if (file_ == nullptr) win32::CloseHandle(fd);
}

LogUtf8File::~LogUtf8File() {
  if (file_ != nullptr) std::fclose(file_);
}

void LogUtf8File::Write(const std::u16string& text) {
  if (file_ == nullptr) return;
  const std::string bytes = win32::Utf16ToUtf8(text);
  if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), file_);
  // Flushed after each message, so that text already logged is not left in the process's buffer if
  // it ends abruptly.
  std::fflush(file_);
}

LogDiv::LogDiv(const std::u16string& className) : prefix_(u"<div class=\"" + className + u"\">"), suffix_(u"</div>") {}

// ---------------------------------------------------------------------------------------
// Channels and log

Log::HtmlChannel::HtmlChannel(LogOutput* output) : output_(output) {
  // The channel owns its output: it writes the page header on creation and deletes the output in
  // its destructor, after the closing tags.
  if (output_ != nullptr) output_->Write(HtmlHeader());
}

Log::HtmlChannel::~HtmlChannel() {
  if (output_ != nullptr) output_->Write(u"</body></html>");
  delete output_;
}

void Log::HtmlChannel::Write(const std::u16string& text) {
  if (output_ != nullptr) output_->Write(text);
}

Log::TextChannel::TextChannel(LogOutput* output) : output_(output) {
  if (output_ != nullptr) output_->Write(u"log initialized\n");
}

Log::TextChannel::~TextChannel() {
  if (output_ != nullptr) output_->Write(u"log terminated\n");
  delete output_;
}

void Log::TextChannel::Write(const std::u16string& text) {
  if (output_ != nullptr) output_->Write(text);
}

Log::Log() = default;

Log::~Log() {
  // The channels write their closing text while being deleted, so this needs the lock like any
  // other write.
  std::lock_guard<std::mutex> lock(gLogMutex);
  for (HtmlChannel* channel : html_) delete channel;
  for (TextChannel* channel : text_) delete channel;
  html_.clear();
  text_.clear();
}

void Log::AddHtmlOutput(LogOutput* output) {
  std::lock_guard<std::mutex> lock(gLogMutex);
  html_.push_back(new HtmlChannel(output));
  // The first HTML output receives the kept messages in their original order, after the page
  // header. Keeping then ends, so later outputs start without them.
  if (keepEarly_) {
    for (const std::u16string& message : early_) html_.back()->Write(message);
    early_.clear();
    early_.shrink_to_fit();
    earlyBytes_ = 0;
    keepEarly_ = false;
  }
}

void Log::KeepEarlyMessages() {
  std::lock_guard<std::mutex> lock(gLogMutex);
  // Has no effect once an HTML output exists, because messages then go straight to it.
  if (html_.empty()) keepEarly_ = true;
}

void Log::AddTextOutput(LogOutput* output) {
  std::lock_guard<std::mutex> lock(gLogMutex);
  text_.push_back(new TextChannel(output));
}

const std::u16string& Log::HtmlHeader() {
  // The bytes are UTF-8, so the page says so.
  static const std::u16string header =
      u"<html><head><meta http-equiv=Content-Type content=\"text/html; charset=utf-8\">"
      u"<meta http-equiv=Content-Language content=ru><style>\n"
      u"body {font-family:verdana;}\n"
      u"hr { size:1px;color:000000 }\n"
      u"div.error { border-width:0 0 0 0px;border-style:solid;border-color:FF0000;color:AA0000;"
      u"background:#CCCCCC;font-weight:bold;padding-bottom:0px; }\n"
      u"span.info { color:000000; }\n"
      u"div.block { border-width:1px;border-style:solid;border-color:000000;padding:3px;"
      u"margin-bottom:5px; }\n"
      u"div.blockhead { border-width:0px;padding:3px; font-weight:bold ;color:000000;"
      u"background:#DDDDDD;}\n"
      u"</style></head>\n"
      u"<body>\n";
  return header;
}

// Works on one character at a time, so the ampersand of an inserted entity is not escaped again.
// Quotes pass unchanged, which suits element text but not attribute values.
std::u16string Log::EscapeHtml(const std::u16string& text) {
  std::u16string result;
  result.reserve(text.size());
  for (char16_t c : text) {
    switch (c) {
      case u'&':
        result += u"&amp;";
        break;
      case u'<':
        result += u"&lt;";
        break;
      case u'>':
        result += u"&gt;";
        break;
      default:
        result.push_back(c);
        break;
    }
  }
  return result;
}

// ---------------------------------------------------------------------------------------
// Main log

MainLog::MainLog() = default;

MainLog::~MainLog() {
  // The lock is released at the end of this body, before the base destructor takes it again;
  // std::mutex is not recursive. The flag is thus set before the channels are deleted, and a
  // message finishing in between sees it and writes nothing.
  std::lock_guard<std::mutex> lock(gLogMutex);
  gMainLog.store(nullptr, std::memory_order_release);
  gMainLogDestroyed = true;
}

MainLog* MainLog::Instance() {
  MainLog* log = gMainLog.load(std::memory_order_acquire);
  if (log != nullptr) return log;
  std::lock_guard<std::mutex> lock(gLogMutex);
  // Callers have to expect null here: once destroyed, the main log is not created again.
  if (gMainLogDestroyed) return nullptr;
  // Checked again under the lock, as another thread may have created the log since the first load.
  log = gMainLog.load(std::memory_order_relaxed);
  if (log == nullptr) {
    log = new MainLog();
    // The log file opens only once the per-user folder is known; what comes before is kept.
    log->keepEarly_ = true;
    gMainLogAddress = log;
    gMainLog.store(log, std::memory_order_release);
  }
  return log;
}

bool MainLog::IsDestroyed() {
  std::lock_guard<std::mutex> lock(gLogMutex);
  return gMainLogDestroyed;
}

// ---------------------------------------------------------------------------------------
// Messages

struct LogMessage::Entry {
  // Each channel gets its own formatter and output text, because HTML entries are wrapped and
  // escaped while text entries are not.
  WFormatter formatter;
  bool done = false;
  std::u16string prefix;
  std::u16string suffix;
  LogRecord record;
  // Stays null in an entry whose text is to be kept for the first HTML output.
  Log::HtmlChannel* html = nullptr;
  Log::TextChannel* text = nullptr;

  explicit Entry(const std::u16string& format) : formatter(format) { done = formatter.IsDone(); }

  template <class T>
  void Feed(const T& value) {
    if (done) return;
    formatter << value;
    done = formatter.IsDone();
  }

  std::u16string Finish() {
    formatter.Finish();
    return formatter.GetOutput();
  }
};

LogMessage::LogMessage(Log* log, const char16_t* format, const char* sourceFile, const char* timeStamp,
                       const char* function, int line) {
  Start(log, format != nullptr ? std::u16string(format) : std::u16string(), sourceFile, timeStamp, function, line);
}

LogMessage::LogMessage(Log* log, const std::u16string& format, const char* sourceFile, const char* timeStamp,
                       const char* function, int line) {
  Start(log, format, sourceFile, timeStamp, function, line);
}

void LogMessage::Start(Log* log, const std::u16string& format, const char* sourceFile, const char* timeStamp,
                       const char* function, int line) {
  // With a null log the message has no entries, and its arguments are ignored.
  if (log == nullptr) return;
  std::lock_guard<std::mutex> lock(gLogMutex);
  // Compares the address only; the log itself must not be touched before the destroyed flag has
  // been checked.
  if (log == gMainLogAddress) {
    if (gMainLogDestroyed) return;
    forMainLog_ = true;
  }
  log_ = log;
  LogRecord record;
  record.sourceFile = Clipped(sourceFile, kMaxSourceFile);
  record.timeStamp = Clipped(timeStamp, kMaxTimeStamp);
  record.function = Clipped(function, kMaxFunction);
  record.line = line;
  // The channels are chosen here, so an output attached while the message is being built does not
  // receive it.
  for (Log::HtmlChannel* channel : log->html_) {
    auto entry = std::make_unique<Entry>(format);
    entry->record = record;
    entry->html = channel;
    htmlEntries_.push_back(std::move(entry));
  }
  if (log->html_.empty() && log->keepEarly_) {
    // No channel yet: this entry's text is kept for the first one.
    auto entry = std::make_unique<Entry>(format);
    entry->record = record;
    htmlEntries_.push_back(std::move(entry));
  }
  for (Log::TextChannel* channel : log->text_) {
    auto entry = std::make_unique<Entry>(format);
    entry->record = record;
    entry->text = channel;
    textEntries_.push_back(std::move(entry));
  }
}

LogMessage::~LogMessage() {
  if (log_ == nullptr) return;
  // Formatting happens outside the lock; only the writes are serialised.
  std::vector<std::u16string> html;
  std::vector<std::u16string> text;
  html.reserve(htmlEntries_.size());
  text.reserve(textEntries_.size());
  // Only the formatted text is escaped. Prefix and suffix are added afterwards, so the markup of a
  // LogDiv stays markup.
  for (auto& entry : htmlEntries_) html.push_back(entry->prefix + Log::EscapeHtml(entry->Finish()) + entry->suffix);
  for (auto& entry : textEntries_) text.push_back(entry->prefix + entry->Finish() + entry->suffix);

  // Outputs run with the lock held, so their Write must not log anything itself: that would wait
  // on the same mutex forever.
  std::lock_guard<std::mutex> lock(gLogMutex);
  // The main log may have gone since Start, and its channels with it, so the stored pointers must
  // not be used. There is no such check for another log, which has to outlive its messages.
  if (forMainLog_ && gMainLogDestroyed) return;
  for (size_t i = 0; i < htmlEntries_.size(); ++i) {
    if (htmlEntries_[i]->html != nullptr) {
      htmlEntries_[i]->html->Write(html[i]);
    } else if (log_->keepEarly_ && log_->earlyBytes_ + html[i].size() <= kMaxEarlyChars &&
               log_->early_.size() < kMaxEarlyMessages) {
      // A message that would exceed either limit is dropped, though a later, shorter one can still
      // fit the character limit.
      log_->earlyBytes_ += html[i].size();
      log_->early_.push_back(std::move(html[i]));
    }
  }
  for (size_t i = 0; i < textEntries_.size(); ++i) textEntries_[i]->text->Write(text[i]);
}

LogMessage& LogMessage::operator<<(const LogDiv& wrapper) {
  // Wrapping concerns HTML entries alone; plain-text output stays free of tags.
  for (auto& entry : htmlEntries_) {
    entry->prefix = wrapper.Prefix();
    entry->suffix = wrapper.Suffix() + entry->suffix;
  }
  return *this;
}

template <class T>
LogMessage& LogMessage::Feed(const T& value) {
  // Each entry formats the value separately and ignores it once its own format text has no
  // conversion left.
  for (auto& entry : htmlEntries_) entry->Feed(value);
  for (auto& entry : textEntries_) entry->Feed(value);
  return *this;
}

LogMessage& LogMessage::operator<<(const std::u16string& text) { return Feed(text); }

LogMessage& LogMessage::operator<<(const char16_t* text) {
  return Feed(text != nullptr ? std::u16string(text) : std::u16string());
}

LogMessage& LogMessage::operator<<(const std::string& text) {
  // Avoids the UTF-8 conversion when no channel would receive the text.
  if (htmlEntries_.empty() && textEntries_.empty()) return *this;
  return Feed(win32::Utf8ToUtf16(text));
}

LogMessage& LogMessage::operator<<(const char* text) {
  return *this << (text != nullptr ? std::string(text) : std::string());
}

// The numeric overloads keep their exact type, so that the formatter picks the matching width and
// signedness.
LogMessage& LogMessage::operator<<(int value) { return Feed(value); }
LogMessage& LogMessage::operator<<(unsigned value) { return Feed(value); }
LogMessage& LogMessage::operator<<(long value) { return Feed(value); }
LogMessage& LogMessage::operator<<(unsigned long value) { return Feed(value); }
LogMessage& LogMessage::operator<<(long long value) { return Feed(value); }
LogMessage& LogMessage::operator<<(unsigned long long value) { return Feed(value); }
LogMessage& LogMessage::operator<<(float value) { return Feed(value); }

}  // namespace base
