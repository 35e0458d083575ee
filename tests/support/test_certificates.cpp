#include "test_certificates.h"

#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdlib>
#include <stdexcept>

namespace {

constexpr long kDay = 24 * 60 * 60;

EVP_PKEY* NewKey() {
  EVP_PKEY* key = EVP_EC_gen("P-256");
  if (key == nullptr) throw std::runtime_error("EVP_EC_gen");
  return key;
}

std::string Pem(X509* cert) {
  BIO* bio = BIO_new(BIO_s_mem());
  PEM_write_bio_X509(bio, cert);
  char* data = nullptr;
  // The pointer leads into the BIO's own buffer, so the text is copied out before BIO_free.
  const long size = BIO_get_mem_data(bio, &data);
  std::string text(data, static_cast<std::size_t>(size));
  BIO_free(bio);
  return text;
}

std::string KeyPem(EVP_PKEY* key) {
  BIO* bio = BIO_new(BIO_s_mem());
  // No cipher and no passphrase: the key is written unencrypted, so reading it back needs no
  // password.
  PEM_write_bio_PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr);
  char* data = nullptr;
  const long size = BIO_get_mem_data(bio, &data);
  std::string text(data, static_cast<std::size_t>(size));
  BIO_free(bio);
  return text;
}

void AddExtension(X509* cert, X509* issuer, int nid, const char* value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  // The values of the extensions draw on this context: "hash" is computed from the subject's key,
  // "keyid" is taken from the issuer's key identifier.
  X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
  if (ext == nullptr) throw std::runtime_error("X509V3_EXT_conf_nid");
  // -1 appends. The certificate keeps a copy, so the extension is freed here.
  X509_add_ext(cert, ext, -1);
  X509_EXTENSION_free(ext);
}

// A certificate for |subjectKey| named |commonName|, valid from |notBefore|
// to |notAfter| seconds from now, signed by |issuerKey| (and issued by
// |issuer|, or by itself when that is null). A CA's when |altNames| is null;
// a server's otherwise, with those names unless they are empty, and with the
// key identifier of its issuer unless it is its own.
X509* MakeCertificate(EVP_PKEY* subjectKey, const char* commonName, long notBefore, long notAfter,
                      X509* issuer, EVP_PKEY* issuerKey, const char* altNames, long serial) {
  X509* cert = X509_new();
  X509_set_version(cert, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert), serial);
  X509_gmtime_adj(X509_getm_notBefore(cert), notBefore);
  X509_gmtime_adj(X509_getm_notAfter(cert), notAfter);
  X509_set_pubkey(cert, subjectKey);
  X509_NAME* name = X509_get_subject_name(cert);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>(commonName), -1, -1, 0);
  X509_set_issuer_name(cert, issuer != nullptr ? X509_get_subject_name(issuer) : name);
  X509* signer = issuer != nullptr ? issuer : cert;
  if (altNames == nullptr) {
    AddExtension(cert, signer, NID_basic_constraints, "critical,CA:TRUE");
    AddExtension(cert, signer, NID_key_usage, "critical,keyCertSign,cRLSign");
    AddExtension(cert, signer, NID_subject_key_identifier, "hash");
  } else {
    AddExtension(cert, signer, NID_basic_constraints, "critical,CA:FALSE");
    AddExtension(cert, signer, NID_ext_key_usage, "serverAuth");
    if (*altNames != '\0') AddExtension(cert, signer, NID_subject_alt_name, altNames);
    if (issuer != nullptr) AddExtension(cert, signer, NID_authority_key_identifier, "keyid");
  }
  if (X509_sign(cert, issuerKey, EVP_sha256()) == 0) throw std::runtime_error("X509_sign");
  return cert;
}

}  // namespace

// Kept out of the header, which therefore needs no OpenSSL types.
struct TestCertificates::Keys {
  EVP_PKEY* caKey = nullptr;
  X509* ca = nullptr;
  EVP_PKEY* strangerKey = nullptr;
  X509* stranger = nullptr;
  EVP_PKEY* serverKey = nullptr;
};

TestCertificates::TestCertificates() : m_keys(new Keys) {
  m_keys->caKey = NewKey();
  m_keys->ca = MakeCertificate(m_keys->caKey, "Tessavar Test CA", -kDay, 30 * kDay, nullptr,
                               m_keys->caKey, nullptr, 1);
  m_keys->strangerKey = NewKey();
  // The same name as the first CA with a different key: the issuer name does not tell the two
  // apart, so a client has to check the key.
  m_keys->stranger = MakeCertificate(m_keys->strangerKey, "Tessavar Test CA", -kDay, 30 * kDay,
                                     nullptr, m_keys->strangerKey, nullptr, 2);
  m_keys->serverKey = NewKey();
  m_caPem = Pem(m_keys->ca);
}

TestCertificates::~TestCertificates() {
  X509_free(m_keys->ca);
  X509_free(m_keys->stranger);
  EVP_PKEY_free(m_keys->caKey);
  EVP_PKEY_free(m_keys->strangerKey);
  EVP_PKEY_free(m_keys->serverKey);
  delete m_keys;
}

ServerIdentity TestCertificates::Server(Certificate which) const {
  if (which == Certificate::kSelfSigned) {
    X509* cert = MakeCertificate(m_keys->serverKey, "localhost", -kDay, 30 * kDay, nullptr,
                                 m_keys->serverKey, "DNS:localhost,IP:127.0.0.1", 20);
    ServerIdentity identity{Pem(cert), KeyPem(m_keys->serverKey)};
    X509_free(cert);
    return identity;
  }
  X509* issuer = which == Certificate::kUnknownIssuer ? m_keys->stranger : m_keys->ca;
  EVP_PKEY* issuerKey = which == Certificate::kUnknownIssuer ? m_keys->strangerKey : m_keys->caKey;
  const char* names = which == Certificate::kWrongName         ? "DNS:other.invalid"
                      : which == Certificate::kNoAltName       ? ""
                      : which == Certificate::kPartialWildcard ? "DNS:n*.example.test"
                                                               : "DNS:localhost,IP:127.0.0.1";
  const long notBefore = which == Certificate::kExpired ? -30 * kDay : -kDay;
  const long notAfter = which == Certificate::kExpired ? -kDay : 30 * kDay;
  X509* cert = MakeCertificate(m_keys->serverKey, "localhost", notBefore, notAfter, issuer,
                               issuerKey, names, 10 + static_cast<long>(which));
  ServerIdentity identity{Pem(cert) + Pem(issuer), KeyPem(m_keys->serverKey)};
  X509_free(cert);
  return identity;
}

TrustedTestCa::TrustedTestCa() {
  m_folder.Write("ca.pem", m_certificates.CaPem());
  // The last argument replaces a value inherited from the environment.
  setenv("SSL_CERT_FILE", m_folder.Path("ca.pem").c_str(), 1);
  setenv("SSL_CERT_DIR", m_folder.Path("none").c_str(), 1);
}
