// The limit: the least a client can do for the same exchanges and the same
// output lines. It sends the same requests, reads with large receives, and
// writes each output line with one write (every end of line is flushed).
//
//   tessavar_limit_client list HOST PORT
//   tessavar_limit_client search HOST PORT KEYWORD
//   tessavar_limit_client titles HOST PORT GROUP
//   tessavar_limit_client article HOST PORT GROUP NUMBER LOGFILE
//
// Standard output gets exactly the lines the reader prints for that command.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

class Connection {
 public:
  bool Open(const char* host, int port) {
    m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<std::uint16_t>(port));
    addr.sin_addr.s_addr = ::inet_addr(host);
    return ::connect(m_fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  }

  void Send(std::string_view request) {
    while (!request.empty()) {
      ssize_t n = ::send(m_fd, request.data(), request.size(), MSG_NOSIGNAL);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return;
      request.remove_prefix(static_cast<std::size_t>(n));
    }
  }

  // The next line without its LF and one CR before it; false when the
  // connection ends first.
  bool Line(std::string_view& line) {
    for (;;) {
      const char* lf = static_cast<const char*>(std::memchr(m_next, '\n', static_cast<std::size_t>(m_end - m_next)));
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

 private:
  // Keeps the unread bytes and receives as much as the system holds.
  bool Fill() {
    std::size_t kept = static_cast<std::size_t>(m_end - m_next);
    if (m_next != m_buffer.data()) {
      std::memmove(m_buffer.data(), m_next, kept);
    }
    if (m_buffer.size() - kept < kChunk) m_buffer.resize(kept + kChunk);
    ssize_t n;
    do {
      n = ::recv(m_fd, m_buffer.data() + kept, m_buffer.size() - kept, 0);
    } while (n < 0 && errno == EINTR);
    m_next = m_buffer.data();
    m_end = m_next + kept + (n > 0 ? n : 0);
    return n > 0;
  }

  static constexpr std::size_t kChunk = 1 << 20;
  int m_fd = -1;
  std::vector<char> m_buffer = std::vector<char>(kChunk);
  const char* m_next = m_buffer.data();
  const char* m_end = m_buffer.data();
};

void WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) std::exit(3);
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

// One output line, one write.
void PrintLine(std::string& scratch, std::string_view line) {
  scratch.assign(line.data(), line.size());
  scratch += '\n';
  WriteAll(1, scratch);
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

std::string_view Field(std::string_view& rest) {
  std::size_t start = rest.find_first_not_of(' ');
  if (start == std::string_view::npos) start = rest.size();
  rest.remove_prefix(start);
  std::size_t end = rest.find(' ');
  std::string_view field = rest.substr(0, end);
  rest.remove_prefix(field.size());
  return field;
}

// The list as received: one buffer, and where each entry line starts.
struct List {
  std::string status;
  std::string bytes;
  std::vector<std::uint32_t> starts;
  bool complete = false;
};

List FetchList(Connection& c) {
  List list;
  c.Send("LIST\r\n");
  std::string_view line;
  if (!c.Line(line)) return list;
  list.status.assign(line);
  if (line.empty() || line[0] != '2') return list;
  while (c.Line(line)) {
    if (line == ".") {
      list.complete = true;
      break;
    }
    if (line.compare(0, 3, "215") == 0) continue;
    list.starts.push_back(static_cast<std::uint32_t>(list.bytes.size()));
    list.bytes.append(line);
    list.bytes += '\n';
  }
  list.starts.push_back(static_cast<std::uint32_t>(list.bytes.size()));
  return list;
}

// "name first last" and the end of line, in one write.
void PrintEntry(std::string& out, std::string_view entry) {
  std::string_view rest = entry;
  std::size_t space = rest.find(' ');
  std::string_view name = rest.substr(0, space);
  rest.remove_prefix(name.size());
  if (out.size() < name.size() + 32) out.resize(name.size() + 64);
  char* p = out.data();
  std::memcpy(p, name.data(), name.size());
  p += name.size();
  *p++ = ' ';
  p = PutNumber(p, Field(rest));
  *p++ = ' ';
  p = PutNumber(p, Field(rest));
  *p++ = '\n';
  WriteAll(1, std::string_view(out.data(), static_cast<std::size_t>(p - out.data())));
}

std::string_view Entry(const List& list, std::size_t i) {
  return std::string_view(list.bytes.data() + list.starts[i], list.starts[i + 1] - list.starts[i] - 1);
}

int RunList(Connection& c) {
  List list = FetchList(c);
  std::string out = list.status + "\r\n";
  PrintLine(out, out);
  if (!list.complete) return 0;
  std::size_t count = list.starts.size() - 1;
  for (std::size_t i = 0; i < count; ++i) PrintEntry(out, Entry(list, i));
  PrintLine(out, std::to_string(count) + "groups");
  return 0;
}

int RunSearch(Connection& c, std::string_view keyword) {
  List list = FetchList(c);
  std::string out;
  std::size_t matches = 0;
  if (list.complete) {
    for (std::size_t i = 0; i + 1 < list.starts.size(); ++i) {
      std::string_view entry = Entry(list, i);
      std::string_view name = entry.substr(0, entry.find(' '));
      if (name.find(keyword) == std::string_view::npos) continue;
      PrintEntry(out, entry);
      ++matches;
    }
  }
  PrintLine(out, std::to_string(matches) + "groups");
  return 0;
}

bool Success(std::string_view status) { return !status.empty() && status[0] == '2'; }

int RunTitles(Connection& c, std::string_view group) {
  c.Send("GROUP " + std::string(group) + "\r\n");
  std::string_view line;
  if (!c.Line(line)) return 1;
  std::string_view rest = line;
  Field(rest);
  Field(rest);
  std::string firstText(Field(rest)), lastText(Field(rest));
  std::int64_t first = std::atol(firstText.c_str()), last = std::atol(lastText.c_str());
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
    WriteAll(1, out);
  }
  return 0;
}

int RunArticle(Connection& c, std::string_view group, std::string_view number, const char* logPath) {
  int log = ::open(logPath, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (log < 0) return 2;
  c.Send("GROUP " + std::string(group) + "\r\n");
  std::string_view line;
  if (!c.Line(line)) return 1;
  c.Send("ARTICLE " + std::string(number) + "\r\n");
  if (!c.Line(line)) return 1;
  // The console gets the text and an end of line; the log the text without
  // any CR, every LF stored as CR LF, and an end of line. Both are built as
  // the lines arrive.
  std::string text, copy;
  auto appendWithoutCR = [&copy](std::string_view part) {
    for (const void* cr; (cr = std::memchr(part.data(), '\r', part.size())) != nullptr;) {
      std::size_t at = static_cast<std::size_t>(static_cast<const char*>(cr) - part.data());
      copy.append(part.data(), at);
      part.remove_prefix(at + 1);
    }
    copy.append(part);
  };
  if (!Success(line)) {
    text.assign(line);
    appendWithoutCR(line);
  } else {
    while (c.Line(line)) {
      text.append(line);
      text += "\r\n";
      appendWithoutCR(line);
      copy += "\r\n";
      if (line == ".") break;
    }
  }
  text += '\n';
  WriteAll(1, text);
  copy += "\r\n";
  WriteAll(log, copy);
  ::close(log);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s list|search|titles|article HOST PORT [ARGS]\n", argv[0]);
    return 2;
  }
  std::string_view mode = argv[1];
  Connection c;
  if (!c.Open(argv[2], std::atoi(argv[3]))) return 1;
  std::string_view greeting;
  if (!c.Line(greeting)) return 1;
  int result = 2;
  if (mode == "list") result = RunList(c);
  if (mode == "search" && argc > 4) result = RunSearch(c, argv[4]);
  if (mode == "titles" && argc > 4) result = RunTitles(c, argv[4]);
  if (mode == "article" && argc > 6) result = RunArticle(c, argv[4], argv[5], argv[6]);
  c.Send("QUIT\r\n");
  std::string_view bye;
  c.Line(bye);
  return result;
}
