// The state of the connection, and the reconnection after it was lost.
#include "../platform/secret.h"
#include "nntp.h"
#include "server_connection.h"

CNNTP::ConnectionState CNNTP::GetConnectionState() const {
  if (!m_connected) return ConnectionState::kNotConnected;
  // A compressed stream only cut off is a connection lost like any other.
  if (m_connection->DeflateCorrupt()) return ConnectionState::kCompressionBroken;
  switch (m_connection->GetState()) {
    case ServerConnection::State::kOpen:
      return ConnectionState::kConnected;
    case ServerConnection::State::kTimedOut:
      return ConnectionState::kTimedOut;
    case ServerConnection::State::kStopped:
      return ConnectionState::kStopped;
    case ServerConnection::State::kNone:
    case ServerConnection::State::kGone:
      break;
  }
  return ConnectionState::kGone;
}

const std::string& CNNTP::GetFarewell() const { return m_connection->GetFarewell(); }

void CNNTP::KeepLogin(const std::string& user, const std::string& password) {
  if (&password != &m_loginPassword) {
    WipeSecret(m_loginPassword);
    m_loginPassword = password;
  }
  if (&user != &m_loginUser) m_loginUser = user;
}

void CNNTP::ForgetLogin() {
  WipeSecret(m_loginPassword);
  m_loginUser.clear();
}

void CNNTP::Drop() {
  m_connected = false;
  m_tls = false;
  ResetCurrentGroup();
  m_connection->Close();
  ForgetLogin();
}

bool CNNTP::Reconnect() {
  if (!m_connected) return false;
  // The lost connection's last text is what its command shows.
  std::string lostStatus;
  lostStatus.swap(m_status);
  const bool tls = m_tls;
  const std::string group = m_currentGroup.GetName();
  m_connected = false;
  m_connection->Close();
  // The address that the lost connection reached, not another of the name.
  const std::vector<platform::ServerAddress> reached = {m_serverAddress};
  m_tlsRefusal = TlsRefusal::kNone;
  m_tlsDetail.clear();
  bool connected = tls ? LogonTlsTo(m_host, m_port, &reached)
                       : LogonTo(m_host, m_port, PlainTcp(), reached);
  if (connected && !m_loginUser.empty()) connected = Login(m_loginUser, m_loginPassword);
  // Compressed again as the lost connection was (a login has asked already).
  if (connected) CompressWhereOffered();
  m_reconnectStatus.swap(m_status);
  // The group's reply is not the command's: the status text stays.
  if (connected && !group.empty()) {
    std::string groupStatus;
    groupStatus.swap(m_status);
    Group(group);
    m_status.swap(groupStatus);
  }
  // A greeting that began with 2 and was then cut off connects a logon, but
  // it is no connection to go on with.
  connected = connected && GetConnectionState() == ConnectionState::kConnected;
  m_status.swap(lostStatus);
  if (!connected) Drop();
  return connected;
}
