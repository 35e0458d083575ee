// A deadline of a test's own for a behaviour that could hang: when the scope
// it guards has not ended in time, the test program ends at once with a
// message that names what hung, instead of waiting for the suite's time-out.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

class Deadline {
 public:
  Deadline(std::chrono::seconds limit, std::string what)
      : m_watch([this, limit, what = std::move(what)] {
          std::unique_lock<std::mutex> lock(m_mutex);
          if (!m_ended.wait_for(lock, limit, [this] { return m_done; })) {
            std::fprintf(stderr, "deadline: %s did not end within %lld s\n", what.c_str(),
                         static_cast<long long>(limit.count()));
            std::fflush(stderr);
            std::_Exit(1);
          }
        }) {}
  ~Deadline() {
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_done = true;
    }
    m_ended.notify_all();
    m_watch.join();
  }
  Deadline(const Deadline&) = delete;
  Deadline& operator=(const Deadline&) = delete;

 private:
  std::mutex m_mutex;
  std::condition_variable m_ended;
  bool m_done = false;
  std::thread m_watch;  // last: it starts once the rest is made
};
