// The news client: one connection to one NNTP server, the status text that
// every console command prints, the selected group and the group list.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "group_store.h"

class ServerConnection;
class TransportFactory;

class CNNTP {
 public:
  // One newsgroup: a name and a range of article numbers. As the current
  // group, an empty name with both numbers -1 means that none is selected.
  class CGroup {
   public:
    CGroup();
    // An entry of the group list, built from one line of a LIST response.
    explicit CGroup(std::string line);

    const std::string& GetName() const { return m_name; }
    int GetFirst() const { return m_first; }
    int GetLast() const { return m_last; }
    bool SetName(std::string name);
    bool SetFirst(int first);
    bool SetLast(int last);

    // Sets all three members from a LIST line: name, first and last number,
    // separated by runs of spaces (only spaces); a missing number is 0.
    bool Parse(std::string line);

   private:
    std::string m_name;
    std::int32_t m_first;
    std::int32_t m_last;
  };

  CNNTP();
  CNNTP(const CNNTP&) = delete;
  CNNTP& operator=(const CNNTP&) = delete;
  ~CNNTP();

  // Logon and quit (logon.cpp). A plain TCP connection.
  bool Logon(std::string host, unsigned short port);

  // Why the TLS of the last LogonTls could not be set up.
  enum class TlsRefusal { kNone, kUnknownIssuer, kExpired, kWrongName, kUntrusted, kHandshake };
  // The same over TLS from the first byte (tls_logon.cpp): the server's
  // certificate chain and its name for |host| are checked before anything
  // is read or sent. When the check or the handshake fails, the status text
  // is "Connect Error!" and GetTlsRefusal says why; there is no plain
  // connection in its place.
  bool LogonTls(std::string host, unsigned short port);
  TlsRefusal GetTlsRefusal() const { return m_tlsRefusal; }
  // The TLS library's own words for the refusal (ASCII).
  const std::string& GetTlsDetail() const { return m_tlsDetail; }
  bool Quit();
  // Back to the state of a new client: an open connection is quit, the
  // group list deleted, the status text, the list time and the current
  // group those of construction.
  void Reset();

  // The login (login.cpp): AUTHINFO USER, then AUTHINFO PASS when the
  // server asks for it with 381 and |password| is not empty (without one
  // the 381 is the outcome). The last reply line is the status text; true
  // when it is 281, logged in.
  bool Login(const std::string& user, const std::string& password);
  // Whether the connection is TLS, so that a password is not sent in the
  // clear unannounced.
  bool UsesTls() const { return m_tls; }

  // What became of the connection (reconnect.cpp). kConnected while it
  // works as far as is known; the other states are those of a logon whose
  // connection was lost since: by the server (a close, a failed receive or
  // send, 400 and a close, or 503 and a close), by its silence for longer
  // than the wait limit, or by the user ending a wait.
  enum class ConnectionState { kNotConnected, kConnected, kGone, kTimedOut, kStopped };
  ConnectionState GetConnectionState() const;
  // The server's own line when it ended the connection with one.
  const std::string& GetFarewell() const;
  // After a lost connection: connects to the same host and port again, with
  // the same transport (TLS included), and logs in again as the last login
  // that was accepted on the lost one, then selects the group that was
  // selected. The status text is kept as the lost connection left it (a
  // reply cut off stays as received): the command that ran may not run
  // again. The outcome of the logon is GetReconnectStatus. When any step
  // fails the client is not connected.
  bool Reconnect();
  const std::string& GetReconnectStatus() const { return m_reconnectStatus; }
  // Ends a lost connection without a word to the server: not connected, no
  // group selected, the login forgotten; the status text stays.
  void Drop();

  // The group list (group_list.cpp).
  bool List();
  bool ClearGroups();

  // Selecting a group (group_select.cpp).
  bool Group(std::string name);

  // One article's subject, and one whole article (title.cpp, article.cpp).
  bool Title(int number);
  bool Article(int number);

  // Told of each article of a listing in turn, right after its exchange, as
  // if Title(number) had just returned |fetched|: the subject is then the
  // status text. Returns false to stop the listing there.
  using TitleVisitor = std::function<bool(int number, bool fetched)>;
  // The subjects of the articles from..last, as Title fetches them one
  // after the other, with the requests of the next articles sent while the
  // replies of the earlier ones are still to come (titles.cpp). The replies
  // still in flight when |visit| stops the listing are read and dropped
  // before it returns, so the next operation reads its own reply. A lost
  // connection ends the listing at once; the article whose replies it cut
  // is not told of.
  void Titles(std::int64_t from, std::int64_t last, const TitleVisitor& visit);

  // The group list in stored order; each entry is a view of its LIST line
  // (group_store.h), read as a CGroup is.
  CGroupStore::Iterator GroupsBegin() const { return m_groups.begin(); }
  CGroupStore::Iterator GroupsEnd() const { return m_groups.end(); }
  const CGroupStore& GetGroups() const { return m_groups; }
  std::int32_t GetListTime() const { return m_listTime; }
  // Without a copy: the status text can be a whole article.
  const std::string& GetStatus() const { return m_status; }
  // The continuation lines of the subject that the last Title or listed
  // article gave, each after a CR LF: empty unless its Subject was folded.
  const std::string& GetSubjectFolds() const { return m_subjectFolds; }
  CGroup GetCurrentGroup() const { return m_currentGroup; }

 private:
  // Logon with the transport that |wrap| makes over the connected socket
  // (server_connection.h): the way in for TLS, whose factory does the
  // handshake and checks the server there. The steps, the status texts and
  // the greeting are those of the plain Logon. When |wrap| gives no
  // transport, the status text is its reason (or "Connect Error!" without
  // one), nothing has been sent and the current group is left as it was.
  bool Logon(std::string host, unsigned short port, const TransportFactory& wrap);

  // Sends the whole request, however many sends it takes; the result is not
  // examined, a lost request shows itself in the reply read next.
  void SendCommand(const std::string& request);

  // Reads up to the stop byte (not kept) or until the connection ends or
  // fails; then drops one trailing CR.
  std::string ReadLine(char stop);
  // The same into |line|; true when the stop byte arrived, false when the
  // line ended because a receive failed or the server closed.
  bool ReceiveLine(char stop, std::string& line);

  // Reads the status line of a reply (the greeting is one too) into
  // |statusLine|, as a block line is read; true when it begins with "2", the
  // one test of success for every reply. A line cut off by the server is
  // judged by the bytes that came.
  bool ReadStatusLine(std::string& statusLine);

  // Reads the status line of a reply about one article. A refusal becomes
  // the status text and gives false; on success the status text is left
  // empty for the operation to fill.
  bool ReadArticleStatus();
  // Sends a request about one article and reads its status line, as above.
  bool RequestArticle(const std::string& request);

  // Reads a HEAD reply as Title does: the subject into the status text;
  // false when HEAD was refused or the header was cut off.
  bool ReadSubject();
  // Reads one reply whose status line may be followed by a block, and keeps
  // nothing of it.
  void DropReply();
  // Reads the STAT and HEAD replies of one listed article; the outcome and
  // the status text are those of Title.
  bool ReadTitleReplies();

  void ResetCurrentGroup();
  // Keeps the credentials of an accepted login for a reconnection, and
  // wipes them.
  void KeepLogin(const std::string& user, const std::string& password);
  void ForgetLogin();

  std::uint32_t m_serverIp;
  std::int32_t m_listTime;
  std::uint16_t m_port;
  std::string m_crlf;
  std::string m_status;
  std::string m_subjectFolds;
  CGroup m_currentGroup;
  bool m_connected;
  bool m_tls = false;
  TlsRefusal m_tlsRefusal = TlsRefusal::kNone;
  std::string m_tlsDetail;
  // The host as given to the last logon, for a reconnection.
  std::string m_host;
  // The last accepted login of this connection; the password is wiped at
  // Quit, Drop and destruction, and nowhere else is it kept.
  std::string m_loginUser;
  std::string m_loginPassword;
  std::string m_reconnectStatus;
  // The socket, its addresses, the transport over it and the line reader.
  std::unique_ptr<ServerConnection> m_connection;
  CGroupStore m_groups;
};
