// The news client: one connection to one NNTP server, the status text that
// every console command prints, the selected group and the group list.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "../platform/platform.h"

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

  // Connection (connection.cpp).
  bool Logon(std::string host, unsigned short port);
  bool Quit();
  // Back to the state of a new client: an open connection is quit, the
  // group list deleted, the status text, the list time and the current
  // group those of construction.
  void Reset();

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
  // before it returns, so the next operation reads its own reply.
  void Titles(std::int64_t from, std::int64_t last, const TitleVisitor& visit);

  CGroup* const* GroupsBegin() const { return m_groups.data(); }
  CGroup* const* GroupsEnd() const { return m_groups.data() + m_groups.size(); }
  std::int32_t GetListTime() const { return m_listTime; }
  // Without a copy: the status text can be a whole article.
  const std::string& GetStatus() const { return m_status; }
  // The continuation lines of the subject that the last Title or listed
  // article gave, each after a CR LF: empty unless its Subject was folded.
  const std::string& GetSubjectFolds() const { return m_subjectFolds; }
  CGroup GetCurrentGroup() const { return m_currentGroup; }

 private:
  // Sends the whole request in one send; the result is not examined, a lost
  // request shows itself in the reply read next.
  void SendCommand(const std::string& request);

  // Receives one byte at a time up to the stop byte (not kept) or until a
  // receive does not deliver one byte; then drops one trailing CR.
  std::string ReadLine(char stop);
  // The same into |line|; true when the stop byte arrived, false when the
  // line ended because a receive failed or the server closed.
  bool ReceiveLine(char stop, std::string& line);

  // Reads the lines of a multi-line block up to and including its "." line,
  // handing each trimmed line to onLine. A line ends only at LF. False, at
  // once, when the connection fails before the "." line.
  template <typename OnLine>
  bool ReadBlock(OnLine onLine) {
    std::string line;
    for (;;) {
      if (!ReceiveLine('\n', line)) return false;
      onLine(line);
      if (line == ".") return true;
    }
  }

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
  void CloseSocket();

  std::uint32_t m_serverIp;
  std::int32_t m_listTime;
  std::uint16_t m_port;
  std::string m_crlf;
  std::string m_status;
  std::string m_subjectFolds;
  CGroup m_currentGroup;
  bool m_connected;
  sockaddr_in m_serverAddr;
  sockaddr_in m_localAddr;
  SOCKET m_socket;
  std::vector<CGroup*> m_groups;
};
