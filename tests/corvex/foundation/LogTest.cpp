/*
 * Exercises a log that passes messages to HTML and text channels, mostly with outputs that record
 * each write in a vector owned by the test. A channel writes an opening text when its output is
 * added and a closing text when the log is destroyed. A message takes its log and format first,
 * then wrappers and arguments through <<, and has been written once it is destroyed, normally at
 * the end of its statement, so the checks can follow directly. The remaining tests use real files
 * in temporary directories, several threads, a child process and the process-wide main log.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "corvex/foundation/Log.h"
#include "corvex/foundation/StringUtils.h"

namespace {

// Collects every write; the vector outlives the output (the channel deletes the output).
class CaptureOutput : public base::LogOutput {
 public:
  explicit CaptureOutput(std::vector<std::u16string>* writes) : writes_(writes) {}
  // Stores one element per call, so the vector sizes checked below count writes, not lines.
  void Write(const std::u16string& text) override { writes_->push_back(text); }

 private:
  std::vector<std::u16string>* writes_;
};

// Expands to an unnamed message, so arguments can be chained to it and it is written at the end of
// the statement. Put after new, it makes a message that lives until it is deleted.
#define TEST_LOG(log, format) base::LogMessage((log), (format), __FILE__, "stamp", __func__, __LINE__)

// Only the joined text is compared, so the places where it is split into pieces have no meaning.
const char16_t* const kHeaderPieces[] = {
    u"<html><head><meta http-equiv=Content-Type content=\"text/html; charset=utf-8\"><meta "
    u"http-equiv=Content-Language content=ru><style>\n",
    u"body {font-family:verdana;}\n",
    u"hr { size:1px;color:000000 }\n",
    u"div.error { border-width:0 0 0 0px;border-style:solid;border-color:FF0000;color:AA0000;"
    u"background:#CCCCCC;font-weight:bold;padding-bottom:0px; }\n",
    u"span.info { color:000000; }\n",
    u"div.block { border-width:1px;border-style:solid;border-color:000000;padding:3px;margin-bottom:"
    u"5px; }\n",
    u"div.blockhead { border-width:0px;padding:3px; font-weight:bold ;color:000000;background:#DDDDDD;"
    u"}\n",
    u"</style></head>\n",
    u"<body>\n",
};

TEST(Log, HtmlHeaderIsExact) {
  std::u16string expected;
  for (const char16_t* piece : kHeaderPieces) expected += piece;
  EXPECT_EQ(base::Log::HtmlHeader(), expected);
  // The original 589 characters, with "windows-1251" (12) replaced by "utf-8" (5).
  EXPECT_EQ(base::Log::HtmlHeader().size(), 589u - 7u);
}

// The inner scope destroys the log, which makes the closing texts appear. Each channel then has
// three writes: opening, message, closing.
TEST(Log, ChannelsWriteTheirOpeningAndClosingTexts) {
  std::vector<std::u16string> html, text;
  {
    base::Log log;
    log.AddHtmlOutput(new CaptureOutput(&html));
    log.AddTextOutput(new CaptureOutput(&text));
    ASSERT_EQ(html.size(), 1u);
    EXPECT_EQ(html[0], base::Log::HtmlHeader());
    ASSERT_EQ(text.size(), 1u);
    EXPECT_EQ(text[0], u"log initialized\n");
    // The wrapper shows only in the HTML channel; the text channel gets the bare line.
    TEST_LOG(log, u"x\n") << base::LogDiv();
  }
  ASSERT_EQ(html.size(), 3u);
  EXPECT_EQ(html.back(), u"</body></html>");
  ASSERT_EQ(text.size(), 3u);
  EXPECT_EQ(text[1], u"x\n");
  EXPECT_EQ(text.back(), u"log terminated\n");
}

TEST(Log, EarlyMessagesGoIntoTheFirstPageOnly) {
  std::vector<std::u16string> text, first, second;
  base::Log log;
  log.AddTextOutput(new CaptureOutput(&text));
  log.KeepEarlyMessages();
  TEST_LOG(log, u"profiles %s\n") << base::LogDiv() << std::u16string(u"<bad>");
  TEST_LOG(log, u"pack\n") << base::LogBlock();
  ASSERT_EQ(text.size(), 3u);  // the text channel had them at once
  EXPECT_EQ(text[1], u"profiles <bad>\n");
  log.AddHtmlOutput(new CaptureOutput(&first));
  // The header comes first, then one write for each kept message, in the order they were logged
  // and already wrapped and escaped.
  ASSERT_EQ(first.size(), 3u);
  EXPECT_EQ(first[0], base::Log::HtmlHeader());
  EXPECT_EQ(first[1], u"<div class=\"\">profiles &lt;bad&gt;\n</div>");
  EXPECT_EQ(first[2], u"<div class=\"block\">pack\n</div>");
  TEST_LOG(log, u"later\n") << base::LogDiv();
  // The kept messages went to the first page and are not replayed for a second one. "later" raises
  // the first page to four writes.
  log.AddHtmlOutput(new CaptureOutput(&second));
  EXPECT_EQ(first.size(), 4u);
  EXPECT_EQ(second.size(), 1u);  // the header only

  // A log that was not asked to keep them writes nothing it saw before its page.
  std::vector<std::u16string> plainPage;
  base::Log plain;
  TEST_LOG(plain, u"lost\n") << base::LogDiv();
  plain.AddHtmlOutput(new CaptureOutput(&plainPage));
  EXPECT_EQ(plainPage.size(), 1u);
}

// Keeping messages must not use memory without limit when no page is ever added. The exact limit
// is left open: 5000 messages must leave between 100 and 1000 writes. The beginning of the run is
// what survives, as message 0 follows the header.
TEST(Log, EarlyMessagesAreBounded) {
  std::vector<std::u16string> page;
  base::Log log;
  log.KeepEarlyMessages();
  for (int i = 0; i < 5000; ++i) TEST_LOG(log, u"message %d\n") << base::LogDiv() << i;
  log.AddHtmlOutput(new CaptureOutput(&page));
  EXPECT_GT(page.size(), 100u);
  EXPECT_LT(page.size(), 1000u);
  EXPECT_EQ(page[1], u"<div class=\"\">message 0\n</div>");
}

// Members are destroyed in reverse order, so the log must stay declared after the vectors: its
// channels still write their closing texts into them. The constructor clears the opening texts, so
// index 0 is the first message of a test.
struct LogFixture : ::testing::Test {
  LogFixture() {
    log.AddHtmlOutput(new CaptureOutput(&html));
    log.AddTextOutput(new CaptureOutput(&text));
    html.clear();
    text.clear();
  }
  std::vector<std::u16string> html, text, late;
  base::Log log;
};

TEST_F(LogFixture, DivForms) {
  const struct {
    int wrappers;  // 0 none, 1 div, 2 block, 3 div then block
    const char16_t* html;
  } cases[] = {
      {0, u"m\n"},
      {1, u"<div class=\"\">m\n</div>"},
      {2, u"<div class=\"block\">m\n</div>"},
      {3, u"<div class=\"block\">m\n</div></div>"},
  };
  for (const auto& c : cases) {
    html.clear();
    text.clear();
    {
      // The message has a name so that wrappers can be added under conditions. Initialising it
      // from the macro makes no second message, because C++17 builds it in place. The surrounding
      // scope destroys it before the checks.
      base::LogMessage message = TEST_LOG(log, u"m\n");
      if (c.wrappers == 1) message << base::LogDiv();
      if (c.wrappers == 2) message << base::LogBlock();
      if (c.wrappers == 3) message << base::LogDiv() << base::LogBlock();
    }
    ASSERT_EQ(html.size(), 1u);
    EXPECT_EQ(html[0], c.html);
    ASSERT_EQ(text.size(), 1u);
    EXPECT_EQ(text[0], u"m\n");
  }
}

// Both channels format the same arguments in the same order. The surplus 99 has no spec and is
// dropped.
TEST_F(LogFixture, ArgumentsAreFormattedPerChannel) {
  TEST_LOG(log, u"%s(0): Html log file %d %u %g %02d\n")
      << base::LogDiv() << std::u16string(u"/home/u/log.html") << -3 << 4u << 0.5f << 7 << 99;
  ASSERT_EQ(text.size(), 1u);
  EXPECT_EQ(text[0], u"/home/u/log.html(0): Html log file -3 4 0.5 07\n");
  EXPECT_EQ(html[0], u"<div class=\"\">/home/u/log.html(0): Html log file -3 4 0.5 07\n</div>");
}

// The spec waiting for an argument when the message ends leaves nothing, and the text after it is
// copied literally. With one argument the second %d is the waiting one; with none it is the first,
// so "b=%d" stays.
TEST_F(LogFixture, MissingArgumentsLeaveTheSpecsAsWritten) {
  TEST_LOG(log, u"a=%d b=%d\n") << 1;
  EXPECT_EQ(text[0], u"a=1 b=\n");
  TEST_LOG(log, u"a=%d b=%d\n");
  EXPECT_EQ(text[1], u"a= b=%d\n");
}

// Characters of the format and of the argument are both escaped, and just once: the & of an
// inserted "&lt;" is not escaped again. The argument is a narrow string fed to a wide message.
TEST_F(LogFixture, HtmlTextIsEscapedButDebugTextIsNot) {
  TEST_LOG(log, u"<%s> & done\n") << base::LogBlock() << std::string("a<b>&c");
  EXPECT_EQ(html[0], u"<div class=\"block\">&lt;a&lt;b&gt;&amp;c&gt; &amp; done\n</div>");
  EXPECT_EQ(text[0], u"<a<b>&c> & done\n");
}

TEST_F(LogFixture, ChannelsAddedLaterMissEarlierMessages) {
  // This message exists before the new channel but is written after it was added. It still goes
  // only to the channels present at its creation, so the late one sees its own opening and
  // "second".
  base::LogMessage* pending = new TEST_LOG(log, u"first %d\n");
  log.AddTextOutput(new CaptureOutput(&late));
  *pending << 1;
  delete pending;
  TEST_LOG(log, u"second\n");
  ASSERT_EQ(late.size(), 2u);
  EXPECT_EQ(late[0], u"log initialized\n");
  EXPECT_EQ(late[1], u"second\n");
  EXPECT_EQ(text[0], u"first 1\n");
}

TEST_F(LogFixture, NullLogIsIgnored) {
  // The cast supplies a null log pointer. Feeding such a message must stay harmless, and the
  // fixture's own log must not receive it.
  TEST_LOG(static_cast<base::Log*>(nullptr), u"nothing %d\n") << base::LogDiv() << 5;
  EXPECT_TRUE(text.empty());
}

// The capturing vectors have no lock of their own, so the log has to serialise the writes. Four
// threads with 200 messages each must give 800 writes per channel; the vectors are read only after
// all threads are joined.
TEST_F(LogFixture, ConcurrentMessagesStayWhole) {
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([this, t] {
      for (int i = 0; i < 200; ++i) TEST_LOG(log, u"t%d i%d\n") << base::LogDiv() << t << i;
    });
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(text.size(), 800u);
  EXPECT_EQ(html.size(), 800u);
}

TEST(LogFile, WritesUtf8AndFlushesEveryMessage) {
  char templ[] = "/tmp/cxlogXXXXXX";
  // mkdtemp replaces the X characters in place, so the name must be a writable array and not a
  // pointer to a literal.
  ASSERT_NE(mkdtemp(templ), nullptr);
  const std::string path = std::string(templ) + "/log.html";
  auto readAll = [&path] {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  };
  {
    base::Log log;
    log.AddHtmlOutput(new base::LogUtf8File(base::ToWideString(path)));
    TEST_LOG(log, u"caf\u00e9 %s\n") << base::LogDiv() << std::u16string(u"\u20ac");
    // Read while the log is still open: the text can be in the file only if the message was
    // flushed.
    const std::string now = readAll();
    EXPECT_THAT(now, ::testing::EndsWith("<div class=\"\">caf\xC3\xA9 \xE2\x82\xAC\n</div>"));
    EXPECT_EQ(now.substr(0, 40), base::ToNarrowString(base::Log::HtmlHeader().substr(0, 40)));
  }
  // The log is gone here, so its closing text follows the last message.
  EXPECT_THAT(readAll(), ::testing::EndsWith("</div></body></html>"));
  std::system(("rm -rf '" + std::string(templ) + "'").c_str());
}

TEST(LogFile, LinkAtTheLogsNameIsReplacedNotFollowed) {
  char templ[] = "/tmp/cxlogXXXXXX";
  ASSERT_NE(mkdtemp(templ), nullptr);
  const std::string dir = templ;
  const std::string victim = dir + "/victim.txt";
  std::ofstream(victim) << "keep me";
  struct Case {
    const char* what;
    std::string target;
  };
  const Case cases[] = {{"a link to a file", victim}, {"a dangling link", dir + "/made-by-log.txt"}};
  for (const Case& c : cases) {
    const std::string path = dir + "/log.html";
    // The first round leaves a regular file at this name, and symlink fails if the name exists.
    std::remove(path.c_str());
    ASSERT_EQ(::symlink(c.target.c_str(), path.c_str()), 0);
    {
      base::Log log;
      log.AddHtmlOutput(new base::LogUtf8File(base::ToWideString(path)));
      TEST_LOG(log, u"message\n") << base::LogDiv();
    }
    // lstat describes the entry itself. stat would follow a link and report a regular file even if
    // the link were still there.
    struct stat st {};
    ASSERT_EQ(::lstat(path.c_str(), &st), 0) << c.what;
    EXPECT_TRUE(S_ISREG(st.st_mode)) << c.what << ": the log is a file of its own";
    std::ifstream in(victim);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "keep me") << c.what;
    EXPECT_FALSE(std::ifstream(dir + "/made-by-log.txt").good()) << c.what << ": no file made at the link's end";
  }
  std::system(("rm -rf '" + dir + "'").c_str());
}

TEST(LogFile, UnopenableFileLosesWritesQuietly) {
  base::LogUtf8File file(u"/nonexistent-dir/x/log.html");
  EXPECT_FALSE(file.IsOpen());
  file.Write(u"lost");
}

// Runs in a child process: the main log is torn down by the singleton exit handler, then
// a message is written from a later exit handler.
void LateLog() {
  CX_LOG(u"late message %d\n") << 1;
  CX_LOG_BLOCK(u"late block\n");
  // Reaching this line shows that both calls above returned after the teardown.
  std::fputs("late-ok\n", stderr);
}

// Exit handlers run in reverse order of registration. LateLog is registered before Instance is
// first called in the child, so it runs after the main log's teardown. The "threadsafe" style
// starts the test program anew for the child, so a main log made by another test cannot upset this
// order. The debug output writes to stderr, which is the text EXPECT_EXIT matches.
TEST(MainLogDeathTest, LoggingAfterTeardownIsANoOp) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        std::atexit(LateLog);
        base::MainLog::Instance()->AddTextOutput(new base::LogDebugOutput);
        CX_LOG(u"early %s\n") << std::u16string(u"message");
        std::exit(0);
      },
      ::testing::ExitedWithCode(0),
      ::testing::AllOf(::testing::HasSubstr("log initialized\nearly message\n"),
                       ::testing::HasSubstr("log terminated\n"), ::testing::HasSubstr("late-ok\n"),
                       ::testing::Not(::testing::HasSubstr("late message")),
                       ::testing::Not(::testing::HasSubstr("late block"))));
}

TEST(MainLog, MacrosReachTheMainLog) {
  // The main log lives until exit; its outputs keep writing there.
  static auto& html = *new std::vector<std::u16string>;
  // Both vectors are heap objects that are never freed. Plain static vectors could be destroyed at
  // exit before the main log writes its closing texts.
  static auto& text = *new std::vector<std::u16string>;
  base::MainLog* main = base::MainLog::Instance();
  ASSERT_NE(main, nullptr);
  // Create hands back the existing log and does not make a second one.
  EXPECT_EQ(main, base::MainLog::Create());
  main->AddHtmlOutput(new CaptureOutput(&html));
  main->AddTextOutput(new CaptureOutput(&text));
  CX_LOG(u"mRender->SwitchScreenMode()\n");
  CX_LOG_BLOCK(u"Load %s\n") << std::u16string(u"a.png");
  ASSERT_EQ(html.size(), 3u);
  // Message text is escaped inside the page.
  EXPECT_EQ(html[1], u"<div class=\"\">mRender-&gt;SwitchScreenMode()\n</div>");
  EXPECT_EQ(html[2], u"<div class=\"block\">Load a.png\n</div>");
  EXPECT_EQ(text[1], u"mRender->SwitchScreenMode()\n");
  EXPECT_EQ(text[2], u"Load a.png\n");
}

}  // namespace
