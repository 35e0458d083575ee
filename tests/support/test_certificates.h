// Certificates made by the tests themselves, with OpenSSL: a CA of their own
// and server certificates that it signed, good and bad, plus one from a CA
// that nobody trusts. Keys are P-256, quick to make.
#pragma once

#include <string>

#include "temp_folder.h"

struct ServerIdentity {
  std::string certificatePem;  // the server's certificate, then the chain up to its CA
  std::string keyPem;
};

enum class Certificate {
  kGood,             // for localhost and 127.0.0.1, valid now, signed by the test CA
  kExpired,          // as kGood, but its time ended a day ago
  kWrongName,        // signed by the test CA, for other.invalid only
  kUnknownIssuer,    // for localhost and 127.0.0.1, signed by a CA nobody trusts
  kNoAltName,        // signed by the test CA, no subjectAltName: localhost only as its CN
  kSelfSigned,       // for localhost and 127.0.0.1, signed by its own key, sent without a chain
  kPartialWildcard,  // signed by the test CA, for n*.example.test only
};

class TestCertificates {
 public:
  TestCertificates();
  ~TestCertificates();
  TestCertificates(const TestCertificates&) = delete;
  TestCertificates& operator=(const TestCertificates&) = delete;

  // The test CA's certificate, to be trusted (SSL_CERT_FILE).
  const std::string& CaPem() const { return m_caPem; }
  ServerIdentity Server(Certificate which) const;

 private:
  struct Keys;
  Keys* m_keys;
  std::string m_caPem;
};

// The test CA as the one CA that OpenSSL trusts while this lives, as a user
// would point OpenSSL at a CA of their own: SSL_CERT_FILE names its
// certificate, SSL_CERT_DIR a folder that does not exist.
class TrustedTestCa {
 public:
  TrustedTestCa();
  TrustedTestCa(const TrustedTestCa&) = delete;
  TrustedTestCa& operator=(const TrustedTestCa&) = delete;

  ServerIdentity Server(Certificate which) const { return m_certificates.Server(which); }

 private:
  TestCertificates m_certificates;
  TempFolder m_folder;
};
