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

  // The status text is the status line with its CR LF, as the list
  // command prints it.
  const bool accepted = ReadStatusLine(m_status);
  m_status += m_crlf;
  if (!accepted) return false;

  // The lines are kept as they came, a stuffed period and all.
  bool complete = m_connection->ReadBlockAsReceived([this](std::string_view line) {
    if (line.substr(0, 3) == "215") return;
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
