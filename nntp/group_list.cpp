// The group list: LIST and its records.
#include "nntp.h"
#include "server_connection.h"

bool CNNTP::ClearGroups() {
  for (CGroup* group : m_groups) delete group;
  m_groups.clear();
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
    if (line == "." || line.compare(0, 3, "215") == 0) return;
    m_groups.push_back(new CGroup(std::string(line)));
  });
  if (!complete) {
    // A list cut off by the server is not the server's list: drop the part.
    ClearGroups();
    return false;
  }
  m_listTime = static_cast<std::int32_t>(std::time(nullptr));
  return true;
}
