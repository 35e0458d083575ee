// What the server said it can do, in its reply to CAPABILITIES (RFC 3977,
// 5.2): one line per capability, a label and its arguments. A server that
// did not answer 101 has told nothing, and then lists nothing.
#pragma once

#include <string>
#include <string_view>
#include <vector>

class ServerCapabilities {
 public:
  // Forgets every capability: the state of a server that has told nothing.
  void Clear();
  // Takes one line of the list (without its line end). Labels and
  // arguments are compared without regard to ASCII case, as the RFC says.
  void Add(std::string_view line);

  // Whether the list has the capability |label|.
  bool Has(std::string_view label) const;
  // Whether the capability |label| has |argument| among its arguments
  // (COMPRESS DEFLATE).
  bool HasArgument(std::string_view label, std::string_view argument) const;

 private:
  // Each line as its words, the label first, in upper case.
  std::vector<std::vector<std::string>> m_lines;
};
