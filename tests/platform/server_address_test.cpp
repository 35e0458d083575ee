// A server's addresses: literals read without a lookup, the order in which
// the addresses of a name are tried, and their text.
#include "platform/server_address.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using platform::ServerAddress;
using Family = ServerAddress::Family;

ServerAddress Dotted(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d,
                     std::uint16_t port = 0) {
  ServerAddress address;
  address.family = Family::kIpv4;
  address.bytes[0] = a;
  address.bytes[1] = b;
  address.bytes[2] = c;
  address.bytes[3] = d;
  address.port = port;
  return address;
}

ServerAddress Ipv4(std::uint8_t last, std::uint16_t port = 119) {
  return Dotted(127, 0, 0, last, port);
}

ServerAddress Ipv6(std::uint8_t last, std::uint16_t port = 119) {
  ServerAddress address;
  address.family = Family::kIpv6;
  address.bytes[15] = last;
  address.port = port;
  return address;
}

TEST(ServerAddress, LiteralsAreReadAndNamesAreNot) {
  const struct {
    const char* host;
    bool literal;
    ServerAddress address;
  } cases[] = {
      {"127.0.0.1", true, Ipv4(1, 0)},
      {"127.0.0.9", true, Ipv4(9, 0)},
      {"::1", true, Ipv6(1, 0)},
      {"::9", true, Ipv6(9, 0)},
      {"localhost", false, {}},
      {"[::1]", false, {}},
      {"[::1]:119", false, {}},
      {"::1 119", false, {}},
      {"::1:119:x", false, {}},
      {"::g", false, {}},
      // inet_addr's forms, as the IPv4 literal has always been read.
      {"1", true, Dotted(0, 0, 0, 1)},
      {"127.1", true, Dotted(127, 0, 0, 1)},
      {"255.255.255.255", true, Dotted(255, 255, 255, 255)},
      {"256.0.0.1", false, {}},
      {"", false, {}},
  };
  for (const auto& c : cases) {
    ServerAddress address;
    const bool literal = platform::ParseAddressLiteral(c.host, address);
    EXPECT_EQ(literal, c.literal) << c.host;
    if (literal) {
      EXPECT_EQ(address, c.address) << c.host;
    }
  }
}

// RFC 8305: the families alternate, IPv6 first, each in the resolver's order;
// what one family has left over comes at the end in its order.
TEST(ServerAddress, TheFamiliesAreInterleavedIpv6First) {
  const struct {
    std::vector<ServerAddress> resolved;
    std::vector<ServerAddress> tried;
  } cases[] = {
      {{}, {}},
      {{Ipv4(1)}, {Ipv4(1)}},
      {{Ipv6(1)}, {Ipv6(1)}},
      {{Ipv4(1), Ipv6(1)}, {Ipv6(1), Ipv4(1)}},
      {{Ipv4(1), Ipv4(2), Ipv6(1), Ipv6(2)}, {Ipv6(1), Ipv4(1), Ipv6(2), Ipv4(2)}},
      {{Ipv6(1), Ipv6(2), Ipv6(3), Ipv4(1)}, {Ipv6(1), Ipv4(1), Ipv6(2), Ipv6(3)}},
      {{Ipv4(3), Ipv4(2), Ipv4(1), Ipv6(9)}, {Ipv6(9), Ipv4(3), Ipv4(2), Ipv4(1)}},
      {{Ipv6(2), Ipv4(2), Ipv6(1), Ipv4(1)}, {Ipv6(2), Ipv4(2), Ipv6(1), Ipv4(1)}},
  };
  for (std::size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    EXPECT_EQ(platform::ConnectionOrder(cases[i].resolved), cases[i].tried) << "case " << i;
  }
}

TEST(ServerAddress, ResolvingALiteralGivesItOnThePort) {
  EXPECT_EQ(platform::ResolveServer("127.0.0.1", 563), std::vector<ServerAddress>{Ipv4(1, 563)});
  EXPECT_EQ(platform::ResolveServer("::1", 1119), std::vector<ServerAddress>{Ipv6(1, 1119)});
  EXPECT_TRUE(platform::ResolveServer("no-such-host.invalid", 119).empty());
  EXPECT_TRUE(platform::ResolveServer("news.example 563", 119).empty());
  EXPECT_TRUE(platform::ResolveServer("", 119).empty());
  EXPECT_TRUE(platform::ResolveServer("[::1]:119", 119).empty());
  EXPECT_TRUE(platform::ResolveServer("[127.0.0.1]", 119).empty());
  // localhost is in every hosts file; each address carries the port.
  const std::vector<ServerAddress> local = platform::ResolveServer("localhost", 1563);
  ASSERT_FALSE(local.empty());
  for (const ServerAddress& address : local) EXPECT_EQ(address.port, 1563);
}

TEST(ServerAddress, TextIsTheAddressAndPortWithIpv6InBrackets) {
  ServerAddress v6;
  ASSERT_TRUE(platform::ParseAddressLiteral("2001:db8::1", v6));
  v6.port = 563;
  const struct {
    ServerAddress address;
    const char* text;
  } cases[] = {
      {Ipv4(1, 119), "127.0.0.1:119"}, {Ipv4(0, 65535), "127.0.0.0:65535"},
      {Ipv6(1, 1), "[::1]:1"},         {v6, "[2001:db8::1]:563"},
      {ServerAddress(), ""},
  };
  for (const auto& c : cases) EXPECT_EQ(c.address.Text(), c.text);
}

}  // namespace
