// The conversion for a UTF-8 terminal, in a child process whose standard
// output is a pseudo-terminal of its own (the terminal is looked at once,
// at the first write): a long text goes out block by block, each block's
// UTF-8 written before the next is converted, and the blocks joined are the
// UTF-8 that iconv makes of the whole.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <iconv.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/console_charset.h"

namespace {

// What the child found.
enum Outcome : int {
  kBlockByBlock = 0,
  kNotConverted = 1,  // the text was not written for a reader
  kWrongCount = 2,    // not one write for each block
  kTooLong = 3,       // a write larger than one block's UTF-8
  kWrongText = 4,     // the writes joined are not iconv's UTF-8
  kNoTerminal = 5,
};

std::vector<std::string> g_writes;
void Record(std::string_view bytes) { g_writes.emplace_back(bytes); }

std::string Utf8(std::string sjis) {
  iconv_t cd = iconv_open("UTF-8", "CP932");
  std::string out(sjis.size() * 2 + 16, '\0');
  char* in = &sjis[0];
  char* to = &out[0];
  std::size_t left = sjis.size(), room = out.size();
  iconv(cd, &in, &left, &to, &room);
  iconv_close(cd);
  out.resize(out.size() - room);
  return out;
}

Outcome WriteInChild(int terminal) {
  if (::dup2(terminal, STDOUT_FILENO) < 0 || !::isatty(STDOUT_FILENO)) return kNoTerminal;
  ::setenv("LC_ALL", "C.UTF-8", 1);
  ::unsetenv("TESSAVAR_SJIS_TERMINAL");
  // One byte before the characters: every block ends inside one.
  constexpr std::size_t kBlock = platform::kConvertedBlockBytes;
  std::string text = "a";
  while (text.size() < 3 * kBlock + 100) text += "\x95\x5c";  // 表
  if (!platform::WriteForReader(text, "\n", Record)) return kNotConverted;
  if (g_writes.size() != (text.size() + kBlock - 1) / kBlock) return kWrongCount;
  std::string joined;
  for (const std::string& write : g_writes) {
    // 表 is 2 bytes in code page 932 and 3 in UTF-8, and a block may take
    // the character its predecessor cut.
    if (write.size() > kBlock / 2 * 3 + 3) return kTooLong;
    joined += write;
  }
  return joined == Utf8(text) + "\n" ? kBlockByBlock : kWrongText;
}

TEST(TerminalCharset, ALongTextGoesOutBlockByBlock) {
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(::grantpt(master), 0);
  ASSERT_EQ(::unlockpt(master), 0);
  const int terminal = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
  ASSERT_GE(terminal, 0);
  std::fflush(stdout);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) ::_exit(WriteInChild(terminal));
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ::close(terminal);
  ::close(master);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), kBlockByBlock)
      << "1: not converted, 2: not one write a block, 3: a write longer than a block, 4: not "
         "iconv's text, 5: no terminal";
}

}  // namespace
