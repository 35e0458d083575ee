// GROUP for a list of groups, the requests sent ahead of their replies.
#include <algorithm>
#include <string_view>

#include "fields.h"
#include "nntp.h"
#include "number.h"
#include "server_connection.h"

std::vector<CNNTP::GroupNumbers> CNNTP::GroupCounts(const std::vector<std::string>& names) {
  std::vector<GroupNumbers> counts;
  if (!m_connected) return counts;
  std::vector<std::string> requests;
  requests.reserve(names.size() + 1);
  for (const std::string& name : names) requests.push_back("GROUP " + name + "\r\n");
  if (!m_currentGroup.GetName().empty()) {
    requests.push_back("GROUP " + m_currentGroup.GetName() + "\r\n");
  }
  std::size_t sent = 0;
  std::string batch;
  for (std::size_t read = 0; read < requests.size(); ++read) {
    if (sent < requests.size() && sent < read + kGroupsInFlight) {
      batch.clear();
      for (; sent < requests.size() && sent < read + kGroupsInFlight; ++sent)
        batch += requests[sent];
      m_connection->SendAhead(batch);
    }
    GroupNumbers numbers;
    numbers.selected = ReadStatusLine(numbers.statusLine);
    if (read == names.size()) break;  // the current group's, selected again
    if (numbers.selected) {
      // "211 count first last name"
      std::string_view rest(numbers.statusLine);
      SkipSpaces(rest);
      TakeField(rest);
      TakeField(rest);
      numbers.first = ToNumber(TakeField(rest));
      numbers.last = ToNumber(TakeField(rest));
    }
    counts.push_back(std::move(numbers));
  }
  return counts;
}
