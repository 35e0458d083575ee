// A deadline for every test of the binary it is linked into: a test that
// has not ended within TESSAVAR_TEST_DEADLINE_SECONDS (a compile definition
// of the binary) is reported by name and the binary ends with a failure, so
// that a wait that never ends (a server that never answers, a listing that
// never stops) fails with a message instead of holding the run until CTest's
// own time limit kills it without one.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

#ifndef TESSAVAR_TEST_DEADLINE_SECONDS
#define TESSAVAR_TEST_DEADLINE_SECONDS 30
#endif

namespace {

// What the watching thread waits on. It lives until the process ends and is
// never destroyed: the thread may still wait on it while the program exits.
struct Watched {
  std::mutex mutex;
  std::condition_variable changed;
  std::string test;
  std::chrono::steady_clock::time_point due;
  bool running = false;
  unsigned long started = 0;  // tests started so far, to tell one from the next
};

[[noreturn]] void Watch(Watched* watched) {
  std::unique_lock<std::mutex> lock(watched->mutex);
  for (;;) {
    watched->changed.wait(lock, [watched] { return watched->running; });
    const unsigned long test = watched->started;
    if (watched->changed.wait_until(lock, watched->due, [watched, test] {
          return !watched->running || watched->started != test;
        }))
      continue;
    std::fprintf(stderr,
                 "\n%s did not end within its deadline of %d s: it waits for something that "
                 "never comes (a reply, a byte, the end of a listing)\n",
                 watched->test.c_str(), TESSAVAR_TEST_DEADLINE_SECONDS);
    std::fflush(stderr);
    std::_Exit(1);
  }
}

class Deadline final : public ::testing::EmptyTestEventListener {
 public:
  Deadline() : m_watched(new Watched) { std::thread(Watch, m_watched).detach(); }

  void OnTestStart(const ::testing::TestInfo& test) override {
    std::lock_guard<std::mutex> lock(m_watched->mutex);
    m_watched->test = std::string(test.test_suite_name()) + "." + test.name();
    m_watched->due =
        std::chrono::steady_clock::now() + std::chrono::seconds(TESSAVAR_TEST_DEADLINE_SECONDS);
    m_watched->running = true;
    ++m_watched->started;
    m_watched->changed.notify_all();
  }

  void OnTestEnd(const ::testing::TestInfo&) override {
    std::lock_guard<std::mutex> lock(m_watched->mutex);
    m_watched->running = false;
    m_watched->changed.notify_all();
  }

 private:
  Watched* m_watched;
};

// Registered before main runs; the framework owns the listener.
const bool g_registered = [] {
  ::testing::UnitTest::GetInstance()->listeners().Append(new Deadline);
  return true;
}();

}  // namespace
