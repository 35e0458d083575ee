/*
 * Splits a logon argument into host, port and TLS flag by matching it against a table of schemes.
 * The first match sets the defaults, then a valid port after the last colon replaces the default
 * one. An argument without a known scheme passes through whole, so a colon in it stays in the
 * host.
 */
#include "logon_address.h"

#include <cctype>
#include <cstddef>

namespace {

constexpr unsigned short kNntpPort = 119;
constexpr unsigned short kNntpsPort = 563;

struct Scheme {
  const char* prefix;
  bool tls;
};
const Scheme kSchemes[] = {
    {"nntps://", true}, {"snews://", true}, {"news://", false}, {"nntp://", false}};

// Whether |text| begins with |prefix|, letters of either case.
bool StartsWith(const std::string& text, const char* prefix) {
  std::size_t i = 0;
  for (; prefix[i] != '\0'; ++i) {
    // Only |text| is lowered, so the prefixes in kSchemes must be lower case.
    if (i >= text.size() || std::tolower(static_cast<unsigned char>(text[i])) != prefix[i])
      return false;
  }
  return true;
}

// A port of 1 to 65535 written in decimal digits only.
bool ParsePort(const std::string& digits, unsigned short& port) {
  // Five digits keep the value within 99999; 00119 passes as 119, while 000119 is refused.
  if (digits.empty() || digits.size() > 5) return false;
  unsigned long value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<unsigned long>(c - '0');
  }
  if (value == 0 || value > 65535) return false;
  port = static_cast<unsigned short>(value);
  return true;
}

}  // namespace

LogonAddress ParseLogonAddress(const std::string& argument) {
  LogonAddress address;
  address.host = argument;
  for (const Scheme& scheme : kSchemes) {
    if (!StartsWith(argument, scheme.prefix)) continue;
    address.tls = scheme.tls;
    address.port = scheme.tls ? kNntpsPort : kNntpPort;
    std::string rest = argument.substr(std::char_traits<char>::length(scheme.prefix));
    // news://host/ names the server alone, as news://host does.
    if (!rest.empty() && rest.back() == '/') rest.pop_back();
    address.host = rest;
    const std::size_t colon = rest.rfind(':');
    if (colon != std::string::npos && ParsePort(rest.substr(colon + 1), address.port)) {
      address.host = rest.substr(0, colon);
    }
    break;
  }
  return address;
}
