// Fuzz target: arbitrary server bytes for every operation of the news client.
//
// Input: one byte n, then n operation bytes (at most 15), then the bytes the
// server sends, whatever the client asks: the greeting and every reply after
// it, as one stream. When the stream ends the server shuts its side down, so
// each operation meets the end of the connection somewhere. Afterwards the
// client must still quit and log on to a well-behaved server.
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "nntp/nntp.h"
#include "tests/support/scripted_server.h"

namespace {

#define CHECK(condition)                                                                  \
  do {                                                                                    \
    if (!(condition)) {                                                                   \
      std::fprintf(stderr, "check failed: %s (%s:%d)\n", #condition, __FILE__, __LINE__); \
      std::abort();                                                                       \
    }                                                                                     \
  } while (0)

bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// libFuzzer's timer signal can interrupt the system's connect, which then
// fails with "Connect Error!" although the loopback server is there; that
// one failure is the harness's, so such a logon is tried again.
bool LogonToLoopback(CNNTP& nntp, unsigned short port) {
  for (int attempt = 0;; ++attempt) {
    bool connected = nntp.Logon("127.0.0.1", port);
    if (connected || nntp.GetStatus() != "Connect Error!" || attempt == 3) return connected;
  }
}

std::size_t GroupCount(const CNNTP& nntp) {
  return static_cast<std::size_t>(nntp.GroupsEnd() - nntp.GroupsBegin());
}

// One operation; |connected| is what the caller knows of the connection.
void RunOperation(CNNTP& nntp, std::uint8_t code, bool& connected, unsigned short port) {
  const std::string before = nntp.GetStatus();
  const std::size_t groupsBefore = GroupCount(nntp);
  const int number = code >> 3;
  bool result = false;
  switch (code & 7) {
    case 0:
      result = nntp.List();
      if (result) {
        CHECK(nntp.GetStatus()[0] == '2' && EndsWith(nntp.GetStatus(), "\r\n"));
        CHECK(nntp.GetListTime() != 0);
      } else if (connected) {
        CHECK(GroupCount(nntp) == 0);
        CHECK(EndsWith(nntp.GetStatus(), "\r\n"));
      }
      break;
    case 1:
      result = nntp.Group("misc.test");
      if (result) CHECK(nntp.GetCurrentGroup().GetName() == "misc.test");
      break;
    case 2:
      result = nntp.Title(number);
      break;
    case 3:
      result = nntp.Article(number);
      if (result) {
        // The status line, and the block whole: its content ends at its
        // closing line, every line with CR LF.
        const ReplyBlock& reply = nntp.GetReply();
        CHECK(nntp.GetStatus()[0] == '2' && reply.Complete());
        CHECK(reply.ContentEnd() + 3 == reply.Bytes().size());
        CHECK(EndsWith(reply.Bytes(), ".\r\n"));
      } else if (nntp.GetReply().Received()) {
        CHECK(!nntp.GetReply().Complete());
      }
      break;
    case 4:
      result = nntp.Quit();
      CHECK(result == connected);
      if (result) CHECK(nntp.GetCurrentGroup().GetName().empty());
      connected = false;
      return;
    case 5: {
      result = LogonToLoopback(nntp, port);
      if (connected) {
        CHECK(!result);
      } else if (result) {
        CHECK(nntp.GetStatus()[0] == '2');
      } else {
        CHECK(nntp.GetStatus() == "Logon Error!");
      }
      if (result) connected = true;
      return;
    }
    case 6:
      result = nntp.Title(-number - 1);
      break;
    case 7:
      result = nntp.Group("comp.lang.c++ ");
      break;
  }
  if (!connected) {
    // Refused for want of a connection: nothing changes.
    CHECK(!result);
    CHECK(nntp.GetStatus() == before);
    CHECK(GroupCount(nntp) == groupsBefore);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static ScriptedServer fuzzed;
  static ScriptedServer wellBehaved;

  std::size_t operations = size > 0 ? data[0] % 16 : 0;
  if (operations > size - (size > 0 ? 1 : 0)) operations = size > 0 ? size - 1 : 0;
  const std::uint8_t* codes = data + (size > 0 ? 1 : 0);
  const std::size_t head = (size > 0 ? 1 : 0) + operations;
  std::string stream(reinterpret_cast<const char*>(data) + head, size - head);

  // The whole stream is the greeting: it goes out whatever the client asks.
  fuzzed.Play(Script{{stream}});
  {
    CNNTP nntp;
    bool connected = LogonToLoopback(nntp, fuzzed.Port());
    if (connected) {
      CHECK(nntp.GetStatus()[0] == '2');
    } else {
      CHECK(nntp.GetStatus() == "Logon Error!");
    }
    for (std::size_t i = 0; i < operations; ++i)
      RunOperation(nntp, codes[i], connected, fuzzed.Port());
    CHECK(nntp.Quit() == connected);
    fuzzed.Stop();

    // Whatever the first server did, the next connection works.
    wellBehaved.Play(Script{{"200 ready\r\n", "211 3 1 3 misc.test\r\n", "205 bye.\r\n"}});
    if (!LogonToLoopback(nntp, wellBehaved.Port())) {
      std::fprintf(stderr, "logon after the fuzzed session: %s (%s)\n", nntp.GetStatus().c_str(),
                   std::strerror(errno));
      std::abort();
    }
    CHECK(nntp.GetStatus() == "200 ready");
    CHECK(nntp.Group("misc.test"));
    CHECK(nntp.GetStatus() == "211 3 1 3 misc.test");
    CHECK(nntp.GetCurrentGroup().GetFirst() == 1 && nntp.GetCurrentGroup().GetLast() == 3);
    CHECK(nntp.Quit());
    CHECK(nntp.GetStatus() == "205 bye");
  }
  wellBehaved.Stop();
  return 0;
}
