// The delay relay of the benchmarks as a program of its own.
//
//   tessavar_delay_relay PORT UPSTREAM_PORT ONE_WAY_MICROSECONDS
//
// Prints "ready" once it listens, then relays until it is killed.
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "delay_relay.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s PORT UPSTREAM_PORT ONE_WAY_MICROSECONDS\n", argv[0]);
    return 2;
  }
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTERM);
  sigaddset(&stop, SIGINT);
  pthread_sigmask(SIG_BLOCK, &stop, nullptr);
  DelayRelay relay(static_cast<unsigned short>(std::atoi(argv[1])),
                   static_cast<unsigned short>(std::atoi(argv[2])),
                   std::chrono::microseconds(std::atol(argv[3])));
  if (relay.Port() == 0) {
    std::perror("listen");
    return 1;
  }
  std::printf("ready %u\n", relay.Port());
  std::fflush(stdout);
  int signal = 0;
  sigwait(&stop, &signal);
  return 0;
}
