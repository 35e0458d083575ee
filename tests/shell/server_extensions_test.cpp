// The shell's choice of the server's extensions: none outside the reading
// view, compression unless TESSAVAR_COMPRESS says off; and the line that
// tells of a compressed stream that broke, after the command it broke.
#include "shell/server_extensions.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "shell/globals.h"
#include "shell/interpreter.h"
#include "shell/messages.h"
#include "shell/reading_view.h"
#include "tests/support/connected_client.h"
#include "tests/support/console_capture.h"
#include "tests/support/deflate_stream.h"

namespace {

const std::string kCapsCompress = "101 caps\r\nVERSION 2\r\nCOMPRESS DEFLATE\r\n.\r\n";

class Extensions : public ::testing::Test {
 protected:
  void TearDown() override {
    ExecuteCommand("quit");
    unsetenv("TESSAVAR_COMPRESS");
    DecideReadingView(ViewChoice::kOff);
    g_nntp.UseExtensions(false, false);
  }
  ConsoleCapture m_console;
};

TEST_F(Extensions, TheViewAndTheVariableChooseWhatGoesOnTheWire) {
  const struct {
    ViewChoice view;
    const char* variable;
    std::string requests;
  } cases[] = {
      {ViewChoice::kOff, nullptr, "QUIT\r\n"},
      {ViewChoice::kOn, "off", "CAPABILITIES\r\nQUIT\r\n"},
      {ViewChoice::kOn, "0", "CAPABILITIES\r\nQUIT\r\n"},
      {ViewChoice::kOn, nullptr, "CAPABILITIES\r\nCOMPRESS DEFLATE\r\nQUIT\r\n"},
      {ViewChoice::kOn, "on", "CAPABILITIES\r\nCOMPRESS DEFLATE\r\nQUIT\r\n"},
  };
  for (const auto& c : cases) {
    DecideReadingView(c.view);
    if (c.variable != nullptr) {
      setenv("TESSAVAR_COMPRESS", c.variable, 1);
    } else {
      unsetenv("TESSAVAR_COMPRESS");
    }
    ChooseServerExtensions();
    // The server refuses COMPRESS, so that the QUIT after it is plain; the
    // period ends the read of a QUIT answered by the refusal.
    ScriptedServer server(NewsServerScript({kCapsCompress, "403 no.\r\n"}));
    ASSERT_TRUE(g_nntp.Logon("127.0.0.1", server.Port()));
    g_nntp.CompressWhereOffered();
    g_nntp.Quit();
    EXPECT_EQ(server.Received().substr(0, c.requests.size()), c.requests)
        << (c.variable ? c.variable : "unset");
  }
}

TEST_F(Extensions, ABrokenStreamIsToldAfterTheCommandAndTheSessionGoesOnUncompressed) {
  g_nntp.UseExtensions(true, true);
  Script script{{kNewsGreeting, kCapsCompress, std::string("206 on\r\n\x07\xff\xff\xff", 12)}};
  // The new connection offers COMPRESS again, and is not asked for it.
  script.later = {
      Script{{kNewsGreeting, kCapsCompress, "211 3 1 3 g\r\n", "211 3 1 3 g\r\n", "205 bye\r\n"}}};
  ScriptedServer server(script);
  ASSERT_TRUE(g_nntp.Logon("127.0.0.1", server.Port()));
  ASSERT_TRUE(g_nntp.CompressWhereOffered());
  const std::size_t before = m_console.Text().size();
  ExecuteCommand("group g");
  ExecuteCommand("group g");
  // The broken reply's empty status line, the message once, the new
  // connection; the next command is answered over it, in the clear.
  EXPECT_EQ(m_console.Text().substr(before), std::string("\n") + messages::kCompressionBroken +
                                                 "\n" + messages::kReconnected + "\n211 3 1 3 g\n");
  EXPECT_FALSE(g_nntp.Compressed());
  g_nntp.Quit();
  // The group selected again, then the command's own request.
  EXPECT_EQ(server.Received(1), "CAPABILITIES\r\nGROUP g\r\nGROUP g\r\nQUIT\r\n");
}

TEST_F(Extensions, AStreamCutInsideABlockIsALostConnectionAndTheCommandRunsAgain) {
  DeflateStream deflate;
  const std::string reply = deflate.Next("211 3 1 3 g\r\n");
  g_nntp.UseExtensions(true, true);
  // The reply's block cut half-way, and the connection closed.
  Script script{{kNewsGreeting, kCapsCompress, "206 on\r\n" + reply.substr(0, reply.size() / 2)}};
  // The new connection is compressed again (the scripted server cannot
  // read deflated requests, so its replies come with the 206).
  DeflateStream again;
  std::string compressed = "206 on\r\n" + again.Next("211 3 1 3 g\r\n");
  compressed += again.Next("211 3 1 3 g\r\n");
  script.later = {Script{{kNewsGreeting, kCapsCompress, compressed}}};
  ScriptedServer server(script);
  ASSERT_TRUE(g_nntp.Logon("127.0.0.1", server.Port()));
  ASSERT_TRUE(g_nntp.CompressWhereOffered());
  const std::size_t before = m_console.Text().size();
  ExecuteCommand("group g");
  // Told as a lost connection, not as a broken compression, and asked again
  // over the new connection.
  EXPECT_EQ(m_console.Text().substr(before), std::string(messages::kConnectionClosed) + "\n" +
                                                 messages::kReconnected + "\n211 3 1 3 g\n");
  g_nntp.Quit();
  const std::string plain = "CAPABILITIES\r\nCOMPRESS DEFLATE\r\n";
  const std::string received = server.Received(1);
  ASSERT_EQ(received.compare(0, plain.size(), plain), 0) << received;
  EXPECT_EQ(Inflated(received.substr(plain.size())), "GROUP g\r\nGROUP g\r\nQUIT\r\n");
}

}  // namespace
