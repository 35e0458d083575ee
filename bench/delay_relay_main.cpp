// The delay relay of the benchmarks as a program of its own.
//
//   tessavar_delay_relay ADDRESS:PORT UPSTREAM_ADDRESS:PORT ONE_WAY_MICROSECONDS
//
// Prints "ready PORT" once it listens, then relays until it is killed.
#include <arpa/inet.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "delay_relay.h"

namespace {

// ADDRESS:PORT, the address dotted; false when it is not that.
bool ParseAddress(const char* text, DelayRelay::Address& address) {
  std::string s = text;
  std::size_t colon = s.rfind(':');
  in_addr ip{};
  if (colon == std::string::npos || ::inet_aton(s.substr(0, colon).c_str(), &ip) == 0) return false;
  address.ip = ntohl(ip.s_addr);
  address.port = static_cast<unsigned short>(std::atoi(s.c_str() + colon + 1));
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  DelayRelay::Address listen{}, upstream{};
  if (argc != 4 || !ParseAddress(argv[1], listen) || !ParseAddress(argv[2], upstream)) {
    std::fprintf(stderr, "usage: %s ADDRESS:PORT UPSTREAM_ADDRESS:PORT ONE_WAY_MICROSECONDS\n",
                 argv[0]);
    return 2;
  }
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTERM);
  sigaddset(&stop, SIGINT);
  pthread_sigmask(SIG_BLOCK, &stop, nullptr);
  DelayRelay relay(listen, upstream, std::chrono::microseconds(std::atol(argv[3])));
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
