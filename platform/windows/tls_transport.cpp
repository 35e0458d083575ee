// TLS through Schannel (SSPI, secur32) over a non-blocking Winsock socket.
// The server's chain is checked here, not by Schannel, so that a refusal
// can name its reason: CertGetCertificateChain against the user's and the
// machine's stores, then the SSL policy for the host name; an address is
// compared with the certificate's IP addresses, which the policy does not
// look at everywhere.
#define SECURITY_WIN32
#include <winsock2.h>
// Order matters: the security headers need windows.h's types.
#include <schannel.h>
#include <security.h>
#include <wincrypt.h>
#include <windows.h>

#include <cstring>
#include <vector>

#include "../bounded_wait.h"
#include "../server_address.h"
#include "../tls_transport.h"

namespace platform {
namespace {

// Raw bytes are taken from the socket this much at a time; a TLS record is
// at most 16 KiB and some bytes, so one receive as a rule brings several.
constexpr std::size_t kSocketReadSize = 64 * 1024;

// The SSL policy's flag that leaves the name out of its checks
// (SECURITY_FLAG_IGNORE_CERT_CN_INVALID, of wininet.h).
constexpr DWORD kIgnoreCertificateName = 0x00001000;

// The content types of the records a server may begin with.
constexpr unsigned char kTlsAlertRecord = 21;
constexpr unsigned char kTlsHandshakeRecord = 22;

constexpr DWORD kContextFlags = ISC_REQ_SEQUENCE_DETECT | ISC_REQ_REPLAY_DETECT |
                                ISC_REQ_CONFIDENTIALITY | ISC_REQ_EXTENDED_ERROR |
                                ISC_REQ_ALLOCATE_MEMORY | ISC_REQ_STREAM |
                                ISC_REQ_MANUAL_CRED_VALIDATION;

std::string Hex(const char* what, long code) {
  char text[96];
  wsprintfA(text, "%s 0x%08lX", what, static_cast<unsigned long>(code));
  return text;
}

void CloseSystemSocket(SOCKET socket) {
  ::shutdown(socket, 2);
  ::closesocket(socket);
}

// Waits until the socket is ready for |wants|; false when the server stayed
// silent too long or the wait was stopped (bounded_wait.h).
bool WaitFor(SOCKET socket, Readiness wants) {
  const bool read = wants == Readiness::kReadable;
  const WaitOutcome outcome = WaitWithinLimits(socket, read, !read);
  return outcome == WaitOutcome::kReady || outcome == WaitOutcome::kFailed;
}

// Sends all of |data| on the non-blocking socket, waiting where it must;
// used for the handshake's tokens and the close_notify, which are small.
bool SendWhole(SOCKET socket, const char* data, std::size_t size) {
  while (size > 0) {
    const int n = ::send(socket, data, static_cast<int>(size), 0);
    if (n > 0) {
      data += n;
      size -= static_cast<std::size_t>(n);
    } else if (n == SOCKET_ERROR && WSAGetLastError() == WSAEWOULDBLOCK) {
      if (!WaitFor(socket, Readiness::kWritable)) return false;
    } else {
      return false;
    }
  }
  return true;
}

// Sends the tokens that a call of InitializeSecurityContext left, and
// frees them.
bool SendTokens(SOCKET socket, SecBuffer* buffers, unsigned long count) {
  bool sent = true;
  for (unsigned long i = 0; i < count; ++i) {
    if (buffers[i].BufferType == SECBUFFER_TOKEN && buffers[i].pvBuffer != nullptr) {
      if (sent && buffers[i].cbBuffer > 0) {
        sent =
            SendWhole(socket, static_cast<const char*>(buffers[i].pvBuffer), buffers[i].cbBuffer);
      }
      FreeContextBuffer(buffers[i].pvBuffer);
      buffers[i].pvBuffer = nullptr;
    }
  }
  return sent;
}

std::wstring Wide(const std::string& text) {
  std::wstring wide(text.size() + 1, L'\0');
  const int n =
      MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, &wide[0], static_cast<int>(wide.size()));
  wide.resize(n > 0 ? static_cast<std::size_t>(n - 1) : 0);
  return wide;
}

// Whether an entry of the certificate's subjectAltName passes |matches|;
// false when it has none.
template <typename Matches>
bool CertificateHasAltName(PCCERT_CONTEXT cert, Matches matches) {
  PCERT_EXTENSION ext = CertFindExtension(szOID_SUBJECT_ALT_NAME2, cert->pCertInfo->cExtension,
                                          cert->pCertInfo->rgExtension);
  if (ext == nullptr) return false;
  CERT_ALT_NAME_INFO* names = nullptr;
  DWORD size = 0;
  if (!CryptDecodeObjectEx(X509_ASN_ENCODING, X509_ALTERNATE_NAME, ext->Value.pbData,
                           ext->Value.cbData, CRYPT_DECODE_ALLOC_FLAG, nullptr, &names, &size)) {
    return false;
  }
  bool found = false;
  for (DWORD i = 0; i < names->cAltEntry && !found; ++i) found = matches(names->rgAltEntry[i]);
  LocalFree(names);
  return found;
}

// An IP address entry of the certificate's subjectAltName is |address|: 4
// bytes for IPv4, 16 for IPv6.
bool CertificateHasAddress(PCCERT_CONTEXT cert, const ServerAddress& address) {
  const DWORD size = address.family == ServerAddress::Family::kIpv6 ? 16 : 4;
  return CertificateHasAltName(cert, [&address, size](const CERT_ALT_NAME_ENTRY& entry) {
    return entry.dwAltNameChoice == CERT_ALT_NAME_IP_ADDRESS && entry.IPAddress.cbData == size &&
           std::memcmp(entry.IPAddress.pbData, address.bytes.data(), size) == 0;
  });
}

// The SSL policy compares a host name with the subject's CN when the
// certificate has no DNS name in its subjectAltName; such a name names
// nothing (RFC 9525), so a certificate without one is refused first.
bool CertificateHasDnsName(PCCERT_CONTEXT cert) {
  return CertificateHasAltName(cert, [](const CERT_ALT_NAME_ENTRY& entry) {
    return entry.dwAltNameChoice == CERT_ALT_NAME_DNS_NAME;
  });
}

TlsFailure FailureOfPolicy(DWORD error) {
  switch (error) {
    case static_cast<DWORD>(CERT_E_UNTRUSTEDROOT):
    case static_cast<DWORD>(CERT_E_CHAINING):
    case static_cast<DWORD>(TRUST_E_CERT_SIGNATURE):
      return TlsFailure::kUnknownIssuer;
    case static_cast<DWORD>(CERT_E_EXPIRED):
    case static_cast<DWORD>(CERT_E_VALIDITYPERIODNESTING):
      return TlsFailure::kExpired;
    case static_cast<DWORD>(CERT_E_CN_NO_MATCH):
      return TlsFailure::kWrongName;
    default:
      return TlsFailure::kUntrusted;
  }
}

// What the chain's own status says, before any policy: not every
// implementation of the SSL policy reports a chain that ends short of a
// trusted root (Wine's passes it).
TlsFailure FailureOfChain(DWORD status) {
  if (status == CERT_TRUST_NO_ERROR) return TlsFailure::kNone;
  // Time first: Wine marks an expired certificate's signature as not valid
  // as well.
  if ((status & CERT_TRUST_IS_NOT_TIME_VALID) != 0) return TlsFailure::kExpired;
  if ((status & (CERT_TRUST_IS_UNTRUSTED_ROOT | CERT_TRUST_IS_PARTIAL_CHAIN |
                 CERT_TRUST_IS_NOT_SIGNATURE_VALID | CERT_TRUST_IS_CYCLIC)) != 0) {
    return TlsFailure::kUnknownIssuer;
  }
  return TlsFailure::kUntrusted;
}

// The server's certificate checked: chain, time, use and name.
TlsFailure VerifyServer(CtxtHandle* context, const std::string& host, std::string& detail) {
  PCCERT_CONTEXT cert = nullptr;
  SECURITY_STATUS status = QueryContextAttributesA(context, SECPKG_ATTR_REMOTE_CERT_CONTEXT, &cert);
  if (status != SEC_E_OK || cert == nullptr) {
    detail = Hex("no server certificate", status);
    return TlsFailure::kHandshake;
  }
  char serverAuth[] = szOID_PKIX_KP_SERVER_AUTH;
  LPSTR usages[] = {serverAuth};
  CERT_CHAIN_PARA chainPara = {};
  chainPara.cbSize = sizeof chainPara;
  chainPara.RequestedUsage.dwType = USAGE_MATCH_TYPE_OR;
  chainPara.RequestedUsage.Usage.cUsageIdentifier = 1;
  chainPara.RequestedUsage.Usage.rgpszUsageIdentifier = usages;
  PCCERT_CHAIN_CONTEXT chain = nullptr;
  if (!CertGetCertificateChain(nullptr, cert, nullptr, cert->hCertStore, &chainPara, 0, nullptr,
                               &chain)) {
    detail = Hex("CertGetCertificateChain", static_cast<long>(GetLastError()));
    CertFreeCertificateContext(cert);
    return TlsFailure::kUntrusted;
  }
  ServerAddress address;
  const bool isAddress = ParseAddressLiteral(host, address);
  std::wstring name = Wide(host);
  SSL_EXTRA_CERT_CHAIN_POLICY_PARA ssl = {};
  ssl.cbSize = sizeof ssl;
  ssl.dwAuthType = AUTHTYPE_SERVER;
  // An address is compared below, with the certificate's IP addresses.
  ssl.fdwChecks = isAddress ? kIgnoreCertificateName : 0;
  ssl.pwszServerName = &name[0];
  CERT_CHAIN_POLICY_PARA policyPara = {};
  policyPara.cbSize = sizeof policyPara;
  policyPara.pvExtraPolicyPara = &ssl;
  CERT_CHAIN_POLICY_STATUS policy = {};
  policy.cbSize = sizeof policy;
  TlsFailure failure = TlsFailure::kNone;
  const DWORD chainStatus = chain->TrustStatus.dwErrorStatus;
  if (FailureOfChain(chainStatus) != TlsFailure::kNone) {
    detail = Hex("certificate chain", static_cast<long>(chainStatus));
    failure = FailureOfChain(chainStatus);
  } else if (!CertVerifyCertificateChainPolicy(CERT_CHAIN_POLICY_SSL, chain, &policyPara,
                                               &policy)) {
    detail = Hex("CertVerifyCertificateChainPolicy", static_cast<long>(GetLastError()));
    failure = TlsFailure::kUntrusted;
  } else if (policy.dwError != 0) {
    detail = Hex("certificate", static_cast<long>(policy.dwError));
    failure = FailureOfPolicy(policy.dwError);
  } else if (isAddress && !CertificateHasAddress(cert, address)) {
    detail = "certificate not for this address";
    failure = TlsFailure::kWrongName;
  } else if (!isAddress && !CertificateHasDnsName(cert)) {
    detail = "certificate names no host in its subjectAltName";
    failure = TlsFailure::kWrongName;
  }
  CertFreeCertificateChain(chain);
  CertFreeCertificateContext(cert);
  return failure;
}

class SchannelTransport final : public Transport {
 public:
  SchannelTransport(SOCKET socket, CredHandle credentials, CtxtHandle context,
                    std::vector<char> extra)
      : m_socket(socket),
        m_credentials(credentials),
        m_context(context),
        m_incoming(std::move(extra)) {
    QueryContextAttributesA(&m_context, SECPKG_ATTR_STREAM_SIZES, &m_sizes);
  }
  ~SchannelTransport() override { Close(); }

  IoResult Send(const char* data, std::size_t size) override {
    if (m_closed) return {IoStatus::kFailed, 0};
    if (!Flush()) return Blocked(Readiness::kWritable);
    if (m_failed) return {IoStatus::kFailed, 0};
    if (size == 0) return {IoStatus::kDone, 0};
    const std::size_t chunk = size < m_sizes.cbMaximumMessage ? size : m_sizes.cbMaximumMessage;
    m_outgoing.resize(m_sizes.cbHeader + chunk + m_sizes.cbTrailer);
    std::memcpy(&m_outgoing[m_sizes.cbHeader], data, chunk);
    SecBuffer buffers[4] = {
        {m_sizes.cbHeader, SECBUFFER_STREAM_HEADER, &m_outgoing[0]},
        {static_cast<unsigned long>(chunk), SECBUFFER_DATA, &m_outgoing[m_sizes.cbHeader]},
        {m_sizes.cbTrailer, SECBUFFER_STREAM_TRAILER, &m_outgoing[m_sizes.cbHeader + chunk]},
        {0, SECBUFFER_EMPTY, nullptr},
    };
    SecBufferDesc message = {SECBUFFER_VERSION, 4, buffers};
    if (EncryptMessage(&m_context, 0, &message, 0) != SEC_E_OK) {
      m_failed = true;
      return {IoStatus::kFailed, 0};
    }
    m_outgoing.resize(buffers[0].cbBuffer + buffers[1].cbBuffer + buffers[2].cbBuffer);
    m_sent = 0;
    // The record is ours now; what the socket does not take yet goes with
    // the next Send or Receive.
    Flush();
    if (m_failed) return {IoStatus::kFailed, 0};
    return {IoStatus::kDone, chunk};
  }

  IoResult Receive(char* data, std::size_t size) override {
    if (m_closed) return {IoStatus::kFailed, 0};
    if (!Flush()) return Blocked(Readiness::kWritable);
    for (;;) {
      if (m_plainNext < m_plain.size()) {
        std::size_t n = m_plain.size() - m_plainNext;
        if (n > size) n = size;
        std::memcpy(data, &m_plain[m_plainNext], n);
        m_plainNext += n;
        return {IoStatus::kDone, n};
      }
      if (m_end != IoStatus::kDone) return {m_end, 0};
      if (m_failed) return {IoStatus::kFailed, 0};
      if (DecryptRecords()) continue;
      if (m_end != IoStatus::kDone || m_failed) continue;
      const std::size_t had = m_incoming.size();
      m_incoming.resize(had + kSocketReadSize);
      const int n = ::recv(m_socket, &m_incoming[had], static_cast<int>(kSocketReadSize), 0);
      m_incoming.resize(had + (n > 0 ? static_cast<std::size_t>(n) : 0));
      if (n > 0) m_incomingIncomplete = false;
      if (n == 0) {
        // The server closed without close_notify, between records or inside
        // one: the stream is cut, not ended in order.
        m_end = IoStatus::kFailed;
      } else if (n == SOCKET_ERROR) {
        if (WSAGetLastError() == WSAEWOULDBLOCK) return Blocked(Readiness::kReadable);
        m_failed = true;
      }
    }
  }

  Readiness Wants() const override { return m_wants; }

  bool HasBufferedInput() const override {
    return !m_closed && (m_plainNext < m_plain.size() || m_end != IoStatus::kDone || m_failed ||
                         (!m_incoming.empty() && !m_incomingIncomplete));
  }

  SOCKET Socket() const override { return m_socket; }

  void Close() override {
    if (m_closed) return;
    m_closed = true;
    if (!m_failed) {
      Flush();
      SendCloseNotify();
    }
    DeleteSecurityContext(&m_context);
    FreeCredentialsHandle(&m_credentials);
    CloseSystemSocket(m_socket);
    m_socket = INVALID_SOCKET;
  }

 private:
  IoResult Blocked(Readiness wants) {
    m_wants = wants;
    return {IoStatus::kWouldBlock, 0};
  }

  // Sends what is left of the last record; true when nothing is left.
  bool Flush() {
    while (m_sent < m_outgoing.size() && !m_failed) {
      const int n =
          ::send(m_socket, &m_outgoing[m_sent], static_cast<int>(m_outgoing.size() - m_sent), 0);
      if (n > 0) {
        m_sent += static_cast<std::size_t>(n);
      } else if (n == SOCKET_ERROR && WSAGetLastError() == WSAEWOULDBLOCK) {
        return false;
      } else {
        m_failed = true;
      }
    }
    return true;
  }

  // Decrypts every whole record of m_incoming into m_plain; true when it
  // gave bytes.
  bool DecryptRecords() {
    m_plain.clear();
    m_plainNext = 0;
    while (!m_incoming.empty()) {
      SecBuffer buffers[4] = {
          {static_cast<unsigned long>(m_incoming.size()), SECBUFFER_DATA, &m_incoming[0]},
          {0, SECBUFFER_EMPTY, nullptr},
          {0, SECBUFFER_EMPTY, nullptr},
          {0, SECBUFFER_EMPTY, nullptr},
      };
      SecBufferDesc message = {SECBUFFER_VERSION, 4, buffers};
      const SECURITY_STATUS status = DecryptMessage(&m_context, &message, 0, nullptr);
      if (status == SEC_E_INCOMPLETE_MESSAGE) {
        m_incomingIncomplete = true;
        break;
      }
      if (status != SEC_E_OK && status != SEC_I_CONTEXT_EXPIRED && status != SEC_I_RENEGOTIATE) {
        m_failed = true;
        break;
      }
      std::vector<char> extra;
      for (SecBuffer& b : buffers) {
        if (b.BufferType == SECBUFFER_DATA && b.cbBuffer > 0) {
          m_plain.insert(m_plain.end(), static_cast<char*>(b.pvBuffer),
                         static_cast<char*>(b.pvBuffer) + b.cbBuffer);
        } else if (b.BufferType == SECBUFFER_EXTRA && b.cbBuffer > 0) {
          extra.assign(static_cast<char*>(b.pvBuffer), static_cast<char*>(b.pvBuffer) + b.cbBuffer);
        }
      }
      m_incoming.swap(extra);
      if (status == SEC_I_CONTEXT_EXPIRED) {
        // close_notify: the server ended the stream in order.
        m_end = IoStatus::kClosed;
        break;
      }
      if (status == SEC_I_RENEGOTIATE && !Renegotiate()) break;
    }
    return !m_plain.empty();
  }

  // A handshake message after the handshake (a TLS 1.3 ticket, or a new
  // handshake the server asks for): given to Schannel, its answer sent.
  bool Renegotiate() {
    for (;;) {
      SecBuffer in[2] = {{static_cast<unsigned long>(m_incoming.size()), SECBUFFER_TOKEN,
                          m_incoming.empty() ? nullptr : &m_incoming[0]},
                         {0, SECBUFFER_EMPTY, nullptr}};
      SecBufferDesc inDesc = {SECBUFFER_VERSION, 2, in};
      SecBuffer out[1] = {{0, SECBUFFER_TOKEN, nullptr}};
      SecBufferDesc outDesc = {SECBUFFER_VERSION, 1, out};
      unsigned long attributes = 0;
      const SECURITY_STATUS status =
          InitializeSecurityContextA(&m_credentials, &m_context, nullptr, kContextFlags, 0, 0,
                                     &inDesc, 0, nullptr, &outDesc, &attributes, nullptr);
      if (!SendTokens(m_socket, out, 1)) {
        m_failed = true;
        return false;
      }
      std::vector<char> extra;
      if (in[1].BufferType == SECBUFFER_EXTRA && in[1].cbBuffer > 0) {
        extra.assign(m_incoming.end() - in[1].cbBuffer, m_incoming.end());
      }
      if (status == SEC_E_INCOMPLETE_MESSAGE) return true;  // more comes with the next receive
      m_incoming.swap(extra);
      if (status == SEC_E_OK) return true;
      if (status != SEC_I_CONTINUE_NEEDED) {
        m_failed = true;
        return false;
      }
      if (m_incoming.empty()) return true;
    }
  }

  void SendCloseNotify() {
    DWORD type = SCHANNEL_SHUTDOWN;
    SecBuffer control = {sizeof type, SECBUFFER_TOKEN, &type};
    SecBufferDesc controlDesc = {SECBUFFER_VERSION, 1, &control};
    if (ApplyControlToken(&m_context, &controlDesc) != SEC_E_OK) return;
    SecBuffer out[1] = {{0, SECBUFFER_TOKEN, nullptr}};
    SecBufferDesc outDesc = {SECBUFFER_VERSION, 1, out};
    unsigned long attributes = 0;
    InitializeSecurityContextA(&m_credentials, &m_context, nullptr, kContextFlags, 0, 0, nullptr, 0,
                               nullptr, &outDesc, &attributes, nullptr);
    SendTokens(m_socket, out, 1);
  }

  SOCKET m_socket;
  CredHandle m_credentials;
  CtxtHandle m_context;
  SecPkgContext_StreamSizes m_sizes = {};
  std::vector<char> m_incoming;  // raw bytes not yet decrypted
  // Whether m_incoming is known to hold no whole record: it may hold one
  // already (what came with the end of the handshake), which the socket
  // will not announce again.
  bool m_incomingIncomplete = false;
  std::vector<char> m_plain;  // decrypted bytes not yet handed out
  std::size_t m_plainNext = 0;
  std::vector<char> m_outgoing;  // the last encrypted record
  std::size_t m_sent = 0;        // how much of it has gone out
  Readiness m_wants = Readiness::kReadable;
  IoStatus m_end = IoStatus::kDone;
  bool m_failed = false;
  bool m_closed = false;
};

TlsStart Fail(SOCKET socket, TlsFailure failure, std::string detail) {
  CloseSystemSocket(socket);
  TlsStart start;
  start.failure = failure;
  start.detail = std::move(detail);
  return start;
}

}  // namespace

TlsStart StartTls(SOCKET socket, const std::string& host) {
  u_long nonBlocking = 1;
  if (::ioctlsocket(socket, FIONBIO, &nonBlocking) != 0) {
    return Fail(socket, TlsFailure::kHandshake, Hex("ioctlsocket", WSAGetLastError()));
  }
  SCHANNEL_CRED schannel = {};
  schannel.dwVersion = SCHANNEL_CRED_VERSION;
  schannel.grbitEnabledProtocols = SP_PROT_TLS1_2_CLIENT;
  // The chain is checked by VerifyServer, which can say what failed; no
  // client certificate is offered.
  schannel.dwFlags = SCH_CRED_MANUAL_CRED_VALIDATION | SCH_CRED_NO_DEFAULT_CREDS;
  CredHandle credentials;
  TimeStamp expiry;
  char package[] = UNISP_NAME_A;
  SECURITY_STATUS status =
      AcquireCredentialsHandleA(nullptr, package, SECPKG_CRED_OUTBOUND, nullptr, &schannel, nullptr,
                                nullptr, &credentials, &expiry);
  if (status != SEC_E_OK)
    return Fail(socket, TlsFailure::kHandshake, Hex("AcquireCredentialsHandle", status));

  // The name Schannel sends as SNI, which carries host names only: none for
  // an address (some Schannels would send the address itself).
  std::string target = host;
  ServerAddress address;
  char* const targetName = ParseAddressLiteral(host, address) ? nullptr : &target[0];
  CtxtHandle context;
  bool haveContext = false;
  std::vector<char> incoming;
  bool seenServerByte = false;
  unsigned long attributes = 0;
  for (;;) {
    SecBuffer in[2] = {{static_cast<unsigned long>(incoming.size()), SECBUFFER_TOKEN,
                        incoming.empty() ? nullptr : &incoming[0]},
                       {0, SECBUFFER_EMPTY, nullptr}};
    SecBufferDesc inDesc = {SECBUFFER_VERSION, 2, in};
    SecBuffer out[1] = {{0, SECBUFFER_TOKEN, nullptr}};
    SecBufferDesc outDesc = {SECBUFFER_VERSION, 1, out};
    status = InitializeSecurityContextA(&credentials, haveContext ? &context : nullptr, targetName,
                                        kContextFlags, 0, 0, haveContext ? &inDesc : nullptr, 0,
                                        haveContext ? nullptr : &context, &outDesc, &attributes,
                                        &expiry);
    haveContext = true;
    if (status == SEC_E_INCOMPLETE_MESSAGE) {
      if (out[0].pvBuffer != nullptr) FreeContextBuffer(out[0].pvBuffer);
    } else {
      const bool sent = SendTokens(socket, out, 1);
      if (status != SEC_E_OK && status != SEC_I_CONTINUE_NEEDED) {
        DeleteSecurityContext(&context);
        FreeCredentialsHandle(&credentials);
        return Fail(socket, TlsFailure::kHandshake, Hex("InitializeSecurityContext", status));
      }
      if (!sent) {
        DeleteSecurityContext(&context);
        FreeCredentialsHandle(&credentials);
        return Fail(socket, TlsFailure::kHandshake, "connection closed");
      }
      std::vector<char> extra;
      if (in[1].BufferType == SECBUFFER_EXTRA && in[1].cbBuffer > 0) {
        extra.assign(incoming.end() - in[1].cbBuffer, incoming.end());
      }
      incoming.swap(extra);
      if (status == SEC_E_OK) break;
      if (!incoming.empty()) continue;
    }
    // More of the server's handshake is needed.
    const std::size_t had = incoming.size();
    incoming.resize(had + kSocketReadSize);
    int n;
    while ((n = ::recv(socket, &incoming[had], static_cast<int>(kSocketReadSize), 0)) ==
               SOCKET_ERROR &&
           WSAGetLastError() == WSAEWOULDBLOCK) {
      if (!WaitFor(socket, Readiness::kReadable)) break;
    }
    if (n <= 0) {
      DeleteSecurityContext(&context);
      FreeCredentialsHandle(&credentials);
      return Fail(socket, TlsFailure::kHandshake, "connection closed");
    }
    incoming.resize(had + static_cast<std::size_t>(n));
    // The server's first byte begins a TLS record: a handshake message or
    // an alert. Anything else (a plain server's greeting) is no TLS, which
    // not every Schannel says at once: some wait for the rest of a record
    // that never comes.
    if (!seenServerByte) {
      seenServerByte = true;
      const unsigned char first = static_cast<unsigned char>(incoming[0]);
      if (first != kTlsHandshakeRecord && first != kTlsAlertRecord) {
        DeleteSecurityContext(&context);
        FreeCredentialsHandle(&credentials);
        return Fail(socket, TlsFailure::kHandshake, "the server does not speak TLS");
      }
    }
  }

  std::string detail;
  SecPkgContext_ConnectionInfo info = {};
  if (QueryContextAttributesA(&context, SECPKG_ATTR_CONNECTION_INFO, &info) == SEC_E_OK &&
      (info.dwProtocol & (SP_PROT_SSL2 | SP_PROT_SSL3 | SP_PROT_TLS1_0 | SP_PROT_TLS1_1)) != 0) {
    DeleteSecurityContext(&context);
    FreeCredentialsHandle(&credentials);
    return Fail(socket, TlsFailure::kHandshake,
                Hex("protocol older than TLS 1.2", static_cast<long>(info.dwProtocol)));
  }
  const TlsFailure failure = VerifyServer(&context, host, detail);
  if (failure != TlsFailure::kNone) {
    // The refusal is told to the server as the stream's end; nothing else
    // is sent.
    DeleteSecurityContext(&context);
    FreeCredentialsHandle(&credentials);
    return Fail(socket, failure, detail);
  }
  TlsStart start;
  start.transport =
      std::make_unique<SchannelTransport>(socket, credentials, context, std::move(incoming));
  return start;
}

std::string TlsLibraryVersion() { return "Schannel"; }

}  // namespace platform
