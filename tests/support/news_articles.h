// The replies of a news server about one article, as the tests script them.
#pragma once

#include <string>

// The reply to HEAD for article |n| with the subject |subject|.
inline std::string HeadReply(int n, const std::string& subject) {
  const std::string number = std::to_string(n);
  return "221 " + number + " <" + number + "@x> head\r\nFrom: a\r\nSubject: " + subject +
         "\r\n.\r\n";
}

// The reply to STAT that selects article |n|.
inline std::string StatReply(int n) {
  const std::string number = std::to_string(n);
  return "223 " + number + " <" + number + "@x> status\r\n";
}
