// Logon over TLS: the transport beneath is the platform's TLS (OpenSSL or
// Schannel), which runs the handshake and checks the server's certificate
// before the greeting is read.
#include "../platform/tls_transport.h"
#include "nntp.h"
#include "server_connection.h"

namespace {

CNNTP::TlsRefusal RefusalOf(platform::TlsFailure failure) {
  switch (failure) {
    case platform::TlsFailure::kNone:
      return CNNTP::TlsRefusal::kNone;
    case platform::TlsFailure::kUnknownIssuer:
      return CNNTP::TlsRefusal::kUnknownIssuer;
    case platform::TlsFailure::kExpired:
      return CNNTP::TlsRefusal::kExpired;
    case platform::TlsFailure::kWrongName:
      return CNNTP::TlsRefusal::kWrongName;
    case platform::TlsFailure::kUntrusted:
      return CNNTP::TlsRefusal::kUntrusted;
    case platform::TlsFailure::kHandshake:
      break;
  }
  return CNNTP::TlsRefusal::kHandshake;
}

// Keeps why the last handshake failed, for the client to hand on.
class TlsFactory final : public TransportFactory {
 public:
  std::unique_ptr<platform::Transport> Make(SOCKET connected, const std::string& host,
                                            std::string& failure) const override {
    platform::TlsStart start = platform::StartTls(connected, host);
    m_refusal = RefusalOf(start.failure);
    m_detail = start.detail;
    // The status text is "Connect Error!", as for any connection that
    // could not be made; the reason goes beside it.
    failure.clear();
    return std::move(start.transport);
  }

  mutable CNNTP::TlsRefusal m_refusal = CNNTP::TlsRefusal::kNone;
  mutable std::string m_detail;
};

}  // namespace

bool CNNTP::LogonTls(std::string host, unsigned short port) {
  return LogonTlsTo(std::move(host), port, nullptr);
}

bool CNNTP::LogonTlsTo(std::string host, unsigned short port,
                       const std::vector<platform::ServerAddress>* addresses) {
  if (m_connected) return false;
  TlsFactory factory;
  const bool connected = addresses != nullptr
                             ? LogonTo(std::move(host), port, factory, *addresses)
                             : Logon(std::move(host), port, factory);
  m_tls = connected;
  m_tlsRefusal = factory.m_refusal;
  m_tlsDetail = factory.m_detail;
  return connected;
}
