// The limit: the least a client can do for the same exchanges and the same
// output lines. It sends the same requests, reads with large receives, and
// writes each output line with one write (every end of line is flushed).
//
//   tessavar_limit_client [OPTIONS] list HOST PORT
//   tessavar_limit_client [OPTIONS] search HOST PORT KEYWORD
//   tessavar_limit_client [OPTIONS] titles HOST PORT GROUP
//   tessavar_limit_client [OPTIONS] article HOST PORT GROUP NUMBER LOGFILE
//
// Options:
//   --receive-bytes N  ask the system for up to N bytes per receive
//                      (default 65536, the reader's receive buffer)
//   --quick-ack        acknowledge every segment at once: TCP_QUICKACK set
//                      again after each receive, since Linux clears it by
//                      itself (Linux only)
//   --pipelined        titles: every STAT and HEAD is sent at once by a
//                      thread of its own while the replies are read, the
//                      least time a link's round trip allows (Linux only)
//   --keep-list        list, search: every entry line is kept as well, as
//                      the reader keeps the list for the searches after it:
//                      the least a client that keeps the list does
//
// Standard output gets exactly the lines the reader prints for that command;
// the Windows build writes each LF as CR LF, as the reader's text-mode
// console does there.
#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <winsock2.h>
#else
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>
#ifndef _WIN32
#include <thread>
#endif

namespace {

#ifdef _WIN32
using Socket = SOCKET;
constexpr int kSendFlags = 0;
int WriteSome(int fd, const char* bytes, std::size_t size) {
  return _write(fd, bytes, static_cast<unsigned>(size));
}
int OpenLog(const char* path) {
  return _open(path, _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY, _S_IREAD | _S_IWRITE);
}
void CloseLog(int fd) { _close(fd); }
#else
using Socket = int;
constexpr int kSendFlags = MSG_NOSIGNAL;
ssize_t WriteSome(int fd, const char* bytes, std::size_t size) { return ::write(fd, bytes, size); }
int OpenLog(const char* path) { return ::open(path, O_WRONLY | O_CREAT | O_TRUNC, 0644); }
void CloseLog(int fd) { ::close(fd); }
#endif

struct Options {
  std::size_t receiveBytes = 64 * 1024;
  bool quickAck = false;
  bool pipelined = false;
  bool keepList = false;
};

// The entry lines kept one after the other in one buffer, and where each
// ends in an index; both only grow, by realloc to twice their room.
class KeptList {
 public:
  KeptList() = default;
  KeptList(const KeptList&) = delete;
  KeptList& operator=(const KeptList&) = delete;
  ~KeptList() {
    std::free(m_bytes);
    std::free(m_ends);
  }

  void Keep(std::string_view line) {
    Grow(m_bytes, m_byteRoom, m_byteCount + line.size());
    Grow(m_ends, m_endRoom, m_endCount + 1);
    std::memcpy(m_bytes + m_byteCount, line.data(), line.size());
    m_byteCount += line.size();
    m_ends[m_endCount++] = m_byteCount;
  }

 private:
  template <typename T>
  static void Grow(T*& data, std::size_t& room, std::size_t needed) {
    if (needed <= room) return;
    std::size_t grown = room == 0 ? 4096 : room;
    while (grown < needed) grown *= 2;
    void* moved = std::realloc(data, grown * sizeof(T));
    if (moved == nullptr) std::exit(4);
    data = static_cast<T*>(moved);
    room = grown;
  }

  char* m_bytes = nullptr;
  std::size_t m_byteCount = 0, m_byteRoom = 0;
  std::size_t* m_ends = nullptr;
  std::size_t m_endCount = 0, m_endRoom = 0;
};

// A multi-line block as it arrived, "." line included, with room for two
// more bytes after it.
struct Block {
  char* bytes = nullptr;
  std::size_t size = 0;
};

class Connection {
 public:
  explicit Connection(const Options& options)
      : m_chunk(options.receiveBytes), m_quickAck(options.quickAck), m_buffer(m_chunk) {
    m_next = m_end = m_buffer.data();
  }

  bool Open(const char* host, int port) {
    m_socket = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<std::uint16_t>(port));
    addr.sin_addr.s_addr = ::inet_addr(host);
    if (::connect(m_socket, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) return false;
    QuickAck();
    return true;
  }

  void Send(std::string_view request) {
    while (!request.empty()) {
      auto n = ::send(m_socket, request.data(), static_cast<int>(request.size()), kSendFlags);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return;
      request.remove_prefix(static_cast<std::size_t>(n));
    }
  }

  // The next line without its LF and one CR before it; false when the
  // connection ends first.
  bool Line(std::string_view& line) {
    for (;;) {
      const char* lf = static_cast<const char*>(
          std::memchr(m_next, '\n', static_cast<std::size_t>(m_end - m_next)));
      if (lf != nullptr) {
        std::size_t length = static_cast<std::size_t>(lf - m_next);
        if (length > 0 && lf[-1] == '\r') --length;
        line = std::string_view(m_next, length);
        m_next = lf + 1;
        return true;
      }
      if (!Fill()) return false;
    }
  }

  // Receives the rest of a multi-line block into one buffer that only
  // grows (by realloc, so a large one is remapped, not copied, where the
  // system can), up to and including its "." line; the bytes stay where they
  // were received. |regular| is cleared when a line does not end in CR LF or
  // holds another CR. Nothing when the connection ends first.
  Block ReadBlock(bool& regular) {
    std::size_t have = static_cast<std::size_t>(m_end - m_next);
    std::size_t capacity = have + m_chunk + 2;
    char* bytes = static_cast<char*>(std::malloc(capacity));
    if (bytes == nullptr) return Block();
    std::memcpy(bytes, m_next, have);
    m_next = m_end;
    std::size_t scanned = 0;
    for (;;) {
      while (const void* found = std::memchr(bytes + scanned, '\n', have - scanned)) {
        const char* line = bytes + scanned;
        const std::size_t length = static_cast<std::size_t>(static_cast<const char*>(found) - line);
        const bool cr = length > 0 && line[length - 1] == '\r';
        const std::size_t body = cr ? length - 1 : length;
        if (!cr || std::memchr(line, '\r', body) != nullptr) regular = false;
        scanned += length + 1;
        if (body == 1 && line[0] == '.') return Block{bytes, scanned};
      }
      if (capacity - have < m_chunk + 2) {
        capacity *= 2;
        char* grown = static_cast<char*>(std::realloc(bytes, capacity));
        if (grown == nullptr) break;
        bytes = grown;
      }
      int n;
      do {
        n = static_cast<int>(::recv(m_socket, bytes + have, static_cast<int>(m_chunk), 0));
      } while (n < 0 && errno == EINTR);
      QuickAck();
      if (n <= 0) break;
      have += static_cast<std::size_t>(n);
    }
    std::free(bytes);
    return Block();
  }

 private:
  // Keeps the unread bytes and receives as much as the system holds, up to
  // the chunk size.
  bool Fill() {
    std::size_t kept = static_cast<std::size_t>(m_end - m_next);
    if (m_next != m_buffer.data()) {
      std::memmove(m_buffer.data(), m_next, kept);
    }
    if (m_buffer.size() - kept < m_chunk) m_buffer.resize(kept + m_chunk);
    int n;
    do {
      n = static_cast<int>(::recv(m_socket, m_buffer.data() + kept, static_cast<int>(m_chunk), 0));
    } while (n < 0 && errno == EINTR);
    QuickAck();
    m_next = m_buffer.data();
    m_end = m_next + kept + (n > 0 ? n : 0);
    return n > 0;
  }

  // Linux turns quick acknowledgement off again by itself, so it is set
  // once more after every receive.
  void QuickAck() {
#ifdef TCP_QUICKACK
    if (!m_quickAck) return;
    int one = 1;
    ::setsockopt(m_socket, IPPROTO_TCP, TCP_QUICKACK, &one, sizeof one);
#endif
  }

  std::size_t m_chunk;
  bool m_quickAck;
  Socket m_socket{};
  std::vector<char> m_buffer;
  const char* m_next;
  const char* m_end;
};

void WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    auto n = WriteSome(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) std::exit(3);
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

// Standard output as the reader's console has it: on Windows every LF
// becomes CR LF on the way out, still in one write.
void WriteOut(std::string_view bytes) {
#ifdef _WIN32
  static std::string translated;
  translated.clear();
  for (const void* lf; (lf = std::memchr(bytes.data(), '\n', bytes.size())) != nullptr;) {
    std::size_t at = static_cast<std::size_t>(static_cast<const char*>(lf) - bytes.data());
    translated.append(bytes.data(), at);
    translated += "\r\n";
    bytes.remove_prefix(at + 1);
  }
  translated.append(bytes);
  bytes = translated;
#endif
  WriteAll(1, bytes);
}

// A long text as the reader writes it into a file: in pieces of 1 MiB,
// which file systems take faster and more evenly than one write of many
// megabytes.
void WriteOutInPieces(std::string_view bytes) {
#ifdef _WIN32
  WriteOut(bytes);
#else
  constexpr std::size_t kPiece = 1024 * 1024;
  for (; bytes.size() > kPiece; bytes.remove_prefix(kPiece)) WriteAll(1, bytes.substr(0, kPiece));
  WriteAll(1, bytes);
#endif
}

// One output line, one write.
void PrintLine(std::string& scratch, std::string_view line) {
  scratch.assign(line.data(), line.size());
  scratch += '\n';
  WriteOut(scratch);
}

// The number as atol reads it, saturated to 32 bits, written in decimal at
// |out|; returns the end of what was written.
char* PutNumber(char* out, std::string_view text) {
  std::size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  std::uint64_t magnitude = 0;
  const std::uint64_t limit = negative ? 2147483648ull : 2147483647ull;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    magnitude = magnitude * 10 + static_cast<std::uint64_t>(text[i] - '0');
    if (magnitude > limit) magnitude = limit;
  }
  if (negative && magnitude != 0) *out++ = '-';
  char digits[12];
  int n = 0;
  do {
    digits[n++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  while (n > 0) *out++ = digits[--n];
  return out;
}

// The next space-separated field of |rest|, after any spaces before it;
// |rest| keeps what follows the field. A loop over the bytes: an entry's
// fields are a few bytes long, shorter than a library search pays off for.
std::string_view Field(std::string_view& rest) {
  std::size_t start = 0;
  while (start < rest.size() && rest[start] == ' ') ++start;
  std::size_t end = start;
  while (end < rest.size() && rest[end] != ' ') ++end;
  const std::string_view field = rest.substr(start, end - start);
  rest.remove_prefix(end);
  return field;
}

// The number field as PutNumber writes it: as it stands when it is already
// written that way (one to nine digits, the first not 0, or a lone 0), the
// common case, so that most lines cost a copy and no arithmetic.
char* PutNumberField(char* out, std::string_view field) {
  bool plain = !field.empty() && field.size() <= 9 && (field[0] != '0' || field.size() == 1);
  for (std::size_t i = 0; plain && i < field.size(); ++i)
    plain = field[i] >= '0' && field[i] <= '9';
  if (!plain) return PutNumber(out, field);
  std::memcpy(out, field.data(), field.size());
  return out + field.size();
}

// "name first last" and the end of line, in one write.
void PrintEntry(std::string& out, std::string_view entry) {
  const void* space = std::memchr(entry.data(), ' ', entry.size());
  const std::size_t nameSize =
      space == nullptr ? entry.size()
                       : static_cast<std::size_t>(static_cast<const char*>(space) - entry.data());
  std::string_view rest = entry.substr(nameSize);
  if (out.size() < nameSize + 32) out.resize(nameSize + 64);
  char* o = out.data();
  std::memcpy(o, entry.data(), nameSize);
  o += nameSize;
  *o++ = ' ';
  o = PutNumberField(o, Field(rest));
  *o++ = ' ';
  o = PutNumberField(o, Field(rest));
  *o++ = '\n';
  WriteOut(std::string_view(out.data(), static_cast<std::size_t>(o - out.data())));
}

bool Success(std::string_view status) { return !status.empty() && status[0] == '2'; }

// The LIST reply's status line; true when it begins with "2".
bool ListStatus(Connection& c, std::string& status) {
  c.Send("LIST\r\n");
  std::string_view line;
  if (!c.Line(line)) return false;
  status.assign(line);
  return Success(line);
}

// Each entry is written as its line arrives: nothing of the list is kept,
// which is the least any client can do for these lines. (The reader keeps
// the list and prints it once the "." line is in; the lines are the same.)
int RunList(Connection& c, bool keep) {
  KeptList kept;
  std::string out;
  const bool accepted = ListStatus(c, out);
  out += "\r\n";
  PrintLine(out, out);
  if (!accepted) return 0;
  std::size_t count = 0;
  std::string_view line;
  while (c.Line(line) && line != ".") {
    if (line.compare(0, 3, "215") == 0) continue;
    if (keep) kept.Keep(line);
    PrintEntry(out, line);
    ++count;
  }
  PrintLine(out, std::to_string(count) + "groups");
  return 0;
}

// The same for the entries whose names hold the keyword.
int RunSearch(Connection& c, std::string_view keyword, bool keep) {
  KeptList kept;
  std::string out;
  std::size_t matches = 0;
  if (ListStatus(c, out)) {
    std::string_view line;
    while (c.Line(line) && line != ".") {
      if (keep && line.compare(0, 3, "215") != 0) kept.Keep(line);
      const void* space = std::memchr(line.data(), ' ', line.size());
      const std::size_t nameSize =
          space == nullptr
              ? line.size()
              : static_cast<std::size_t>(static_cast<const char*>(space) - line.data());
      if (line.substr(0, nameSize).find(keyword) == std::string_view::npos) continue;
      if (line.compare(0, 3, "215") == 0) continue;
      PrintEntry(out, line);
      ++matches;
    }
  }
  PrintLine(out, std::to_string(matches) + "groups");
  return 0;
}

// The titles with every request sent ahead of the replies. After a refused
// STAT the HEAD's reply is read and dropped, as the reader does.
int RunTitlesPipelined(Connection& c, std::int64_t first, std::int64_t last) {
#ifdef _WIN32
  (void)c;
  (void)first;
  (void)last;
  return 2;
#else
  std::thread sender([&c, first, last] {
    std::string requests;
    for (std::int64_t n = first; n <= last; ++n) {
      requests += "STAT " + std::to_string(n) + "\r\nHEAD\r\n";
      if (requests.size() > 16 * 1024) {
        c.Send(requests);
        requests.clear();
      }
    }
    c.Send(requests);
  });
  std::string_view line;
  std::string out, subject;
  int result = 0;
  for (std::int64_t n = first; n <= last && result == 0; ++n) {
    if (!c.Line(line)) {
      result = 1;
      break;
    }
    const bool accepted = Success(line);
    if (!c.Line(line)) {
      result = 1;
      break;
    }
    if (!Success(line)) continue;
    subject.clear();
    for (;;) {
      if (!c.Line(line)) {
        result = 1;
        break;
      }
      if (line == ".") break;
      if (line.compare(0, 8, "Subject:") == 0) subject.assign(line.substr(8));
    }
    if (!accepted || result != 0) continue;
    out = std::to_string(n);
    out += ' ';
    out += subject;
    out += '\n';
    WriteOut(out);
  }
  sender.join();
  return result;
#endif
}

int RunTitles(Connection& c, std::string_view group, bool pipelined) {
  c.Send("GROUP " + std::string(group) + "\r\n");
  std::string_view line;
  if (!c.Line(line)) return 1;
  std::string_view rest = line;
  Field(rest);
  Field(rest);
  std::string firstText(Field(rest)), lastText(Field(rest));
  std::int64_t first = std::atol(firstText.c_str()), last = std::atol(lastText.c_str());
  if (pipelined) return RunTitlesPipelined(c, first, last);
  std::string request, out, subject;
  for (std::int64_t n = first; n <= last; ++n) {
    request = "STAT " + std::to_string(n) + "\r\n";
    c.Send(request);
    if (!c.Line(line)) return 1;
    if (!Success(line)) continue;
    c.Send("HEAD\r\n");
    if (!c.Line(line)) return 1;
    if (!Success(line)) continue;
    subject.clear();
    for (;;) {
      if (!c.Line(line)) return 1;
      if (line == ".") break;
      if (line.compare(0, 8, "Subject:") == 0) subject.assign(line.substr(8));
    }
    out = std::to_string(n);
    out += ' ';
    out += subject;
    out += '\n';
    WriteOut(out);
  }
  return 0;
}

// Appends |text| to the log's copy without any CR: the log stores each LF as
// CR LF.
void AppendWithoutCr(std::string_view text, std::string& copy) {
  for (char ch : text) {
    if (ch != '\r') copy += ch;
  }
}

// Writes the article's text to the console and its copy to the log, each
// with an end of line, and closes the log.
int EndArticle(std::string& text, std::string& copy, int log) {
  text += '\n';
  WriteOutInPieces(text);
  copy += "\r\n";
  WriteAll(log, copy);
  CloseLog(log);
  return 0;
}

int RunArticle(Connection& c, std::string_view group, std::string_view number,
               const char* logPath) {
  int log = OpenLog(logPath);
  if (log < 0) return 2;
  c.Send("GROUP " + std::string(group) + "\r\n");
  std::string_view line;
  if (!c.Line(line)) return 1;
  c.Send("ARTICLE " + std::string(number) + "\r\n");
  if (!c.Line(line)) return 1;
  // The console gets the text and an end of line; the log the text without
  // any CR, every LF stored as CR LF, and an end of line.
  if (!Success(line)) {
    std::string text(line), copy;
    AppendWithoutCr(line, copy);
    return EndArticle(text, copy, log);
  }
  // Where every line of the block ends in CR LF and holds no other CR (the
  // common case), the text is the block as it arrived and so is the log
  // copy: both are written from the receive buffer itself.
  bool regular = true;
  Block block = c.ReadBlock(regular);
  if (block.bytes == nullptr) return 1;
  if (regular) {
    block.bytes[block.size] = '\n';
    WriteOutInPieces(std::string_view(block.bytes, block.size + 1));
    block.bytes[block.size] = '\r';
    block.bytes[block.size + 1] = '\n';
    // In pieces, as the reader writes its log: systems take one file write
    // of many megabytes markedly slower.
    std::string_view copy(block.bytes, block.size + 2);
    for (constexpr std::size_t kPiece = 64 * 1024; !copy.empty(); copy.remove_prefix(kPiece)) {
      WriteAll(log, copy.substr(0, kPiece));
      if (copy.size() < kPiece) break;
    }
    std::free(block.bytes);
    CloseLog(log);
    return 0;
  }
  std::string text, copy;
  std::string_view rest(block.bytes, block.size);
  while (!rest.empty()) {
    std::size_t lf = rest.find('\n');
    std::string_view part = rest.substr(0, lf);
    rest.remove_prefix(lf + 1);
    if (!part.empty() && part.back() == '\r') part.remove_suffix(1);
    text.append(part);
    text += "\r\n";
    AppendWithoutCr(part, copy);
    copy += "\r\n";
  }
  std::free(block.bytes);
  return EndArticle(text, copy, log);
}

// Reads the options before the mode; false on an unknown option or a
// missing value.
bool ReadOptions(int& argc, char**& argv, Options& options) {
  while (argc > 1 && std::strncmp(argv[1], "--", 2) == 0) {
    std::string_view option = argv[1];
    if (option == "--quick-ack") {
#ifdef TCP_QUICKACK
      options.quickAck = true;
#else
      std::fprintf(stderr, "--quick-ack: this system has no TCP_QUICKACK\n");
      return false;
#endif
    } else if (option == "--pipelined") {
#ifdef _WIN32
      std::fprintf(stderr, "--pipelined: Linux only\n");
      return false;
#else
      options.pipelined = true;
#endif
    } else if (option == "--keep-list") {
      options.keepList = true;
    } else if (option == "--receive-bytes" && argc > 2) {
      options.receiveBytes = static_cast<std::size_t>(std::strtoull(argv[2], nullptr, 10));
      if (options.receiveBytes == 0) return false;
      --argc;
      ++argv;
    } else {
      return false;
    }
    --argc;
    ++argv;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const char* program = argv[0];
  Options options;
  if (!ReadOptions(argc, argv, options) || argc < 4) {
    std::fprintf(stderr,
                 "usage: %s [--receive-bytes N] [--quick-ack] [--pipelined] [--keep-list] "
                 "list|search|titles|article HOST PORT [ARGS]\n",
                 program);
    return 2;
  }
#ifdef _WIN32
  WSADATA wsa;
  if (WSAStartup(MAKEWORD(2, 2), &wsa) != 0) return 1;
  _setmode(1, _O_BINARY);
#endif
  std::string_view mode = argv[1];
  Connection c(options);
  if (!c.Open(argv[2], std::atoi(argv[3]))) return 1;
  std::string_view greeting;
  if (!c.Line(greeting)) return 1;
  int result = 2;
  if (mode == "list") result = RunList(c, options.keepList);
  if (mode == "search" && argc > 4) result = RunSearch(c, argv[4], options.keepList);
  if (mode == "titles" && argc > 4) result = RunTitles(c, argv[4], options.pipelined);
  if (mode == "article" && argc > 6) result = RunArticle(c, argv[4], argv[5], argv[6]);
  c.Send("QUIT\r\n");
  std::string_view bye;
  c.Line(bye);
  return result;
}
