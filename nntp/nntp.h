// The news client: one connection to one NNTP server, the status text that
// every console command prints, the block of the last reply that had one,
// the selected group and the group list.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../platform/server_address.h"
#include "capabilities.h"
#include "group_store.h"
#include "reply_block.h"
#include "subject_lines.h"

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
  // A compressed stream that was corrupt is kCompressionBroken (one only
  // cut off inside a block is kGone, as any cut): the shell says so
  // with its own message and connects again without compression, since a
  // new connection would break the same way with it.
  enum class ConnectionState {
    kNotConnected,
    kConnected,
    kGone,
    kTimedOut,
    kStopped,
    kCompressionBroken
  };
  ConnectionState GetConnectionState() const;
  // The server's own line when it ended the connection with one.
  const std::string& GetFarewell() const;
  // After a lost connection: connects to the same address again, with
  // the same transport (TLS included), and logs in again as the last login
  // that was accepted on the lost one, then selects the group that was
  // selected. The status text and the reply block are kept as the lost
  // connection left them (a reply cut off stays as received): the command
  // that ran may not run again. The outcome of the logon is GetReconnectStatus. When any step
  // fails the client is not connected.
  bool Reconnect();
  const std::string& GetReconnectStatus() const { return m_reconnectStatus; }
  // Ends a lost connection without a word to the server: not connected, no
  // group selected, the login forgotten; the status text stays.
  void Drop();

  // Posting (post.cpp): POST, and after its 340 the |article| (CR LF line
  // ends), dot-stuffed and with its "." line last (FramedBlock). The
  // status text is the last reply line: POST's own when it was not 340,
  // else the reply to the article; true when that is 240.
  bool Post(const std::string& article);
  // Whether the greeting of the connection was 200, posting allowed (201:
  // not); false without a connection.
  bool PostingAllowed() const { return m_connected && m_postingAllowed; }
  // Whether a connection is open.
  bool IsConnected() const { return m_connected; }

  // The group list (group_list.cpp): the status line with its CR LF is the
  // status text, and the block goes into the group store, which keeps each line without
  // its line end, one after the other, and where each one starts. A list
  // cut off by the server is dropped whole: the store holds only lists
  // whose closing line came.
  bool List();
  bool ClearGroups();

  // Selecting a group (group_select.cpp).
  bool Group(std::string name);

  // One article's subject, and one whole article (title.cpp, article.cpp).
  // Title reads the HEAD into the reply block and leaves the subject as
  // the status text. Article leaves the status line as the status text and
  // the article in the reply block; without a connection or with a refusal
  // the block is empty and not received. True when the whole block came.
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

  // One article by its Message-ID, "<...>" (article_by_id.cpp), into the
  // status text and the reply block as Article does; |number| is the
  // article's number in the current group as the 220 reply gives it, 0 when
  // it gives none.
  bool ArticleById(const std::string& messageId, std::int32_t& number);

  // What GROUP says of one group: the reply line, and when it begins with
  // "2" the first and last numbers.
  struct GroupNumbers {
    std::string statusLine;
    bool selected = false;
    std::int32_t first = 0;
    std::int32_t last = 0;
  };
  // GROUP for each of |names|, the requests sent ahead of the replies
  // (group_counts.cpp). The current group is selected again at the end, so
  // that the server's current group stays the one the prompt shows; the
  // current group, its numbers and the status text are unchanged. Empty
  // without a connection.
  std::vector<GroupNumbers> GroupCounts(const std::vector<std::string>& names);
  // How many GROUP requests may wait for their replies. Each reply is one
  // short line, so this only bounds how much of the request list is held
  // ready at once; SendAhead never lets the requests hold the reader up.
  static constexpr std::size_t kGroupsInFlight = 256;

  // The fields of one article that its thread is built from.
  struct ThreadFields {
    std::int32_t number = 0;
    std::string subject;  // as received, without the space after "Subject:"
    std::string messageId;
    std::string references;
  };
  // The thread fields of the articles from..last of the current group
  // (overview.cpp): from OVER, or XOVER where the server does not know OVER,
  // or else from the HEAD of each article. False, with the server's reply as
  // the status text, when it refused the range or the connection failed.
  bool ThreadHeaders(std::int64_t from, std::int64_t last, std::vector<ThreadFields>& articles);
  // HEAD requests waiting for their replies at most: a header is a few
  // kilobytes, so this many keep a long line busy without holding much.
  static constexpr std::int64_t kHeadsInFlight = 64;

  // The group list in stored order; each entry is a view of its LIST line
  // (group_store.h), read as a CGroup is.
  CGroupStore::Iterator GroupsBegin() const { return m_groups.begin(); }
  CGroupStore::Iterator GroupsEnd() const { return m_groups.end(); }
  const CGroupStore& GetGroups() const { return m_groups; }
  std::int32_t GetListTime() const { return m_listTime; }
  // The last status line (after List, with its CR LF), a fixed text
  // ("Connect Error!", "Logon Error!") or, after Title, the subject.
  const std::string& GetStatus() const { return m_status; }
  // The block of the last Article, ArticleById or Title (its HEAD).
  const ReplyBlock& GetReply() const { return m_reply; }
  // The continuation lines of the subject that the last Title or listed
  // article gave, each after a CR LF: empty unless its Subject was folded.
  const std::string& GetSubjectFolds() const { return m_subjectFolds; }
  CGroup GetCurrentGroup() const { return m_currentGroup; }
  // Where the last logon that reached a server connected (kNone before
  // any, and after Reset): one address of those the host name resolved to.
  const platform::ServerAddress& GetServerAddress() const { return m_serverAddress; }

  // The server's extensions, which the reading view uses
  // (server_extensions.cpp). With |extensions|, each logon and each login
  // reads CAPABILITIES; with |compression| too, COMPRESS DEFLATE is turned
  // on where the server offers it. Off (as constructed), nothing of them
  // goes on the wire.
  void UseExtensions(bool extensions, bool compression);
  const ServerCapabilities& GetCapabilities() const { return m_capabilities; }
  // Turns COMPRESS DEFLATE on (RFC 8054) when it is wanted and offered and
  // not on yet; over TLS only after a login has been accepted. The status
  // text stays as it was. True when the connection is compressed now.
  bool CompressWhereOffered();
  bool Compressed() const;
  // When the compressed stream from the server was corrupt or cut off:
  // closes the connection (it cannot be read on) and returns true, once.
  bool TakeBrokenCompression();

  // How a listing of Subjects ended.
  enum class SubjectsEnd { kListed, kBrokenReply, kCut };
  // The subjects of the articles from..last, each handed to |visit| as
  // Titles does, fetched with one request per piece of the range: HDR
  // Subject where the server lists HDR, else OVER where it lists OVER, else
  // XHDR, else XOVER, else as Titles fetches them (subjects.cpp). A form
  // refused with 500, 501 or 503 is not asked for again on this connection.
  // The subject handed on is the field as the server gave it, with no
  // folds; articles the server does not have are not handed on. A line
  // that cannot be read ends the listing with kBrokenReply, once its reply
  // has been read to its end.
  SubjectsEnd Subjects(std::int64_t from, std::int64_t last, const TitleVisitor& visit);
  // Whether the host of the last failed logon did not resolve.
  bool HostUnresolved() const { return m_hostUnresolved; }
  // Whether the user ended the connect of the last failed logon.
  bool ConnectStopped() const;

 private:
  // Logon with the transport that |wrap| makes over the connected socket
  // (server_connection.h): the way in for TLS, whose factory does the
  // handshake and checks the server there. The steps, the status texts and
  // the greeting are those of the plain Logon. When |wrap| gives no
  // transport, the status text is its reason (or "Connect Error!" without
  // one), nothing has been sent and the current group is left as it was.
  bool Logon(std::string host, unsigned short port, const TransportFactory& wrap);
  // The same to |addresses| in turn, without resolving |host| (still the
  // name the TLS check and the netrc know): a reconnection goes back to the
  // address that the lost connection reached.
  bool LogonTo(std::string host, unsigned short port, const TransportFactory& wrap,
               const std::vector<platform::ServerAddress>& addresses);
  // LogonTls to |addresses|, or to those of |host| when null.
  bool LogonTlsTo(std::string host, unsigned short port,
                  const std::vector<platform::ServerAddress>* addresses);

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

  // The overview lines of from..last after |request|'s 224 reply; false
  // with the reply as the status text when refused. |unknown| is set when
  // the server does not know the command.
  bool ReadOverview(const std::string& request, std::vector<ThreadFields>& articles, bool& unknown);
  // The same fields from HEAD, one article after the other, the requests
  // sent ahead.
  bool ReadThreadHeads(std::int64_t from, std::int64_t last, std::vector<ThreadFields>& articles);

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

  // The address the last logon connected to, with its port; none before.
  platform::ServerAddress m_serverAddress;
  // Reads CAPABILITIES into m_capabilities, when extensions are used
  // (server_extensions.cpp); a server that does not answer 101 lists
  // nothing. The status text stays as it was.
  void ReadCapabilities();
  // Subjects (subjects.cpp): the first form at or after |form| that this
  // connection may be asked for.
  SubjectForm UsableSubjectForm(SubjectForm form) const;
  // One piece's reply, read to its end; see Subjects.
  enum class PieceEnd { kRead, kRefused, kFailed, kBroken, kCut, kStopped };
  PieceEnd ReadSubjectPiece(SubjectForm form, std::int64_t first, std::int64_t last,
                            const TitleVisitor& visit, std::size_t& lines);

  std::int32_t m_listTime;
  std::uint16_t m_port;
  std::string m_crlf;
  std::string m_status;
  ReplyBlock m_reply;
  std::string m_subjectFolds;
  CGroup m_currentGroup;
  bool m_connected;
  bool m_hostUnresolved = false;
  bool m_tls = false;
  bool m_postingAllowed = false;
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
  bool m_useExtensions = false;
  bool m_useCompression = false;
  bool m_loggedIn = false;
  ServerCapabilities m_capabilities;
  // The subject forms this connection has refused, one bit each.
  unsigned m_refusedSubjectForms = 0;
};
