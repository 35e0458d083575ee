// The addresses of a news server: the name or literal the user gave,
// resolved with getaddrinfo (IPv4 and IPv6 alike, on Windows through
// ws2_32) and put in the order in which they are tried (the connect is
// tcp_transport.h's ConnectTo). An address is a plain value, free of the
// system's socket headers, so that the client can keep the one it reached.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

struct ServerAddress {
  enum class Family { kNone, kIpv4, kIpv6 };
  Family family = Family::kNone;
  // In network order: IPv4 in the first 4 bytes, IPv6 in all 16.
  std::array<std::uint8_t, 16> bytes{};
  std::uint32_t scope = 0;  // an IPv6 link-local address's zone
  std::uint16_t port = 0;

  bool operator==(const ServerAddress& other) const {
    return family == other.family && bytes == other.bytes && scope == other.scope &&
           port == other.port;
  }
  bool operator!=(const ServerAddress& other) const { return !(*this == other); }

  // "192.0.2.1:119", "[2001:db8::1]:563"; empty for kNone.
  std::string Text() const;
};

// |host| as an address literal: dotted IPv4 as inet_addr reads it, or an
// IPv6 address in its text form (without brackets). False for a name.
bool ParseAddressLiteral(const std::string& host, ServerAddress& address);

// The addresses of |host| on |port|, in the order ConnectionOrder gives. A
// literal is its own one address, looked up nowhere; a name goes to
// getaddrinfo. Empty when the name is not found, and for a text with a colon
// or a bracket that is no address literal.
std::vector<ServerAddress> ResolveServer(const std::string& host, std::uint16_t port);

// The order in which the addresses are tried (RFC 8305, section 4): the
// families interleaved, IPv6 first, each family in the resolver's order.
std::vector<ServerAddress> ConnectionOrder(const std::vector<ServerAddress>& addresses);

}  // namespace platform
