// Construction and end of the client, logon and quit, and the two primitives
// through which every operation talks to the server.
#include <vector>

#include "../platform/platform.h"
#include "nntp.h"
#include "server_connection.h"

namespace {

const char kConnectError[] = "Connect Error!";
const char kLogonError[] = "Logon Error!";

}  // namespace

// The initial state is the one Reset gives.
CNNTP::CNNTP()
    : m_crlf("\r\n"), m_connected(false), m_connection(std::make_unique<ServerConnection>()) {
  Reset();
}

CNNTP::~CNNTP() {
  if (m_connected) Quit();
  ForgetLogin();
  ClearGroups();
}

void CNNTP::Reset() {
  if (m_connected) Quit();
  ClearGroups();
  m_serverAddress = platform::ServerAddress();
  m_listTime = 0;
  m_port = 119;
  m_status.clear();
  m_reply.Clear();
  m_subjectFolds.clear();
  ResetCurrentGroup();
  m_connection->Close();
}

void CNNTP::SendCommand(const std::string& request) { m_connection->Send(request); }

bool CNNTP::ReceiveLine(char stop, std::string& line) {
  std::string_view received;
  const bool complete = m_connection->ReadLine(stop, received);
  line.assign(received.data(), received.size());
  return complete;
}

std::string CNNTP::ReadLine(char stop) {
  std::string line;
  ReceiveLine(stop, line);
  return line;
}

bool CNNTP::ReadStatusLine(std::string& statusLine) {
  ReceiveLine('\n', statusLine);
  m_connection->NoteStatusLine(statusLine);
  return !statusLine.empty() && statusLine[0] == '2';
}

bool CNNTP::ReadArticleStatus() {
  if (!ReadStatusLine(m_status)) return false;
  m_status.clear();
  return true;
}

bool CNNTP::RequestArticle(const std::string& request) {
  SendCommand(request);
  return ReadArticleStatus();
}

void CNNTP::ResetCurrentGroup() {
  m_currentGroup.SetName("");
  m_currentGroup.SetFirst(-1);
  m_currentGroup.SetLast(-1);
}

bool CNNTP::Logon(std::string host, unsigned short port) {
  if (m_connected) return false;
  m_tlsRefusal = TlsRefusal::kNone;
  m_tlsDetail.clear();
  return Logon(std::move(host), port, PlainTcp());
}

bool CNNTP::Logon(std::string host, unsigned short port, const TransportFactory& wrap) {
  if (m_connected) return false;
  // Every address of the name is tried in turn; none found or none that
  // takes the connection is the same "Connect Error!".
  const std::vector<platform::ServerAddress> addresses = platform::ResolveServer(host, port);
  m_hostUnresolved = addresses.empty();
  return LogonTo(std::move(host), port, wrap, addresses);
}

bool CNNTP::ConnectStopped() const {
  return !m_connected && m_connection->GetState() == ServerConnection::State::kStopped;
}

bool CNNTP::LogonTo(std::string host, unsigned short port, const TransportFactory& wrap,
                    const std::vector<platform::ServerAddress>& addresses) {
  if (m_connected) return false;

  m_host = host;
  m_port = port;
  std::string failure;
  if (!m_connection->Open(addresses, host, wrap, failure, m_serverAddress)) {
    m_status = failure.empty() ? kConnectError : failure;
    return false;
  }

  m_capabilities.Clear();
  m_refusedSubjectForms = 0;
  m_loggedIn = false;
  if (ReadStatusLine(m_status)) {
    m_connected = true;
    m_postingAllowed = m_status.compare(0, 3, "200") == 0;
    ReadCapabilities();
  } else {
    m_status = kLogonError;
    m_connected = false;
    m_connection->Close();
  }
  ResetCurrentGroup();
  return m_connected;
}

bool CNNTP::Quit() {
  if (!m_connected) return false;
  SendCommand("QUIT\r\n");
  // The reply is read only up to its first period: the rest of a "205
  // closing connection." line, and anything after it, stays unread.
  m_status = ReadLine('.');
  m_connected = false;
  m_tls = false;
  ResetCurrentGroup();
  m_connection->Close();
  ForgetLogin();
  return true;
}
