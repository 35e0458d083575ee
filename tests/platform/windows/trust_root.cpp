// A helper of the Windows tests: puts the test CA (a PEM file) into the
// machine's root store of the Wine prefix the tests run in, so that
// Schannel trusts the test server's certificate, and then checks that the
// system's chain engine trusts it. Some Wine versions keep their root store
// to the host's certificates; there it also tries the user's root store.
//
//   trust_root.exe CA.pem
//
// Exit status 0: trusted; 3: added, but the chain engine does not trust it
// (the message says with which status); 1 or 2: an error.
#include <windows.h>
// After windows.h, which it needs.
#include <wincrypt.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

bool AddToRoots(DWORD location, std::vector<BYTE>& der) {
  HCERTSTORE store = CertOpenStore(CERT_STORE_PROV_SYSTEM_W, 0, 0, location, L"ROOT");
  if (store == nullptr) {
    std::fprintf(stderr, "CertOpenStore: %lu\n", GetLastError());
    return false;
  }
  const BOOL added = CertAddEncodedCertificateToStore(store, X509_ASN_ENCODING, der.data(),
                                                      static_cast<DWORD>(der.size()),
                                                      CERT_STORE_ADD_REPLACE_EXISTING, nullptr);
  const DWORD error = GetLastError();
  CertCloseStore(store, 0);
  if (!added) std::fprintf(stderr, "CertAddEncodedCertificateToStore: %lu\n", error);
  return added != FALSE;
}

// The error status of the CA's own chain as the default chain engine builds
// it: 0 when it is a trusted root.
DWORD TrustStatus(std::vector<BYTE>& der) {
  PCCERT_CONTEXT ca =
      CertCreateCertificateContext(X509_ASN_ENCODING, der.data(), static_cast<DWORD>(der.size()));
  if (ca == nullptr) return CERT_TRUST_IS_NOT_SIGNATURE_VALID;
  CERT_CHAIN_PARA para = {};
  para.cbSize = sizeof para;
  PCCERT_CHAIN_CONTEXT chain = nullptr;
  DWORD status = CERT_TRUST_IS_UNTRUSTED_ROOT;
  if (CertGetCertificateChain(nullptr, ca, nullptr, nullptr, &para, 0, nullptr, &chain)) {
    status = chain->TrustStatus.dwErrorStatus;
    CertFreeCertificateChain(chain);
  }
  CertFreeCertificateContext(ca);
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: trust_root CA.pem\n");
    return 2;
  }
  std::FILE* file = std::fopen(argv[1], "rb");
  if (file == nullptr) {
    std::perror(argv[1]);
    return 1;
  }
  std::string pem;
  char buffer[4096];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) pem.append(buffer, n);
  std::fclose(file);
  DWORD size = 0;
  if (!CryptStringToBinaryA(pem.c_str(), 0, CRYPT_STRING_BASE64HEADER, nullptr, &size, nullptr,
                            nullptr)) {
    std::fprintf(stderr, "not a PEM certificate: %lu\n", GetLastError());
    return 1;
  }
  std::vector<BYTE> der(size);
  CryptStringToBinaryA(pem.c_str(), 0, CRYPT_STRING_BASE64HEADER, der.data(), &size, nullptr,
                       nullptr);
  if (!AddToRoots(CERT_SYSTEM_STORE_LOCAL_MACHINE, der)) return 1;
  DWORD status = TrustStatus(der);
  if (status != 0) {
    if (!AddToRoots(CERT_SYSTEM_STORE_CURRENT_USER, der)) return 1;
    status = TrustStatus(der);
  }
  if (status != 0) {
    std::fprintf(stderr,
                 "the chain engine does not trust the CA added to the root stores: "
                 "trust status 0x%lx\n",
                 status);
    return 3;
  }
  return 0;
}
