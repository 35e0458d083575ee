#include "logon_address.h"

#include <cstddef>
#include <cstdlib>
#include <string_view>

#include "../platform/ascii.h"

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
bool StartsWith(const std::string& text, std::string_view prefix) {
  return text.size() >= prefix.size() &&
         platform::EqualsIgnoringAsciiCase(std::string_view(text).substr(0, prefix.size()), prefix);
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

// The scheme that |argument| begins with, or nullptr.
const Scheme* SchemeOf(const std::string& argument) {
  for (const Scheme& scheme : kSchemes) {
    if (StartsWith(argument, scheme.prefix)) return &scheme;
  }
  return nullptr;
}

// Where the text after the scheme begins.
std::size_t AfterScheme(const std::string& argument) {
  const Scheme* scheme = SchemeOf(argument);
  return scheme != nullptr ? std::char_traits<char>::length(scheme->prefix) : 0;
}

// Where the host begins after the user info, or npos when there is none
// (no scheme holds an "@").
std::size_t AfterUserInfo(const std::string& argument) {
  const std::size_t at = argument.rfind('@');
  return at == std::string::npos ? at : at + 1;
}

// [V6] or [V6]:PORT, where V6 holds a colon: V6 and the port into
// |address|; false, leaving it as it was, for any other text.
bool SplitBracketedHost(const std::string& text, LogonAddress& address) {
  if (text.empty() || text[0] != '[') return false;
  const std::size_t close = text.find(']');
  if (close == std::string::npos) return false;
  const std::string inside = text.substr(1, close - 1);
  if (inside.find(':') == std::string::npos) return false;
  unsigned short port = address.port;
  const std::string after = text.substr(close + 1);
  if (!after.empty() && (after[0] != ':' || !ParsePort(after.substr(1), port))) return false;
  address.host = inside;
  address.port = port;
  return true;
}

// A bare argument: [V6][:PORT], HOST:PORT where HOST is not empty and
// holds no colon, or else the host whole (a bare IPv6 address among them).
void SplitBareHostPort(const std::string& text, LogonAddress& address) {
  address.host = text;
  if (SplitBracketedHost(text, address)) return;
  const std::size_t colon = text.find(':');
  if (colon == 0 || colon == std::string::npos || text.find(':', colon + 1) != std::string::npos) {
    return;
  }
  if (ParsePort(text.substr(colon + 1), address.port)) address.host = text.substr(0, colon);
}

// A URL's host and port: [V6][:PORT], or HOST:PORT split at the last colon.
void SplitUrlHostPort(const std::string& text, LogonAddress& address) {
  address.host = text;
  if (SplitBracketedHost(text, address)) return;
  const std::size_t colon = text.rfind(':');
  if (colon != std::string::npos && ParsePort(text.substr(colon + 1), address.port)) {
    address.host = text.substr(0, colon);
  }
}

}  // namespace

std::string MaskUserInfo(const std::string& argument) {
  const std::size_t host = AfterUserInfo(argument);
  if (host == std::string::npos) return argument;
  return argument.substr(0, AfterScheme(argument)) + "***@" + argument.substr(host);
}

LogonAddress ParseLogonAddress(const std::string& argument) {
  LogonAddress address;
  const std::size_t afterUserInfo = AfterUserInfo(argument);
  address.userInfo = afterUserInfo != std::string::npos;
  std::string rest = argument.substr(address.userInfo ? afterUserInfo : AfterScheme(argument));
  const Scheme* scheme = SchemeOf(argument);
  if (scheme == nullptr) {
    SplitBareHostPort(rest, address);
    return address;
  }
  address.tls = scheme->tls;
  address.port = scheme->tls ? kNntpsPort : kNntpPort;
  // news://host/ names the server alone, as news://host does.
  if (!rest.empty() && rest.back() == '/') rest.pop_back();
  SplitUrlHostPort(rest, address);
  return address;
}

std::string LogonArgumentOrDefault(const std::string& argument) {
  if (!argument.empty()) return argument;
  const char* server = std::getenv("NNTPSERVER");
  return server != nullptr ? server : argument;
}
