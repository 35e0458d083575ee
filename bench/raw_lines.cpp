// The check of the limit: the plainest client there is. It sends one
// request, reads the reply with 64 KiB receives, finds each line end with
// memchr and writes each line as it came, LF included, with one write, up to
// the "." line. It writes other lines than the reader (the server's lines,
// not the reader's), so bench/run only times it beside the limit client.
//
//   tessavar_raw_lines HOST PORT REQUEST...
//
// Each REQUEST is sent with CR LF after the greeting; every reply but the
// last is read to its first line and dropped.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

int g_socket;
std::vector<char> g_buffer(64 * 1024);
std::size_t g_next = 0, g_end = 0;

// The next line, LF included; false when the connection ends first.
bool Line(const char*& line, std::size_t& size) {
  for (;;) {
    const void* lf = std::memchr(g_buffer.data() + g_next, '\n', g_end - g_next);
    if (lf != nullptr) {
      line = g_buffer.data() + g_next;
      size = static_cast<std::size_t>(static_cast<const char*>(lf) - line) + 1;
      g_next += size;
      return true;
    }
    std::memmove(g_buffer.data(), g_buffer.data() + g_next, g_end - g_next);
    g_end -= g_next;
    g_next = 0;
    if (g_buffer.size() - g_end < 64 * 1024) g_buffer.resize(g_end + 64 * 1024);
    ssize_t n;
    do {
      n = ::recv(g_socket, g_buffer.data() + g_end, 64 * 1024, 0);
    } while (n < 0 && errno == EINTR);
    if (n <= 0) return false;
    g_end += static_cast<std::size_t>(n);
  }
}

void WriteAll(const char* bytes, std::size_t size) {
  while (size > 0) {
    ssize_t n = ::write(1, bytes, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) std::exit(3);
    bytes += n;
    size -= static_cast<std::size_t>(n);
  }
}

void Send(const std::string& request) {
  std::string line = request + "\r\n";
  if (::send(g_socket, line.data(), line.size(), MSG_NOSIGNAL) !=
      static_cast<ssize_t>(line.size())) {
    std::exit(1);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) return 2;
  g_socket = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<unsigned short>(std::atoi(argv[2])));
  addr.sin_addr.s_addr = ::inet_addr(argv[1]);
  if (::connect(g_socket, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) return 1;
  const char* line;
  std::size_t size;
  if (!Line(line, size)) return 1;
  for (int i = 3; i < argc; ++i) {
    Send(argv[i]);
    if (!Line(line, size)) return 1;
  }
  while (Line(line, size)) {
    WriteAll(line, size);
    if (size <= 3 && line[0] == '.' && (size == 2 || line[1] == '\r')) break;
  }
  Send("QUIT");
  return 0;
}
