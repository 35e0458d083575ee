// Construction and end of the client, logon and quit, and the two primitives
// through which every operation talks to the server.
#include <cstring>

#include "nntp.h"

namespace {

const char kConnectError[] = "Connect Error!";
const char kLogonError[] = "Logon Error!";

constexpr int kShutdownBoth = 2;

}  // namespace

// The initial state is the one Reset gives.
CNNTP::CNNTP() : m_crlf("\r\n"), m_connected(false) { Reset(); }

CNNTP::~CNNTP() {
  if (m_connected) Quit();
  ClearGroups();
}

void CNNTP::Reset() {
  if (m_connected) Quit();
  ClearGroups();
  m_serverIp = 0;
  m_listTime = 0;
  m_port = 119;
  m_status.clear();
  m_subjectFolds.clear();
  ResetCurrentGroup();
  m_serverAddr = sockaddr_in();
  m_localAddr = sockaddr_in();
  m_socket = INVALID_SOCKET;
}

void CNNTP::SendCommand(const std::string& request) {
  send(m_socket, request.data(), static_cast<int>(request.size()), 0);
}

bool CNNTP::ReceiveLine(char stop, std::string& line) {
  line.clear();
  // Still one receive per byte; the bytes gather in a local run first and
  // join the line a run at a time, which keeps the per-byte work to the
  // receive itself.
  const SOCKET s = m_socket;
  char run[256];
  std::size_t used = 0;
  bool complete = false;
  char byte;
  while (recv(s, &byte, 1, 0) == 1) {
    if (byte == stop) {
      complete = true;
      break;
    }
    run[used++] = byte;
    if (used == sizeof run) {
      line.append(run, used);
      used = 0;
    }
  }
  line.append(run, used);
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return complete;
}

std::string CNNTP::ReadLine(char stop) {
  std::string line;
  ReceiveLine(stop, line);
  return line;
}

bool CNNTP::ReadStatusLine(std::string& statusLine) {
  ReceiveLine('\n', statusLine);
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

void CNNTP::CloseSocket() {
  shutdown(m_socket, kShutdownBoth);
  closesocket(m_socket);
}

bool CNNTP::Logon(std::string host, unsigned short port) {
  if (m_connected) return false;

  m_serverIp = inet_addr(host.c_str());
  m_port = port;
  if (m_serverIp == INADDR_NONE) {
    hostent* entry = gethostbyname(host.c_str());
    if (entry == nullptr || entry->h_addr_list == nullptr || entry->h_addr_list[0] == nullptr) {
      m_status = kConnectError;
      return false;
    }
    std::memcpy(&m_serverIp, entry->h_addr_list[0], sizeof m_serverIp);
  }

  m_socket = socket(AF_INET, SOCK_STREAM, 0);
  std::memset(&m_serverAddr, 0, sizeof m_serverAddr);
  std::memset(&m_localAddr, 0, sizeof m_localAddr);

  m_localAddr.sin_family = AF_INET;
  m_localAddr.sin_port = 0;
  m_localAddr.sin_addr.s_addr = 0;
  bind(m_socket, reinterpret_cast<const sockaddr*>(&m_localAddr), sizeof m_localAddr);

  m_serverAddr.sin_family = AF_INET;
  m_serverAddr.sin_addr.s_addr = m_serverIp;
  m_serverAddr.sin_port = htons(m_port);
  if (connect(m_socket, reinterpret_cast<const sockaddr*>(&m_serverAddr), sizeof m_serverAddr) ==
      SOCKET_ERROR) {
    m_status = kConnectError;
    CloseSocket();
    return false;
  }

  if (ReadStatusLine(m_status)) {
    m_connected = true;
  } else {
    m_status = kLogonError;
    m_connected = false;
    CloseSocket();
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
  ResetCurrentGroup();
  CloseSocket();
  return true;
}
