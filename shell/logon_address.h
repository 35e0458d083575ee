// What `logon` connects to: nntps://HOST[:PORT] and snews:// (TLS from the
// first byte, port 563 when none is given), news:// and nntp:// (plain, port
// 119), or a bare argument on port 119: HOST:PORT (HOST without a colon),
// [V6] or [V6]:PORT, and any other text as the host whole, a bare IPv6
// address among them. In a URL the host may be [V6] too.
// User info (USER[:PASSWORD]@ before the host) is refused: a password typed
// there would stand in the log and on the screen. A host name holds no "@",
// so all that comes before the last "@" is user info, whatever it holds.
#pragma once

#include <string>

struct LogonAddress {
  std::string host;  // as typed, without scheme, user info or port: also the netrc key
  unsigned short port = 119;
  bool tls = false;
  bool userInfo = false;  // the argument holds user info: no logon is made
};

// A port that is not a number from 1 to 65535, or a path after the host,
// leaves the rest of the argument in the host, which no resolver finds.
LogonAddress ParseLogonAddress(const std::string& argument);

// The server that `logon` with |argument| means: the argument, or when it
// is empty $NNTPSERVER (as other newsreaders read it), if that is set.
std::string LogonArgumentOrDefault(const std::string& argument);

// The argument with its user info, if any, written as "***": the form in
// which a logon line is logged and a script's logon line shown.
std::string MaskUserInfo(const std::string& argument);
