// The group list: LIST into the group store.
#include "nntp.h"
#include "server_connection.h"

bool CNNTP::ClearGroups() {
  m_groups.Clear();
  return true;
}

bool CNNTP::List() {
  if (!m_connected) return false;
  SendCommand("LIST\r\n");
  // The old list goes before anything is read, so a failed LIST leaves none.
  ClearGroups();

  const bool accepted = ReadStatusLine(m_status);
  m_status += m_crlf;
  if (!accepted) return false;

  bool complete = m_connection->ReadBlock([this](std::string_view line) {
    if (line == "." || line.substr(0, 3) == "215") return;
    m_groups.Append(line);
  });
  if (!complete) {
    // A list cut off by the server is not the server's list: drop the part.
    ClearGroups();
    return false;
  }
  m_listTime = static_cast<std::int32_t>(std::time(nullptr));
  return true;
}
