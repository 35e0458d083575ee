// The fields that threads are built from: the overview (OVER, or XOVER on an
// older server), or where neither is known, the HEAD of each article.
#include <algorithm>
#include <string_view>

#include "nntp.h"
#include "number.h"
#include "server_connection.h"

namespace {

bool IsUnknownCommand(const std::string& statusLine) {
  // 500: unknown command; 501: syntax (a server that takes OVER only
  // without a range).
  return statusLine.compare(0, 3, "500") == 0 || statusLine.compare(0, 3, "501") == 0;
}

// The tab-separated field at the front of |rest|, removed with its tab.
std::string_view TakeTabField(std::string_view& rest) {
  const std::size_t tab = rest.find('\t');
  const std::string_view field = rest.substr(0, tab);
  rest.remove_prefix(tab == std::string_view::npos ? rest.size() : tab + 1);
  return field;
}

// "number TAB subject TAB from TAB date TAB message-id TAB references ...".
// False for a line without a number.
bool ParseOverviewLine(std::string_view line, CNNTP::ThreadFields& fields) {
  const std::string_view number = TakeTabField(line);
  if (number.empty() || number[0] < '0' || number[0] > '9') return false;
  fields.number = ToNumber(number);
  fields.subject = std::string(TakeTabField(line));
  TakeTabField(line);  // From
  TakeTabField(line);  // Date
  fields.messageId = std::string(TakeTabField(line));
  fields.references = std::string(TakeTabField(line));
  return true;
}

// Whether |line| is the header |name| (with its colon), case aside; the
// value then is the rest without leading blanks.
bool TakeHeader(std::string_view line, std::string_view name, std::string_view& value) {
  if (line.size() < name.size()) return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    char c = line[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != name[i]) return false;
  }
  value = line.substr(name.size());
  while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
  return true;
}

}  // namespace

bool CNNTP::ThreadHeaders(std::int64_t from, std::int64_t last,
                          std::vector<ThreadFields>& articles) {
  articles.clear();
  if (!m_connected) return false;
  if (from > last) return true;
  const std::string range = std::to_string(from) + "-" + std::to_string(last) + "\r\n";
  bool unknown = false;
  for (const char* command : {"OVER ", "XOVER "}) {
    const bool read = ReadOverview(command + range, articles, unknown);
    if (!unknown) return read;
  }
  return ReadThreadHeads(from, last, articles);
}

bool CNNTP::ReadOverview(const std::string& request, std::vector<ThreadFields>& articles,
                         bool& unknown) {
  SendCommand(request);
  std::string statusLine;
  unknown = false;
  if (!ReadStatusLine(statusLine)) {
    unknown = IsUnknownCommand(statusLine);
    m_status = std::move(statusLine);
    return false;
  }
  m_status.clear();
  ThreadFields fields;
  const bool complete = m_connection->ReadBlock([&](std::string_view line) {
    if (ParseOverviewLine(line, fields)) articles.push_back(std::move(fields));
  });
  if (!complete) m_status = std::move(statusLine);
  return complete;
}

bool CNNTP::ReadThreadHeads(std::int64_t from, std::int64_t last,
                            std::vector<ThreadFields>& articles) {
  std::int64_t sent = from;
  std::string batch;
  for (std::int64_t n = from; n <= last; ++n) {
    if (sent <= last && sent < n + kHeadsInFlight) {
      batch.clear();
      for (; sent <= last && sent < n + kHeadsInFlight; ++sent) {
        batch += "HEAD " + std::to_string(sent) + "\r\n";
      }
      m_connection->SendAhead(batch);
    }
    std::string statusLine;
    if (!ReadStatusLine(statusLine)) {
      // A missing article is passed over; a connection that failed ends it.
      if (statusLine.empty()) {
        m_status = std::move(statusLine);
        return false;
      }
      continue;
    }
    ThreadFields fields;
    fields.number = static_cast<std::int32_t>(n);
    // The header's fields, their continuation lines unfolded into them.
    std::string* folding = nullptr;
    const bool complete = m_connection->ReadBlock([&](std::string_view line) {
      std::string_view value;
      if (folding != nullptr && !line.empty() && (line[0] == ' ' || line[0] == '\t')) {
        folding->append(line.data(), line.size());
        return;
      }
      folding = nullptr;
      if (TakeHeader(line, "subject:", value)) {
        folding = &fields.subject;
      } else if (TakeHeader(line, "message-id:", value)) {
        folding = &fields.messageId;
      } else if (TakeHeader(line, "references:", value)) {
        folding = &fields.references;
      } else {
        return;
      }
      folding->assign(value.data(), value.size());
    });
    if (!complete) {
      m_status.clear();
      return false;
    }
    articles.push_back(std::move(fields));
  }
  m_status.clear();
  return true;
}
