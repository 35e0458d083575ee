#include "server_address.h"

#include <algorithm>
#include <cstring>

#include "socket_address.h"

namespace platform {

namespace {

// |from| as a ServerAddress; false for a family other than IPv4 and IPv6.
bool FromSockaddr(const sockaddr* from, ServerAddress& address) {
  address = ServerAddress();
  if (from->sa_family == AF_INET) {
    const sockaddr_in* in = reinterpret_cast<const sockaddr_in*>(from);
    address.family = ServerAddress::Family::kIpv4;
    std::memcpy(address.bytes.data(), &in->sin_addr, 4);
    address.port = ntohs(in->sin_port);
    return true;
  }
  if (from->sa_family == AF_INET6) {
    const sockaddr_in6* in6 = reinterpret_cast<const sockaddr_in6*>(from);
    address.family = ServerAddress::Family::kIpv6;
    std::memcpy(address.bytes.data(), &in6->sin6_addr, 16);
    address.scope = in6->sin6_scope_id;
    address.port = ntohs(in6->sin6_port);
    return true;
  }
  return false;
}

// What getaddrinfo gives for |host| with |hints|, IPv4 and IPv6 only, each
// address once, in its order.
std::vector<ServerAddress> Lookup(const std::string& host, const addrinfo& hints) {
  std::vector<ServerAddress> found;
  addrinfo* list = nullptr;
  if (getaddrinfo(host.c_str(), nullptr, &hints, &list) != 0) return found;
  for (const addrinfo* entry = list; entry != nullptr; entry = entry->ai_next) {
    ServerAddress address;
    if (entry->ai_addr != nullptr && FromSockaddr(entry->ai_addr, address) &&
        std::find(found.begin(), found.end(), address) == found.end()) {
      found.push_back(address);
    }
  }
  freeaddrinfo(list);
  return found;
}

bool ParseIpv4(const std::string& host, ServerAddress& address) {
  const unsigned long ip = inet_addr(host.c_str());
  if (ip == INADDR_NONE && host != "255.255.255.255") return false;
  address = ServerAddress();
  address.family = ServerAddress::Family::kIpv4;
  const std::uint32_t networkOrder = static_cast<std::uint32_t>(ip);
  std::memcpy(address.bytes.data(), &networkOrder, 4);
  return true;
}

// Whether |host| is made as an IPv6 address is: hex digits, colons and
// periods (an IPv4 tail), then perhaps a zone after "%". Some resolvers
// would also read brackets and a port ("[::1]:119") as an address.
bool LooksLikeIpv6(const std::string& host) {
  const std::size_t zone = host.find('%');
  const std::string address = host.substr(0, zone);
  return address.find(':') != std::string::npos &&
         address.find_first_not_of("0123456789abcdefABCDEF:.") == std::string::npos &&
         (zone == std::string::npos || host.find_first_of(" []", zone) == std::string::npos);
}

bool ParseIpv6(const std::string& host, ServerAddress& address) {
  if (!LooksLikeIpv6(host)) return false;
  addrinfo hints{};
  hints.ai_family = AF_INET6;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICHOST;
  const std::vector<ServerAddress> found = Lookup(host, hints);
  if (found.empty()) return false;
  address = found.front();
  return true;
}

}  // namespace

socklen_t ToSockaddr(const ServerAddress& address, sockaddr_storage& storage) {
  std::memset(&storage, 0, sizeof storage);
  if (address.family == ServerAddress::Family::kIpv4) {
    sockaddr_in& in = reinterpret_cast<sockaddr_in&>(storage);
    in.sin_family = AF_INET;
    in.sin_port = htons(address.port);
    std::memcpy(&in.sin_addr, address.bytes.data(), 4);
    return sizeof in;
  }
  if (address.family == ServerAddress::Family::kIpv6) {
    sockaddr_in6& in6 = reinterpret_cast<sockaddr_in6&>(storage);
    in6.sin6_family = AF_INET6;
    in6.sin6_port = htons(address.port);
    std::memcpy(&in6.sin6_addr, address.bytes.data(), 16);
    in6.sin6_scope_id = address.scope;
    return sizeof in6;
  }
  return 0;
}

std::string ServerAddress::Text() const {
  sockaddr_storage storage;
  const socklen_t length = ToSockaddr(*this, storage);
  char host[NI_MAXHOST];
  if (length == 0 || getnameinfo(reinterpret_cast<const sockaddr*>(&storage), length, host,
                                 sizeof host, nullptr, 0, NI_NUMERICHOST) != 0) {
    return std::string();
  }
  const std::string port = ":" + std::to_string(this->port);
  return family == Family::kIpv6 ? "[" + std::string(host) + "]" + port : host + port;
}

bool ParseAddressLiteral(const std::string& host, ServerAddress& address) {
  return ParseIpv4(host, address) || ParseIpv6(host, address);
}

std::vector<ServerAddress> ResolveServer(const std::string& host, std::uint16_t port) {
  std::vector<ServerAddress> addresses;
  ServerAddress literal;
  if (ParseAddressLiteral(host, literal)) {
    addresses.push_back(literal);
  } else if (host.find_first_of(":[]") == std::string::npos) {
    // A name holds no colon or bracket: such a text that is no address is
    // not looked up, which some resolvers would read as one all the same.
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addresses = ConnectionOrder(Lookup(host, hints));
  }
  for (ServerAddress& address : addresses) address.port = port;
  return addresses;
}

std::vector<ServerAddress> ConnectionOrder(const std::vector<ServerAddress>& addresses) {
  std::vector<ServerAddress> ipv6;
  std::vector<ServerAddress> ipv4;
  for (const ServerAddress& address : addresses) {
    (address.family == ServerAddress::Family::kIpv6 ? ipv6 : ipv4).push_back(address);
  }
  std::vector<ServerAddress> ordered;
  ordered.reserve(addresses.size());
  for (std::size_t i = 0; i < std::max(ipv6.size(), ipv4.size()); ++i) {
    if (i < ipv6.size()) ordered.push_back(ipv6[i]);
    if (i < ipv4.size()) ordered.push_back(ipv4[i]);
  }
  return ordered;
}

}  // namespace platform
