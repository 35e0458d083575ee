// What the reading view asks of the server beyond the plain exchange:
// CAPABILITIES (RFC 3977, 5.2) after the greeting and after a login, and
// COMPRESS DEFLATE (RFC 8054).
#include "nntp.h"
#include "server_connection.h"

void CNNTP::UseExtensions(bool extensions, bool compression) {
  m_useExtensions = extensions;
  m_useCompression = extensions && compression;
}

void CNNTP::ReadCapabilities() {
  m_capabilities.Clear();
  if (!m_useExtensions || !m_connected) return;
  SendCommand("CAPABILITIES\r\n");
  std::string statusLine;
  ReceiveLine('\n', statusLine);
  // Any other reply (500 from a server that does not know the command) has
  // no block after it.
  if (statusLine.compare(0, 3, "101") != 0) return;
  m_connection->ReadBlock([this](std::string_view line) { m_capabilities.Add(line); });
}

bool CNNTP::Compressed() const { return m_connection->Deflated(); }

bool CNNTP::CompressWhereOffered() {
  if (!m_connected || !m_useCompression || Compressed()) return Compressed();
  if (!m_capabilities.HasArgument("COMPRESS", "DEFLATE")) return false;
  // Over TLS not before the login has been accepted (RFC 8054, 2.2.2 and
  // 7): what was compressed with a secret must not be seen beside it.
  if (m_tls && !m_loggedIn) return false;
  SendCommand("COMPRESS DEFLATE\r\n");
  std::string statusLine;
  ReceiveLine('\n', statusLine);
  if (statusLine.compare(0, 3, "206") != 0) return false;
  if (m_connection->StartDeflate()) return true;
  // zlib could not be set up: the stream, compressed from here on, is lost.
  m_connected = false;
  ResetCurrentGroup();
  return false;
}

bool CNNTP::TakeBrokenCompression() {
  if (!m_connected || !m_connection->DeflateBroken()) return false;
  m_connected = false;
  m_tls = false;
  ResetCurrentGroup();
  m_connection->Close();
  return true;
}
