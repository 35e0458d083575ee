// TLS over a connected TCP socket: OpenSSL 3 on POSIX (posix/), Schannel on
// Windows (windows/). The server's certificate chain is checked against the
// system's trust store (on POSIX also the files that SSL_CERT_FILE and
// SSL_CERT_DIR name), and its name against the host as typed: a host name
// through the certificate's DNS names, an address through its IP addresses.
// TLS 1.2 is the oldest version spoken. A failed check ends the handshake;
// there is no way around it and no fallback to plain text.
#pragma once

#include <memory>
#include <string>

#include "transport.h"

namespace platform {

// Why a TLS connection could not be made.
enum class TlsFailure {
  kNone,
  kUnknownIssuer,  // the chain leads to no trusted root (self-signed included)
  kExpired,        // a certificate of the chain has expired or is not yet valid
  kWrongName,      // the certificate is not made out to the host
  kUntrusted,      // the chain failed another check (revoked, unusable, ...)
  kHandshake,      // the handshake itself failed, or the server closed during it
};

struct TlsStart {
  std::unique_ptr<Transport> transport;  // set when the handshake succeeded
  TlsFailure failure = TlsFailure::kNone;
  // The TLS library's own words for the failure, ASCII; empty on success.
  std::string detail;
};

// Runs the TLS handshake on the connected socket |socket| for |host| (a name,
// sent as SNI, or a literal IPv4 or IPv6 address), waiting on the socket as
// long as the server takes, as a plain connection waits for its greeting.
// The socket is made non-blocking and is owned by the result from then on:
// on success by its transport, on failure it has been closed already.
TlsStart StartTls(SOCKET socket, const std::string& host);

// The TLS library and its version, for the program's own reports.
std::string TlsLibraryVersion();

}  // namespace platform
