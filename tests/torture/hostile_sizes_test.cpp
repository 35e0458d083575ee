// Hostile sizes: a reply line of many megabytes, a LIST of millions of
// entries, an article of hundreds of megabytes. Each runs through the
// interpreter in a child process of its own, at a size and at four times that
// size, and must use memory in proportion to the data: the peak resident set
// grows by a bounded multiple of the bytes received, and the bytes allocated
// (which quadratic copying would make grow sixteenfold) grow fourfold, not
// more. The CPU times are printed for the record, never checked.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <new>
#include <string>

#include "shell/globals.h"
#include "shell/interpreter.h"
#include "shell/newsrc.h"
#include "tests/support/scripted_server.h"

#if defined(__SANITIZE_ADDRESS__)
#define TESSAVAR_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TESSAVAR_UNDER_ASAN 1
#endif
#endif

// The allocations of the client's thread are counted; the server's thread,
// which makes up the data, is not.
namespace {
std::atomic<std::size_t> g_allocated{0};
thread_local bool t_counted = false;
}  // namespace

#if defined(__GNUC__) && !defined(__clang__)
// The replacement pairs malloc with free on purpose.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

void* operator new(std::size_t size) {
  if (t_counted) g_allocated.fetch_add(size, std::memory_order_relaxed);
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
// The forms that give null instead of throwing (newer test frameworks use
// them) are counted and freed the same way.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  if (t_counted) g_allocated.fetch_add(size, std::memory_order_relaxed);
  return std::malloc(size == 0 ? 1 : size);
}
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace {

// Repeats |unit| |count| times between |head| and |tail|, without ever
// holding more than one buffer of it.
ReplyGenerator Repeated(std::string head, std::function<std::string(std::size_t)> unit,
                        std::size_t count, std::string tail) {
  struct State {
    std::string pending;
    std::size_t next = 0;
    bool tailSent = false;
  };
  auto state = std::make_shared<State>();
  state->pending = std::move(head);
  return [=](char* buf, std::size_t capacity) {
    while (state->pending.size() < capacity && (state->next < count || !state->tailSent)) {
      if (state->next < count) {
        state->pending += unit(state->next++);
      } else {
        state->pending += tail;
        state->tailSent = true;
      }
    }
    std::size_t n = std::min(capacity, state->pending.size());
    std::memcpy(buf, state->pending.data(), n);
    state->pending.erase(0, n);
    return n;
  };
}

struct Measure {
  bool ok = false;
  std::size_t dataBytes = 0;
  long peakGrowthKb = 0;
  std::size_t allocated = 0;
  double cpuSeconds = 0;
  char failure[160] = {};
};

long ResidentKb() {
  long pages = 0, resident = 0;
  std::FILE* f = std::fopen("/proc/self/statm", "r");
  if (f == nullptr) return 0;
  if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
  std::fclose(f);
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// One scenario in a child process: |command| against a server that answers
// it with |reply|; |check| says whether the outcome is right.
Measure RunInChild(const std::string& command, std::size_t dataBytes, ReplyGenerator reply,
                   std::function<const char*()> check) {
  int fds[2];
  if (::pipe(fds) != 0) std::abort();
  pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    Measure m;
    m.dataBytes = dataBytes;
    // The console is the null device.
    const int sink = ::open("/dev/null", O_WRONLY);
    if (sink < 0 || ::dup2(sink, STDOUT_FILENO) < 0) std::abort();
    const long before = ResidentKb();
    t_counted = true;
    const std::size_t allocatedBefore = g_allocated.load();
    {
      // The generated reply answers the command; "205 bye." the quit.
      ScriptedServer server({"200 ready\r\n", std::move(reply), "205 bye.\r\n"});
      if (g_nntp.Logon("127.0.0.1", server.Port())) {
        ExecuteCommand("log /dev/null");
        ExecuteCommand(command);
        const char* failure = check();
        m.ok = failure == nullptr;
        if (failure != nullptr) std::snprintf(m.failure, sizeof m.failure, "%s", failure);
        ExecuteCommand("quit");
      } else {
        std::snprintf(m.failure, sizeof m.failure, "no logon");
      }
    }
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    m.peakGrowthKb = usage.ru_maxrss - before;
    m.allocated = g_allocated.load() - allocatedBefore;
    t_counted = false;
    m.cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                   static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    if (::write(fds[1], &m, sizeof m) != static_cast<ssize_t>(sizeof m)) std::_Exit(2);
    std::_Exit(0);
  }
  ::close(fds[1]);
  Measure m;
  ssize_t got = ::read(fds[0], &m, sizeof m);
  ::close(fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (got != static_cast<ssize_t>(sizeof m))
    std::snprintf(m.failure, sizeof m.failure, "child died");
  return m;
}

struct Scenario {
  const char* name;
  std::function<Measure(std::size_t scale)> run;
  double bytesPerDataByte;  // the memory a byte of this data may cost at most
};

void CheckProportional(const Scenario& s, std::size_t scale) {
#ifdef TESSAVAR_UNDER_ASAN
  GTEST_SKIP() << "memory is not measured under AddressSanitizer";
#endif
  Measure small = s.run(scale);
  Measure large = s.run(4 * scale);
  ASSERT_TRUE(small.ok) << s.name << ": " << small.failure;
  ASSERT_TRUE(large.ok) << s.name << ": " << large.failure;
  std::printf(
      "%s: %zu bytes: peak +%ld KB, %zu bytes allocated, %.2f s CPU; "
      "%zu bytes: peak +%ld KB, %zu bytes allocated, %.2f s CPU\n",
      s.name, small.dataBytes, small.peakGrowthKb, small.allocated, small.cpuSeconds,
      large.dataBytes, large.peakGrowthKb, large.allocated, large.cpuSeconds);
  const double slackKb = 32 * 1024;
  EXPECT_LE(static_cast<double>(large.peakGrowthKb),
            s.bytesPerDataByte * static_cast<double>(large.dataBytes) / 1024 + slackKb)
      << s.name;
  // Four times the data, four times the allocations: 6 leaves room for the
  // doubling of a growing buffer, far from the 16 of quadratic copying.
  EXPECT_LE(static_cast<double>(large.allocated), 6.0 * static_cast<double>(small.allocated))
      << s.name;
  EXPECT_LE(static_cast<double>(large.peakGrowthKb),
            6.0 * static_cast<double>(small.peakGrowthKb) + slackKb)
      << s.name;
}

const char* StatusSizeIs(std::size_t size) {
  return g_nntp.GetStatus().size() == size ? nullptr : "wrong status size";
}

const char* ReplySizeIs(std::size_t size) {
  return g_nntp.GetReply().Bytes().size() == size ? nullptr : "wrong reply size";
}

TEST(HostileSizes, AReplyLineOfManyMegabytes) {
  Scenario s{"GROUP reply line",
             [](std::size_t megabytes) {
               const std::size_t size = megabytes << 20;
               return RunInChild("group misc.test", size,
                                 Repeated(
                                     "211 ", [](std::size_t) { return std::string(4096, '7'); },
                                     size / 4096, "\r\n"),
                                 [size] { return StatusSizeIs(size + 4); });
             },
             3.0};
  CheckProportional(s, 16);
}

TEST(HostileSizes, AListOfMillionsOfEntries) {
  Scenario s{"LIST",
             [](std::size_t entries) {
               auto line = [](std::size_t i) {
                 char name[64];
                 std::snprintf(name, sizeof name, "alt.binaries.test.%07zu 123456 1 y\r\n", i);
                 return std::string(name);
               };
               return RunInChild(
                   "list", entries * line(0).size(),
                   Repeated("215 list follows\r\n", line, entries, ".\r\n"), [entries] {
                     std::size_t n =
                         static_cast<std::size_t>(g_nntp.GroupsEnd() - g_nntp.GroupsBegin());
                     return n == entries ? nullptr : "wrong number of entries";
                   });
             },
             // The line's bytes and one offset for a line of 39 bytes; the
             // list's buffer grows in place, so old and new are never held
             // at once.
             1.5};
  CheckProportional(s, 500000);
}

TEST(HostileSizes, AnArticleOfHundredsOfMegabytes) {
  Scenario s{"ARTICLE",
             [](std::size_t megabytes) {
               const std::string line = std::string(78, 'a') + "\r\n";
               const std::size_t lines = (megabytes << 20) / line.size();
               return RunInChild("article 1", lines * line.size(),
                                 Repeated(
                                     "220 1 <1@x> article\r\nSubject: big\r\n\r\n",
                                     [line](std::size_t) { return line; }, lines, ".\r\n"),
                                 [lines] { return ReplySizeIs(lines * 80 + 19); });
             },
             3.0};
  CheckProportional(s, 64);
}

// A newsrc file of the largest size: its lines other than groups' take
// nothing beyond the text, and tiny group lines (the worst case: one entry
// for each three or four bytes) stay within the bound the model states.
TEST(HostileSizes, ANewsrcFileOfTinyLines) {
  constexpr std::size_t kBytes = newsrc::File::kMaxFileBytes;
  const struct {
    const char* what;
    std::function<std::string(std::size_t)> line;
    std::size_t timesTheSize;
  } cases[] = {
      {"blank lines", [](std::size_t) { return std::string("\n"); }, 2},
      {"comments", [](std::size_t) { return std::string("#\n"); }, 2},
      {"one group again and again", [](std::size_t) { return std::string("a:\n"); }, 40},
      {"groups of their own", [](std::size_t n) { return std::to_string(n) + ":\n"; }, 40},
      {"single numbers",
       [](std::size_t n) { return n == 0 ? std::string("g: ") : std::string("1,"); }, 40},
  };
  for (const auto& c : cases) {
    std::string text;
    for (std::size_t n = 0; text.size() < kBytes - 16; ++n) text += c.line(n);
    t_counted = true;
    const std::size_t before = g_allocated.load();
    {
      std::size_t bad = 0;
      const auto file = newsrc::File::Parse(text, bad);
      EXPECT_TRUE(file) << c.what << " line " << bad;
    }
    const std::size_t allocated = g_allocated.load() - before;
    t_counted = false;
    EXPECT_LE(allocated, c.timesTheSize * kBytes) << c.what;
    std::printf("newsrc of %s: %.1f bytes allocated per byte\n", c.what,
                static_cast<double>(allocated) / static_cast<double>(text.size()));
  }
}

}  // namespace
