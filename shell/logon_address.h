// What `logon` connects to: nntps://HOST[:PORT] and snews:// (TLS from the
// first byte, port 563 when none is given), news:// and nntp:// (plain, port
// 119), or a bare argument, which is the host name whole, on port 119.
#pragma once

#include <string>

struct LogonAddress {
  std::string host;  // as typed, without scheme or port: also the netrc key
  unsigned short port = 119;
  bool tls = false;
};

// A port that is not a number from 1 to 65535, or a path after the host,
// leaves the rest of the argument in the host, which no resolver finds.
LogonAddress ParseLogonAddress(const std::string& argument);
