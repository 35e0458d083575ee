// The client's own calls failing, each in turn: send and recv on the
// connection, fopen, fwrite and fflush of the transcript log, and write and
// writev of the console (standard output). The calls are wrapped at link time (-Wl,--wrap), so the
// program runs unchanged; only the calls of the test's own thread made while a fault is armed are
// counted and failed, never those of the scripted server.
//
// What each failure must give:
// - A connection call that fails (a reset, a broken pipe) breaks the
//   connection for good, as on a real network: the command ends as when the
//   server closes after the bytes that had arrived, the reconnection fails
//   on the same broken calls and leaves the reader not connected, and a new
//   logon works.
// - A call interrupted by a signal is tried again: nothing changes.
// - A file that cannot be opened: `log` prints nothing and logs nothing
//   (the old log is closed), `script` runs nothing.
// - A log write or flush that fails puts the log into its error state: the
//   file keeps every byte written before the failure and gets none after it,
//   the console shows everything, and the next `log` starts a good log.
// - A console write that fails loses the bytes of that write: the log and
//   everything printed after it are as without the failure.
// - An allocation that fails (operator new and realloc of the client's
//   thread, each in turn, in a session that keeps a list, an article, a
//   subject and a log)
//   ends the session cleanly: what was printed and logged before stays, each
//   log line whole, the reader says memory ran out, and the next session
//   works. It never crashes.
#include <gtest/gtest.h>
#include <sys/types.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "shell/globals.h"
#include "shell/messages.h"
#include "shell/session.h"
#include "tests/support/console_text.h"
#include "tests/support/scripted_server.h"
#include "tests/support/temp_folder.h"
#include "tests/torture/exchange.h"

namespace {

enum class Call { kSend, kRecv, kFopen, kLogWrite, kLogFlush, kConsoleWrite, kNone };
constexpr int kCallKinds = static_cast<int>(Call::kNone);

const char* Name(Call call) {
  static const char* const kNames[] = {
      "send", "recv", "fopen", "fwrite of the log", "fflush of the log", "write of the console"};
  return kNames[static_cast<int>(call)];
}

// Which call fails, and what the wrappers saw.
struct Faults {
  bool armed = false;  // calls are counted, and the chosen one fails
  Call call = Call::kNone;
  int failAt = 0;  // the failAt-th call of |call| fails (1: the first)
  int error = 0;
  bool trickle = false;  // recv delivers one byte a call, so that a call is a byte
  int calls[kCallKinds] = {};
  bool struck = false;
  bool connectionBroken = false;
  std::size_t delivered = 0;          // bytes recv gave the client
  std::size_t logBytes = 0;           // bytes the log's stream took
  std::size_t logBytesAtFailure = 0;  // of them, those taken up to the failure
  off_t consoleStart = 0;             // the console's position when armed
  // The failed console write: where it began in the console's bytes, and
  // how long it was.
  std::size_t failedWriteAt = 0;
  std::size_t failedWriteSize = 0;
};

Faults g_faults;
std::thread::id g_clientThread;

bool OnClientThread() { return std::this_thread::get_id() == g_clientThread; }
// The thread is asked first: the faults are the test thread's alone, and the
// scripted server's threads never read them.
bool Counted() { return OnClientThread() && g_faults.armed; }

// Counts a call; true when it is the one to fail.
bool Strikes(Call call) {
  const int n = ++g_faults.calls[static_cast<int>(call)];
  if (g_faults.call != call || n != g_faults.failAt) return false;
  g_faults.struck = true;
  return true;
}

bool IsLog(std::FILE* stream) { return stream != nullptr && stream == g_log.Stream(); }

off_t ConsolePosition() { return ::lseek(STDOUT_FILENO, 0, SEEK_CUR); }

// Counts a write of |size| bytes to the console; true when it is the one to
// fail, which then writes nothing, as a write to a full disk.
bool ConsoleWriteFails(std::size_t size) {
  if (!Strikes(Call::kConsoleWrite)) return false;
  g_faults.failedWriteAt = static_cast<std::size_t>(ConsolePosition() - g_faults.consoleStart);
  g_faults.failedWriteSize = size;
  errno = ENOSPC;
  return true;
}

// A connection call that is to fail: once for an interruption, for good
// otherwise.
ssize_t FailConnectionCall(int error) {
  if (error != EINTR) g_faults.connectionBroken = true;
  errno = error;
  return -1;
}

}  // namespace

extern "C" {

ssize_t __real_send(int fd, const void* buf, size_t len, int flags);
ssize_t __real_recv(int fd, void* buf, size_t len, int flags);
std::FILE* __real_fopen(const char* path, const char* mode);
size_t __real_fwrite(const void* data, size_t size, size_t count, std::FILE* stream);
int __real_fflush(std::FILE* stream);
ssize_t __real_write(int fd, const void* buf, size_t count);
ssize_t __real_writev(int fd, const iovec* parts, int count);

// A broken connection stays broken, counted or not, until the faults are
// cleared.
ssize_t __wrap_send(int fd, const void* buf, size_t len, int flags) {
  if (OnClientThread() && g_faults.connectionBroken) return FailConnectionCall(EPIPE);
  if (Counted() && Strikes(Call::kSend)) return FailConnectionCall(g_faults.error);
  return __real_send(fd, buf, len, flags);
}

ssize_t __wrap_recv(int fd, void* buf, size_t len, int flags) {
  if (OnClientThread() && g_faults.connectionBroken) return FailConnectionCall(ECONNRESET);
  if (!Counted()) return __real_recv(fd, buf, len, flags);
  if (Strikes(Call::kRecv)) return FailConnectionCall(g_faults.error);
  ssize_t n = __real_recv(fd, buf, g_faults.trickle && len > 1 ? 1 : len, flags);
  if (n > 0) g_faults.delivered += static_cast<std::size_t>(n);
  return n;
}

std::FILE* __wrap_fopen(const char* path, const char* mode) {
  if (Counted() && Strikes(Call::kFopen)) {
    errno = g_faults.error;
    return nullptr;
  }
  return __real_fopen(path, mode);
}

// A log write that fails takes half of its bytes, as on a disk that fills
// up.
size_t __wrap_fwrite(const void* data, size_t size, size_t count, std::FILE* stream) {
  if (!Counted() || !IsLog(stream)) return __real_fwrite(data, size, count, stream);
  const bool fails = Strikes(Call::kLogWrite);
  const std::size_t written = __real_fwrite(data, size, fails ? count / 2 : count, stream);
  g_faults.logBytes += size * written;
  if (fails) {
    g_faults.logBytesAtFailure = g_faults.logBytes;
    errno = ENOSPC;
  }
  return written;
}

// A flush that fails writes nothing: the bytes stay in the stream's buffer.
int __wrap_fflush(std::FILE* stream) {
  if (!Counted() || !IsLog(stream)) return __real_fflush(stream);
  if (Strikes(Call::kLogFlush)) {
    g_faults.logBytesAtFailure = g_faults.logBytes;
    errno = ENOSPC;
    return EOF;
  }
  return __real_fflush(stream);
}

ssize_t __wrap_write(int fd, const void* buf, size_t count) {
  if (Counted() && fd == STDOUT_FILENO && ConsoleWriteFails(count)) return -1;
  return __real_write(fd, buf, count);
}

ssize_t __wrap_writev(int fd, const iovec* parts, int count) {
  if (Counted() && fd == STDOUT_FILENO) {
    std::size_t size = 0;
    for (int i = 0; i < count; ++i) size += parts[i].iov_len;
    if (ConsoleWriteFails(size)) return -1;
  }
  return __real_writev(fd, parts, count);
}

}  // extern "C"

// Allocations of the client's thread, counted while armed; the chosen one
// fails.
namespace {
bool g_allocationsArmed = false;
long g_allocations = 0;
long g_failAllocationAt = 0;  // 0: none
bool g_allocationFailed = false;

// Counts an allocation; true when it is the one to fail.
bool AllocationFails() {
  if (!g_allocationsArmed || !OnClientThread() || ++g_allocations != g_failAllocationAt)
    return false;
  g_allocationFailed = true;
  return true;
}

void* Allocate(std::size_t size) {
  if (AllocationFails()) throw std::bad_alloc();
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
}  // namespace

// The group list grows its arrays with realloc (wrapped at link time).
extern "C" void* __real_realloc(void* p, size_t size);
extern "C" void* __wrap_realloc(void* p, size_t size) {
  return AllocationFails() ? nullptr : __real_realloc(p, size);
}

#if defined(__GNUC__) && !defined(__clang__)
// The replacement pairs malloc with free on purpose.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
// The forms that give null instead of throwing (newer test frameworks use
// them) go the same way, so that no block made by the sanitizer's own new
// reaches the free above.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return Allocate(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept {
  return operator new(size, tag);
}
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace {

const std::string& kInvalid = kInvalidLine;

class ClientFaults : public ExchangeTest {
 protected:
  void SetUp() override {
    ExchangeTest::SetUp();
    g_clientThread = std::this_thread::get_id();
  }
  void TearDown() override {
    Heal();
    ExchangeTest::TearDown();
  }

  std::string Path(const std::string& name) const { return m_files.Path(name); }

  // Fails the |failAt|-th call of |call| from now on (none when 0).
  static void Arm(Call call, int failAt, int error) {
    g_faults = Faults{};
    g_faults.consoleStart = ConsolePosition();
    g_faults.call = call;
    g_faults.failAt = failAt;
    g_faults.error = error;
    g_faults.trickle = call == Call::kRecv;
    g_faults.armed = true;
  }
  // Stops counting; a broken connection stays broken.
  static void Disarm() { g_faults.armed = false; }
  // Clears every fault.
  static void Heal() { g_faults = Faults{}; }

  // Fails |call| of |op|'s command with |error|, at each of its calls in
  // turn, until a run makes fewer calls than the one to fail.
  void FailEachCall(const Operation& op, Call call, int error) {
    const std::size_t total = Joined(op.replies).size();
    for (int n = 1;; ++n) {
      const std::string context = std::string(op.name) + ": " + Name(call) + " call " +
                                  std::to_string(n) + " fails with " + std::strerror(error);
      StartFreshSession();
      bool struck = false;
      {
        ScriptedServer server(Replies(op, true));
        ASSERT_TRUE(g_nntp.Logon("127.0.0.1", server.Port())) << context;
        for (const std::string& c : op.setupCommands) Run(c);
        Arm(call, n, error);
        const std::string printed = Run(op.command);
        Disarm();
        struck = g_faults.struck;
        if (!struck || error == EINTR) {
          EXPECT_EQ(printed, op.output(total)) << context;
          if (!op.quits) {
            EXPECT_EQ(Run("quit"), "205 bye\n") << context;
          }
        } else {
          // As when the server closes after the bytes that had come; the
          // reconnection meets the same broken calls, and fails.
          EXPECT_EQ(printed,
                    op.quits ? op.output(g_faults.delivered) : LostOutput(op, g_faults.delivered))
              << context;
          ExpectDeadConnection(op, printed, context);
        }
      }
      Heal();
      RunWhole(op, context);
      if (::testing::Test::HasFailure() || !struck) return;
    }
  }

  TempFolder m_files;
};

TEST_F(ClientFaults, EverySendAndReceiveOfEveryOperationFailsInTurn) {
  // A broken connection, then a call interrupted by a signal.
  const struct {
    Call call;
    int error;
  } faults[] = {
      {Call::kRecv, ECONNRESET}, {Call::kSend, EPIPE}, {Call::kRecv, EINTR}, {Call::kSend, EINTR}};
  for (const Operation& op : Operations()) {
    for (const auto& fault : faults) FailEachCall(op, fault.call, fault.error);
  }
}

TEST_F(ClientFaults, EveryReceiveOfTheGreetingFailsInTurn) {
  for (int n = 1;; ++n) {
    const std::string context = "receive " + std::to_string(n) + " of the logon fails";
    StartFreshSession();
    bool struck = false;
    {
      ScriptedServer server({kGreeting, kGroupReply, kBye});
      Arm(Call::kRecv, n, ECONNRESET);
      const bool connected = g_nntp.Logon("127.0.0.1", server.Port());
      Disarm();
      struck = g_faults.struck;
      // Any part of the greeting connects, as it begins with 2.
      const std::string greeting =
          FirstLine(struck ? kGreeting.substr(0, g_faults.delivered) : kGreeting);
      EXPECT_EQ(connected, !greeting.empty()) << context;
      EXPECT_EQ(g_nntp.GetStatus(), connected ? greeting : "Logon Error!") << context;
      ExpectAfterLogon(connected, struck, false, context);
    }
    Heal();
    ExpectTheNextLogonWorks(context);
    if (::testing::Test::HasFailure() || !struck) return;
  }
}

TEST_F(ClientFaults, EveryFileOpenFailsInTurn) {
  // Four opens: the log a.log, the script s, the look at b.log for a
  // running script that reads it (which it must keep), and the log b.log
  // that the script opens.
  m_files.Write("s", "foo\nlog " + Path("b.log") + "\nfoo\n");
  const std::string a = Path("a.log"), b = Path("b.log");
  const std::string inScript = "foo\n" + kInvalid + "log " + b + "\n";
  const struct {
    std::string console;
    std::string aLog;
    std::string bLog;
  } outcomes[] = {
      // None fails.
      {LogStartedLine(a) + kInvalid + inScript + LogStartedLine(b) + "foo\n" + kInvalid + kInvalid,
       Dos(kInvalid + inScript), Dos("foo\n" + kInvalid + kInvalid)},
      // The log: nothing printed, nothing logged, until the script's log.
      {kInvalid + inScript + LogStartedLine(b) + "foo\n" + kInvalid + kInvalid, "(none)",
       Dos("foo\n" + kInvalid + kInvalid)},
      // The script: it runs nothing.
      {LogStartedLine(a) + kInvalid + kInvalid, Dos(kInvalid + kInvalid), "(none)"},
      // The look at b.log: as when b.log is no script, which it is not.
      {LogStartedLine(a) + kInvalid + inScript + LogStartedLine(b) + "foo\n" + kInvalid + kInvalid,
       Dos(kInvalid + inScript), Dos("foo\n" + kInvalid + kInvalid)},
      // The script's log: a.log was closed all the same.
      {LogStartedLine(a) + kInvalid + inScript + "foo\n" + kInvalid + kInvalid,
       Dos(kInvalid + inScript), "(none)"},
  };
  for (int n = 0; n < 5; ++n) {
    const std::string context = "open " + std::to_string(n) + " fails";
    StartFreshSession();
    std::remove(a.c_str());
    std::remove(b.c_str());
    Arm(Call::kFopen, n, EACCES);
    std::string console;
    for (const std::string& line : std::vector<std::string>{
             "log " + a, std::string("foo"), "script " + Path("s"), std::string("foo")}) {
      console += Run(line);
    }
    EXPECT_EQ(g_faults.calls[static_cast<int>(Call::kFopen)], n == 2 ? 2 : 4) << context;
    Disarm();
    g_log.Close();
    EXPECT_EQ(console, outcomes[n].console) << context;
    EXPECT_EQ(m_files.Read("a.log"), outcomes[n].aLog) << context;
    EXPECT_EQ(m_files.Read("b.log"), outcomes[n].bLog) << context;
  }
}

// A session that writes the console and the log in every way: the log's
// own lines, help, a status line, an article of three of the log's 64 KiB
// blocks, an invalid command.
class LoggedSession : public ClientFaults {
 public:
  struct Outcome {
    std::string console;
    std::string log;   // t.log
    std::string next;  // c.log, opened after the session
    bool logWritable;  // at the end of the session
  };

 protected:
  static std::string Article() {
    std::string article = "220 1 <1@x> article\r\nSubject: long\r\n\r\n";
    for (int i = 0; i < 2000; ++i) article += std::string(78, 'a' + i % 26) + "\r\n";
    return article + ".\r\n";
  }

  Outcome Play(Call call, int failAt) {
    StartFreshSession();
    ScriptedServer server({"200 ready\r\n", kGroupReply, Article(), kBye});
    EXPECT_TRUE(g_nntp.Logon("127.0.0.1", server.Port()));
    Outcome outcome;
    Arm(call, failAt, ENOSPC);
    for (const std::string& line : std::vector<std::string>{
             "log " + Path("t.log"), std::string("help"), std::string("group misc.test"),
             std::string("article 1"), std::string("foo")}) {
      outcome.console += Run(line);
    }
    Disarm();
    outcome.logWritable = g_log.IsWritable();
    // The next log works, whatever happened to this one.
    outcome.console += Run("log " + Path("c.log"));
    outcome.console += Run("foo");
    outcome.console += Run("quit");
    g_log.Close();
    outcome.log = m_files.Read("t.log");
    outcome.next = m_files.Read("c.log");
    return outcome;
  }
};

// The outcome of the whole session less what the failure of |call| takes:
// for the log, every byte after those it had taken and its writable state;
// for a console write, the bytes of that write.
LoggedSession::Outcome LessTheFailure(LoggedSession::Outcome outcome, Call call) {
  if (call == Call::kLogWrite || call == Call::kLogFlush) {
    outcome.log.resize(g_faults.logBytesAtFailure);
    outcome.logWritable = false;
  }
  if (call == Call::kConsoleWrite) {
    outcome.console.erase(g_faults.failedWriteAt, g_faults.failedWriteSize);
  }
  return outcome;
}

TEST_F(LoggedSession, EveryWriteAndFlushOfTheLogAndEveryConsoleWriteFailsInTurn) {
  const Outcome whole = Play(Call::kNone, 0);
  ASSERT_TRUE(whole.logWritable);
  for (Call call : {Call::kLogWrite, Call::kLogFlush, Call::kConsoleWrite}) {
    for (int n = 1;; ++n) {
      const std::string context = std::string(Name(call)) + " " + std::to_string(n) + " fails";
      const Outcome got = Play(call, n);
      if (!g_faults.struck) {
        EXPECT_GT(n, 10) << context << ": fewer calls than the session makes";
        break;
      }
      const Outcome expected = LessTheFailure(whole, call);
      EXPECT_EQ(got.console, expected.console) << context;
      EXPECT_EQ(got.log, expected.log) << context;
      EXPECT_EQ(got.logWritable, expected.logWritable) << context;
      EXPECT_EQ(got.next, expected.next) << context;
      if (::testing::Test::HasFailure()) return;
    }
  }
}

// A session over typed lines that allocates in every way: the log, help,
// a group, an article, the group list, a subject, a title listing, an
// invalid command.
class AllocationFaults : public ClientFaults {
 protected:
  struct Outcome {
    std::string console;
    std::string log;
  };

  // Longer than a string holds without storage of its own, so that each
  // line and the text they make allocate.
  static std::string Article() {
    std::string article = "220 1 <1@x> article\r\nSubject: the subject of the article\r\n\r\n";
    for (int i = 0; i < 20; ++i)
      article += "line " + std::to_string(i) + " of the body of the article\r\n";
    return article + ".\r\n";
  }
  static std::string List() {
    std::string list = "215 list follows\r\n";
    for (int i = 0; i < 20; ++i)
      list += "group.number." + std::to_string(i) + ".of.the.list 3 1 y\r\n";
    return list + ".\r\n";
  }

  Outcome Play(long failAt) {
    // A command that fails leaves replies unread; the quit at the end reads
    // up to the first period, which each reply holds (a message-id with a
    // domain), so that it never waits for the server to close.
    StartFreshSession();
    std::vector<Reply> replies = {"200 ready\r\n", kGroupReply, Article(), List()};
    // title 2, then titles over the group's articles 1 to 3, through the
    // window of requests in flight.
    for (int n : {2, 1, 2, 3}) {
      const std::string id = std::to_string(n) + "@news.example";
      replies.push_back("223 " + std::to_string(n) + " <" + id + "> ok\r\n");
      replies.push_back("221 " + std::to_string(n) + " <" + id +
                        ">\r\nSubject: the subject of article " + std::to_string(n) + "\r\n.\r\n");
    }
    replies.push_back(kBye);
    ScriptedServer server(replies);
    EXPECT_TRUE(g_nntp.Logon("127.0.0.1", server.Port()));
    const std::string typed =
        "log " + Path("t.log") + "\nhelp\ngroup misc.test\narticle 1\nlist\ntitle 2\ntitles\nfoo\n";
    std::FILE* input = std::tmpfile();
    std::fwrite(typed.data(), 1, typed.size(), input);
    std::rewind(input);
    g_allocations = 0;
    g_failAllocationAt = failAt;
    g_allocationFailed = false;
    g_allocationsArmed = true;
    RunSession(input, nullptr);
    g_allocationsArmed = false;
    std::fclose(input);
    Outcome outcome;
    outcome.console = Printed();
    // Ends the connection and closes the log, as the program's end does.
    StartFreshSession();
    outcome.log = m_files.Read("t.log");
    return outcome;
  }
};

TEST_F(AllocationFaults, EveryAllocationOfASessionFailsInTurn) {
  const Outcome whole = Play(0);
  const std::string outOfMemory = std::string(messages::kOutOfMemory) + "\n";
  ASSERT_EQ(whole.console.find(outOfMemory), std::string::npos);
  // The whole session ran, to its listing's last line and its last command.
  ASSERT_NE(whole.console.find("\n3  the subject of article 3\nmisc.test>" + kInvalid),
            std::string::npos)
      << whole.console;

  long n = 1;
  for (;; ++n) {
    const std::string context = "allocation " + std::to_string(n) + " fails";
    const Outcome got = Play(n);
    if (!g_allocationFailed) break;
    // The console: what the session had printed, then the message.
    ASSERT_GE(got.console.size(), outOfMemory.size()) << context;
    const std::size_t printed = got.console.size() - outOfMemory.size();
    EXPECT_EQ(got.console.substr(printed), outOfMemory) << context;
    EXPECT_EQ(got.console.substr(0, printed), whole.console.substr(0, printed)) << context;
    // The log: its lines up to the failure, each whole, and the message
    // when the log was open.
    std::string log = got.log == "(none)" ? "" : got.log;
    if (log.size() >= outOfMemory.size() + 1 &&
        log.compare(log.size() - outOfMemory.size() - 1, std::string::npos, Dos(outOfMemory)) == 0)
      log.resize(log.size() - outOfMemory.size() - 1);
    EXPECT_EQ(log, whole.log.substr(0, log.size())) << context;
    EXPECT_TRUE(log.empty() || log.back() == '\n') << context;
    if (::testing::Test::HasFailure()) return;
  }
  // The session allocates; fewer than this would mean the counting is off.
  EXPECT_GT(n, 10);
  // And after every failure the next session is whole again.
  const Outcome again = Play(0);
  EXPECT_EQ(again.console, whole.console);
  EXPECT_EQ(again.log, whole.log);
}

}  // namespace
