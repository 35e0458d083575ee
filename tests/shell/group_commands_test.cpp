// list, search and group through the interpreter: the status line, the
// entries as "name first last", the count line, what a refusal prints, and
// when search fetches the list; with the console captured and the log open.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "shell/globals.h"
#include "shell/interpreter.h"
#include "tests/support/connected_client.h"
#include "tests/support/console_capture.h"
#include "tests/support/console_text.h"
#include "tests/support/scripted_server.h"
#include "tests/support/temp_folder.h"

namespace {

const std::string kListReply =
    "215 list follows\r\n"
    "comp.lang.c 3000 1 y\r\n"
    "fj.news   0020 10 n\n"
    "c.lang 5 6 y\r\n"
    "bare\r\n"
    ".\r\n";
// The entries as list and search show them.
const std::string kListed = "comp.lang.c 3000 1\nfj.news 20 10\nc.lang 5 6\nbare 0 0\n";

class GroupCommands : public ::testing::Test {
 protected:
  // Leaves "Connect Error!" as the status text, and no connection.
  static void FailToConnect() {
    RefusingPort refusing;
    EXPECT_FALSE(g_nntp.Logon("127.0.0.1", refusing.Number()));
  }

  void SetUp() override { g_nntp.Reset(); }
  void TearDown() override {
    g_log.Close();
    g_nntp.Reset();
  }

  // Connects g_nntp to a server that plays |replies| after the greeting.
  ScriptedServer& Serve(std::vector<Reply> replies) {
    m_server = std::make_unique<ScriptedServer>(NewsServerScript(std::move(replies)));
    EXPECT_TRUE(g_nntp.Logon("127.0.0.1", m_server->Port()));
    return *m_server;
  }
  // What the server received, once the client has quit.
  std::string Requests() {
    g_nntp.Quit();
    return m_server->Received();
  }

  ConsoleCapture m_console;
  TempFolder m_files;
  std::unique_ptr<ScriptedServer> m_server;
};

TEST_F(GroupCommands, ListPrintsTheStatusEachEntryAndTheCountAndLogsThemAll) {
  Serve({kListReply});
  ASSERT_TRUE(g_log.Open(m_files.Path("t.log")));
  ExecuteCommand("list ignored");
  g_log.Close();
  // The status text keeps its CR LF, and the line end follows it.
  const std::string shown = "215 list follows\r\n\n" + kListed + "4groups\n";
  EXPECT_EQ(m_console.Text(), shown);
  EXPECT_EQ(m_files.Read("t.log"), Dos(shown));
  EXPECT_EQ(Requests(), "LIST\r\nQUIT\r\n");
}

TEST_F(GroupCommands, AListRefusedOrCutOffPrintsOnlyTheStatus) {
  ScriptedServer server(RefusingReconnection(ClosingAfter(
      {"200 ready\r\n", "215 list\r\n.\r\n", "503 no list\r\n", "215 list\r\na 1 2 y\r\nb 3"})));
  ASSERT_TRUE(g_nntp.Logon("127.0.0.1", server.Port()));
  ExecuteCommand("list");
  ExecuteCommand("list");
  ExecuteCommand("list");
  // The cut list lost the connection, which did not come back.
  EXPECT_EQ(m_console.Text(),
            "215 list\r\n\n0groups\n503 no list\r\n\n" + LostLines() + "215 list\r\n\n");
}

TEST_F(GroupCommands, ListWithoutAConnectionPrintsThePreviousStatus) {
  FailToConnect();
  ExecuteCommand("list");
  EXPECT_EQ(m_console.Text(), "Connect Error!\n");
}

TEST_F(GroupCommands, SearchFetchesTheListOnceSilentlyAndMatchesNamesByTheirBytes) {
  Serve({kListReply});
  ExecuteCommand("search lang");
  ExecuteCommand("search Lang");
  // Numbers and flags are no part of the name.
  ExecuteCommand("search 3000");
  // A match must lie inside the name.
  ExecuteCommand("search c 3000");
  ExecuteCommand("search c.lang");
  EXPECT_EQ(m_console.Text(),
            "comp.lang.c 3000 1\nc.lang 5 6\n2groups\n0groups\n0groups\n0groups\n"
            "c.lang 5 6\n1groups\n");
  EXPECT_EQ(Requests(), "LIST\r\nQUIT\r\n");
}

TEST_F(GroupCommands, SearchFetchesAgainUntilAListHasBeenReadWhole) {
  Serve({"503 not now\r\n", kListReply});
  ExecuteCommand("search news");
  ExecuteCommand("search news");
  ExecuteCommand("search news");
  EXPECT_EQ(m_console.Text(), "0groups\nfj.news 20 10\n1groups\nfj.news 20 10\n1groups\n");
  EXPECT_EQ(Requests(), "LIST\r\nLIST\r\nQUIT\r\n");
}

TEST_F(GroupCommands, SearchWithoutAConnectionFindsNothing) {
  FailToConnect();
  ExecuteCommand("search a");
  EXPECT_EQ(m_console.Text(), "0groups\n");
}

TEST_F(GroupCommands, GroupPrintsTheStatusAndTheNextPromptIsTheTypedName) {
  Serve({"211 3 10 12 fj.news\r\n", "411 no such group\r\n"});
  ExecuteCommand("group fj.news");
  EXPECT_EQ(g_nntp.GetCurrentGroup().GetName(), "fj.news");
  ExecuteCommand("group no.such");
  EXPECT_EQ(m_console.Text(), "211 3 10 12 fj.news\n411 no such group\n");
  EXPECT_EQ(Requests(), "GROUP fj.news\r\nGROUP no.such\r\nQUIT\r\n");
}

TEST_F(GroupCommands, GroupWithoutAConnectionPrintsThePreviousStatusAndSelectsNothing) {
  FailToConnect();
  ExecuteCommand("group fj.news");
  EXPECT_EQ(m_console.Text(), "Connect Error!\n");
  EXPECT_EQ(g_nntp.GetCurrentGroup().GetName(), "");
}

}  // namespace
