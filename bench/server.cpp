// The benchmark news server: serves generated groups and articles from
// memory, on loopback, as fast as the loopback allows.
//
//   tessavar_bench_server [--port P] [--groups N] [--titles N]
//                         [--article-bytes N] [--idle-seconds S] [--encoded]
//
// With --encoded, the reading view's workloads: every subject of the titles
// group is MIME encoded words (ISO-2022-JP and UTF-8, base64), and the huge
// article's body is UTF-8 Japanese text in base64.
//
// Everything is built before the port opens; then one line "ready ..." with
// the sizes goes to standard output. Connections are served one after the
// other. The server ends by itself once no connection has arrived for
// --idle-seconds, or after serving a bounded number of connections.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr int kMaxConnections = 10000;
constexpr std::size_t kMaxRequestLine = 4096;

const char kTitlesGroup[] = "bench.titles";
const char kHugeGroup[] = "bench.huge";

// A small deterministic generator, so that every run serves the same bytes.
struct Random {
  // Must never be zero: shifts and xors turn zero into zero, and the sequence would stay there.
  // The builders below seed it with fixed nonzero constants.
  std::uint64_t state;
  std::uint64_t Next() {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
  }
  // A number from 0 to n - 1; n must not be zero, as it is the divisor.
  std::size_t Below(std::size_t n) { return static_cast<std::size_t>(Next() % n); }
};

const char* const kTops[] = {"comp",       "sci", "rec",   "alt", "misc", "soc", "news", "talk",
                             "humanities", "fj",  "japan", "de",  "fr",   "uk",  "it",   "nl"};
const char* const kWords[] = {
    "lang",      "c",         "python", "perl",     "java",     "unix",     "linux",     "os",
    "sys",       "ibm",       "pc",     "mac",      "hardware", "software", "games",     "music",
    "arts",      "books",     "movies", "sport",    "football", "tennis",   "physics",   "math",
    "chem",      "bio",       "med",    "space",    "history",  "culture",  "politics",  "economy",
    "answers",   "announce",  "misc",   "help",     "test",     "binaries", "pictures",  "sounds",
    "networks",  "protocols", "tcp-ip", "nntp",     "mail",     "www",      "security",  "crypto",
    "databases", "graphics",  "ai",     "robotics", "cars",     "bikes",    "travel",    "food",
    "wine",      "garden",    "pets",   "cats",     "dogs",     "birds",    "photo",     "video",
    "radio",     "tv",        "anime",  "manga",    "comics",   "sf",       "fantasy",   "poetry",
    "jobs",      "forsale",   "wanted", "local",    "tokyo",    "osaka",    "berlin",    "paris",
    "london",    "moderated", "d",      "advocacy", "theory",   "research", "education", "kids"};
constexpr std::size_t kWordCount = sizeof kWords / sizeof kWords[0];
constexpr std::size_t kTopCount = sizeof kTops / sizeof kTops[0];

const char* const kSubjectWords[] = {
    "question",  "about",  "the",     "new",     "release", "of",      "server", "client",
    "problem",   "with",   "my",      "setup",   "help",    "needed",  "how",    "to",
    "configure", "faster", "network", "reading", "news",    "offline", "again",  "summary",
    "results",   "weekly", "report",  "FAQ",     "posting", "update",  "fixed",  "broken"};
constexpr std::size_t kSubjectWordCount = sizeof kSubjectWords / sizeof kSubjectWords[0];

void AppendNumber(std::string& out, std::uint64_t n) { out += std::to_string(n); }

// "name last first flag" lines as a LIST response, status and "." included.
std::string BuildList(std::size_t groups) {
  std::string out = "215 list of newsgroups follows\r\n";
  // An estimate of 42 bytes a line saves regrowing a string of many megabytes again and again;
  // longer lines still fit, as the string can grow.
  out.reserve(groups * 42 + 64);
  Random random{0x9E3779B97F4A7C15ull};
  for (std::size_t i = 0; i < groups; ++i) {
    out += kTops[random.Below(kTopCount)];
    // One to three words follow the top name, so with the serial a name looks like
    // "comp.lang.c.7".
    std::size_t depth = 1 + random.Below(3);
    for (std::size_t d = 0; d < depth; ++d) {
      out += '.';
      out += kWords[random.Below(kWordCount)];
    }
    // A serial keeps the names apart, as a real hierarchy does.
    out += '.';
    AppendNumber(out, i);
    // The first number lies in 1 to 200000 and the last is at most 49999 above it, so no group has
    // a last number below its first. The last one is written first, as a LIST line wants it.
    std::uint64_t first = 1 + random.Below(200000);
    std::uint64_t last = first + random.Below(50000);
    out += ' ';
    // Some servers pad the numbers with zeros; the readers must not care.
    if (i % 4 == 0) {
      // Ten digits and the ending zero byte take 11 of the 16 bytes. A last number of 1234 becomes
      // "0000001234".
      char padded[16];
      std::snprintf(padded, sizeof padded, "%010llu", static_cast<unsigned long long>(last));
      out += padded;
    } else {
      AppendNumber(out, last);
    }
    out += ' ';
    AppendNumber(out, first);
    out += (i % 7 == 0) ? " m\r\n" : " y\r\n";
  }
  out += ".\r\n";
  return out;
}

// The STAT, HEAD and ARTICLE replies and the References lines all take their ids from here, so the
// same article has the same id everywhere.
std::string MessageId(std::size_t n) {
  return "<" + std::to_string(n) + ".bench@tessavar.invalid>";
}

// Draws the word count (3 to 9) and then each word from the caller's generator. Adding or removing
// a draw changes this subject and everything generated after it in the same run of articles.
std::string Subject(Random& random, std::size_t n) {
  std::string s = (n % 3 == 0) ? "Re: " : "";
  std::size_t words = 3 + random.Below(7);
  for (std::size_t w = 0; w < words; ++w) {
    if (w != 0) s += ' ';
    s += kSubjectWords[random.Below(kSubjectWordCount)];
  }
  s += " (" + std::to_string(n) + ")";
  return s;
}

// The header of article n of the titles group, each line ending CR LF.
bool g_encoded = false;  // --encoded
std::string EncodedSubject(Random& random, std::size_t n);

// Returns the header without the empty line that ends it, because the callers differ: BuildTitles
// puts the closing "." straight after it, while the article builders go on with more header lines
// or the empty line.
std::string Header(Random& random, std::size_t n, const char* group) {
  std::string h;
  h += "Path: news.bench.invalid!not-for-mail\r\n";
  h += "From: user" + std::to_string(random.Below(5000)) + "@example.invalid (Bench User)\r\n";
  h += "Newsgroups: ";
  h += group;
  h += "\r\n";
  h += "Subject: " + (g_encoded ? EncodedSubject(random, n) : Subject(random, n)) + "\r\n";
  // The minutes run from 10 to 59, so they have two digits without padding: article 1 gets 12:11,
  // article 49 gets 12:59 and article 50 starts again at 12:10.
  h += "Date: Mon, 1 Jun 1998 12:" + std::to_string(10 + n % 50) + ":00 +0900\r\n";
  h += "Organization: Tessavar benchmark\r\n";
  h += "Lines: " + std::to_string(5 + random.Below(80)) + "\r\n";
  h += "Message-ID: " + MessageId(n) + "\r\n";
  // The same articles whose subject starts with "Re: " refer to the article before them: article 6
  // names article 5.
  if (n % 3 == 0) h += "References: " + MessageId(n > 1 ? n - 1 : n) + "\r\n";
  h += "NNTP-Posting-Host: host" + std::to_string(random.Below(300)) + ".example.invalid\r\n";
  h += "Xref: news.bench.invalid ";
  h += group;
  h += ":" + std::to_string(n) + "\r\n";
  return h;
}

// The reading view's data (--encoded).
const char* const kEncodedWords[] = {"=?ISO-2022-JP?B?GyRCSjg7eiUzITwlSSROT0MbKEI=?=",
                                     "=?UTF-8?B?5paH5a2X44Kz44O844OJ44Gu6Kmx?=",
                                     "=?ISO-2022-JP?B?GyRCJUslZSE8JTklaiE8JUAhPCROO0gkJEp9GyhC?=",
                                     "=?UTF-8?B?44OL44Ol44O844K544Oq44O844OA44O844Gu5L2/44GE5pa5?=",
                                     "=?ISO-2022-JP?B?GyRCPEFMZCQsJCIkaiReJDkbKEI=?=",
                                     "=?UTF-8?B?6LOq5ZWP44GM44GC44KK44G+44GZ?=",
                                     "=?ISO-2022-JP?B?GyRCPTU0KSReJEgkYRsoQg==?=",
                                     "=?UTF-8?B?6YCx5YiK44G+44Go44KB?=",
                                     "=?ISO-2022-JP?B?GyRCQF9EaiROTGRCaiRLJEQkJCRGGyhC?=",
                                     "=?UTF-8?B?6Kit5a6a44Gu5ZWP6aGM44Gr44Gk44GE44Gm?=",
                                     "=?ISO-2022-JP?B?GyRCPzckNyQkSEckTjBGRmIbKEI=?=",
                                     "=?UTF-8?B?5paw44GX44GE54mI44Gu5qGI5YaF?="};
constexpr std::size_t kEncodedWordCount = sizeof kEncodedWords / sizeof kEncodedWords[0];

// Two adjacent encoded words, folded over two lines every fourth article,
// then the number.
std::string EncodedSubject(Random& random, std::size_t n) {
  std::string s = (n % 3 == 0) ? "Re: " : "";
  s += kEncodedWords[random.Below(kEncodedWordCount)];
  // A line break followed by a space continues the header line, so article 4 has its subject on
  // two lines and article 5 on one. Either way only white space separates the two encoded words,
  // which a decoder has to drop when it joins them.
  s += (n % 4 == 0) ? "\r\n " : " ";
  s += kEncodedWords[random.Below(kEncodedWordCount)];
  return s + " (" + std::to_string(n) + ")";
}

// Appends to |out| and pads at the end of each call. Text split over several calls therefore joins
// up without "=" in the middle only if each piece but the last is a multiple of three bytes long.
void AppendBase64(std::string& out, std::string_view bytes) {
  static const char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    // Three bytes become 24 bits, read as four 6-bit indexes: "Man" is 0x4D616E, giving 19, 22, 5,
    // 46 and so "TWFu". The casts to unsigned char keep bytes above 127, as in UTF-8 text, from
    // becoming negative and spoiling the higher bits.
    const unsigned v = (static_cast<unsigned char>(bytes[i]) << 16) |
                       (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                       static_cast<unsigned char>(bytes[i + 2]);
    out += kAlphabet[v >> 18];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
    out += kAlphabet[v & 63];
  }
  // One or two bytes are left over. "M" gives "TQ==" and "Ma" gives "TWE="; a length divisible by
  // three adds nothing here.
  if (i < bytes.size()) {
    const bool two = i + 1 < bytes.size();
    const unsigned v = (static_cast<unsigned char>(bytes[i]) << 16) |
                       (two ? static_cast<unsigned char>(bytes[i + 1]) << 8 : 0);
    out += kAlphabet[v >> 18];
    out += kAlphabet[(v >> 12) & 63];
    out += two ? kAlphabet[(v >> 6) & 63] : '=';
    out += '=';
  }
}

// A base64 article of |bytes| (the encoded body), UTF-8 Japanese text in
// lines of 76 characters, as mail and news software sends it.
std::string BuildBase64Article(std::size_t bytes) {
  static const char* const kLines[] = {"ニュースリーダーの本文です。",
                                       "文字コードの話をしましょう。", "Re: 質問があります (test)",
                                       "設定の問題について書きます。"};
  Random random{0x2545F4914F6CDD1Dull};
  std::string out = "220 1 " + MessageId(1) + " article\r\n";
  out.reserve(bytes + 4096);
  out += Header(random, 1, kHugeGroup);
  out +=
      "MIME-Version: 1.0\r\nContent-Type: text/plain; charset=UTF-8\r\n"
      "Content-Transfer-Encoding: base64\r\n\r\n";
  // The size asked for is measured in encoded output, line ends included. Each turn adds 78 bytes,
  // so 100 bytes asked for give two lines, 156 bytes.
  const std::size_t bodyStart = out.size();
  std::string text;
  while (out.size() - bodyStart < bytes) {
    // 57 bytes of text make one line of 76 characters.
    while (text.size() < 57) {
      text += kLines[random.Below(4)];
      text += "\r\n";
    }
    // The cut at 57 bytes may fall inside a UTF-8 character. The rest of it stays in |text| and
    // opens the next line, so the decoded body is whole again. As 57 is 19 times 3, no line
    // carries padding.
    AppendBase64(out, std::string_view(text).substr(0, 57));
    out += "\r\n";
    text.erase(0, 57);
  }
  // No body line can be mistaken for this end mark or needs its first period doubled, since the
  // base64 alphabet has no period.
  out += ".\r\n";
  return out;
}

// Both vectors must have the same length: Session checks a number against the size of |heads| and
// then uses it to index |stats| too.
struct TitleGroup {
  std::vector<std::string> heads;  // index n-1: the whole HEAD reply
  std::vector<std::string> stats;  // index n-1: the STAT reply
};

TitleGroup BuildTitles(std::size_t count) {
  TitleGroup g;
  g.heads.reserve(count);
  g.stats.reserve(count);
  Random random{0xD1B54A32D192ED03ull};
  for (std::size_t n = 1; n <= count; ++n) {
    std::string id = MessageId(n);
    g.stats.push_back("223 " + std::to_string(n) + " " + id + "\r\n");
    // The header's last line ends in CR LF, which puts the "." on a line of its own.
    // Session::Article relies on this exact ending and on the three-digit code in front when it
    // turns the reply into an ARTICLE one.
    g.heads.push_back("221 " + std::to_string(n) + " " + id + "\r\n" +
                      Header(random, n, kTitlesGroup) + ".\r\n");
  }
  return g;
}

// One article of about |bytes| bytes: a header, an empty line and a body of
// text lines, none of which begins with a period. The whole ARTICLE reply.
std::string BuildHugeArticle(std::size_t bytes) {
  Random random{0x2545F4914F6CDD1Dull};
  std::string out = "220 1 " + MessageId(1) + " article\r\n";
  out.reserve(bytes + 4096);
  out += Header(random, 1, kHugeGroup);
  out += "\r\n";
  std::size_t bodyStart = out.size();
  std::string line;
  while (out.size() - bodyStart < bytes) {
    line.clear();
    // The target is 20 to 77 characters, but words are not cut, so a line can run past it: with 76
    // of 77 characters filled, a space and "configure" still follow, making 86.
    std::size_t target = 20 + random.Below(58);
    while (line.size() < target) {
      if (!line.empty()) line += ' ';
      line += kSubjectWords[random.Below(kSubjectWordCount)];
    }
    out += line;
    out += "\r\n";
    // Now and then an empty line, as between paragraphs.
    if (random.Below(12) == 0) out += "\r\n";
  }
  out += ".\r\n";
  return out;
}

struct Data {
  std::string list;
  TitleGroup titles;
  std::string article;
};

// send may take only part of the bytes, so the loop goes on with the rest; the huge article needs
// this. MSG_NOSIGNAL makes a client that has gone away show up as an error, and so as false,
// instead of a SIGPIPE that would end the server.
bool SendAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// Parses a decimal article number; false when there is none.
bool ParseNumber(std::string_view text, std::size_t& n) {
  // Nine digits at most, so the value stays below 1000000000 and cannot overflow. After a failure
  // |n| may hold a part, as 12 for "12x", and must not be used. Zero passes here and is refused by
  // Pick.
  if (text.empty() || text.size() > 9) return false;
  n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    n = n * 10 + static_cast<std::size_t>(c - '0');
  }
  return true;
}

// One client's conversation. It neither closes the socket nor copies the data: main closes |fd|
// after Run returns, and the Data must outlive the session.
class Session {
 public:
  Session(int fd, const Data& data) : m_fd(fd), m_data(data) {}

  void Run() {
    if (!SendAll(m_fd, "200 Tessavar benchmark server ready, posting prohibited\r\n")) return;
    std::string pending;
    char buffer[65536];
    for (;;) {
      ssize_t n = ::recv(m_fd, buffer, sizeof buffer, 0);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return;
      pending.append(buffer, static_cast<std::size_t>(n));
      std::size_t start = 0;
      // One recv may bring several commands or a part of one. From "STAT 1\r\nHEAD" the STAT is
      // answered now, and "HEAD" waits in |pending| for its line end. |line| points into
      // |pending|, so nothing may change that string before Answer returns; the erase comes after
      // the loop.
      for (std::size_t lf; (lf = pending.find('\n', start)) != std::string::npos; start = lf + 1) {
        std::string_view line(pending.data() + start, lf - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (!Answer(line)) return;
      }
      pending.erase(0, start);
      // Only the unfinished rest is measured, after the answered lines are gone. It keeps a client
      // that never sends a line end from filling the memory.
      if (pending.size() > kMaxRequestLine) return;
    }
  }

 private:
  enum class Group { kNone, kTitles, kHuge };

  // True keeps the connection open, also after an error reply; false, after QUIT or a failed send,
  // makes Run return.
  bool Answer(std::string_view line) {
    std::size_t space = line.find(' ');
    // Without a space |space| is npos, and substr then takes the whole line as the verb.
    std::string verb(line.substr(0, space));
    std::string_view arg =
        space == std::string_view::npos ? std::string_view() : line.substr(space + 1);
    for (char& c : verb) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));

    // LIST with an argument is not served and falls through to the 500 reply.
    if (verb == "LIST" && arg.empty()) return SendAll(m_fd, m_data.list);
    if (verb == "GROUP") return SelectGroup(arg);
    if (verb == "STAT") return Stat(arg);
    if (verb == "HEAD") return Head(arg);
    if (verb == "ARTICLE") return Article(arg);
    if (verb == "QUIT") {
      SendAll(m_fd, "205 closing connection. Goodbye.\r\n");
      return false;
    }
    return SendAll(m_fd, "500 command not recognized\r\n");
  }

  std::size_t Count() const {
    switch (m_group) {
      case Group::kTitles:
        return m_data.titles.heads.size();
      case Group::kHuge:
        return 1;
      case Group::kNone:
        break;
    }
    return 0;
  }

  bool SelectGroup(std::string_view name) {
    if (name == kTitlesGroup) {
      m_group = Group::kTitles;
    } else if (name == kHugeGroup) {
      m_group = Group::kHuge;
    } else {
      // An unknown name leaves the selected group and the current article as they were.
      return SendAll(m_fd, "411 no such newsgroup\r\n");
    }
    std::size_t count = Count();
    // In an empty group the current article is 0, which Pick answers with 423.
    m_current = count > 0 ? 1 : 0;
    std::string reply = "211 " + std::to_string(count) + " 1 " + std::to_string(count) + " " +
                        std::string(name) + "\r\n";
    return SendAll(m_fd, reply);
  }

  // The number named, or the current article when none is; 0 when neither.
  bool Pick(std::string_view arg, std::size_t& n) {
    if (m_group == Group::kNone) {
      SendAll(m_fd, "412 no newsgroup selected\r\n");
      return false;
    }
    if (arg.empty()) {
      n = m_current;
    } else if (!ParseNumber(arg, n)) {
      SendAll(m_fd, "501 syntax error\r\n");
      return false;
    }
    if (n < 1 || n > Count()) {
      SendAll(m_fd, "423 no article with that number\r\n");
      return false;
    }
    m_current = n;
    return true;
  }

  bool Stat(std::string_view arg) {
    std::size_t n;
    if (!Pick(arg, n)) return true;
    if (m_group == Group::kTitles) return SendAll(m_fd, m_data.titles.stats[n - 1]);
    return SendAll(m_fd, "223 1 " + MessageId(1) + "\r\n");
  }

  bool Head(std::string_view arg) {
    std::size_t n;
    if (!Pick(arg, n)) return true;
    if (m_group == Group::kTitles) return SendAll(m_fd, m_data.titles.heads[n - 1]);
    std::string_view article(m_data.article);
    std::size_t end = article.find("\r\n\r\n");
    // Cuts the HEAD reply out of the stored ARTICLE reply: the "220" is replaced by "221", and end
    // + 2 keeps the CR LF of the last header line. With the empty line found at offset 500, bytes
    // 3 to 501 are copied, 499 in all.
    std::string reply = "221" + std::string(article.substr(3, end + 2 - 3)) + ".\r\n";
    return SendAll(m_fd, reply);
  }

  bool Article(std::string_view arg) {
    std::size_t n;
    if (!Pick(arg, n)) return true;
    if (m_group == Group::kHuge) return SendAll(m_fd, m_data.article);
    std::string head = m_data.titles.heads[n - 1];
    // Takes three bytes off each end of the HEAD reply, the "221" and the ".\r\n". What is left
    // ends in CR LF, so the added "\r\n" is the empty line before the body.
    std::string reply = "220" + head.substr(3, head.size() - 3 - 3) + "\r\nThis is article " +
                        std::to_string(n) + ".\r\n.\r\n";
    return SendAll(m_fd, reply);
  }

  int m_fd;
  const Data& m_data;
  Group m_group = Group::kNone;
  std::size_t m_current = 0;
};

// The first occurrence of |name| counts. A name in last place has no value after it and gives the
// fallback; a value that does not start with a number gives 0.
std::size_t Option(int argc, char** argv, const char* name, std::size_t fallback) {
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], name) == 0)
      return static_cast<std::size_t>(std::strtoull(argv[i + 1], nullptr, 10));
  }
  return fallback;
}

}  // namespace

int main(int argc, char** argv) {
  const std::size_t port = Option(argc, argv, "--port", 119);
  const std::size_t groups = Option(argc, argv, "--groups", 1000000);
  const std::size_t titles = Option(argc, argv, "--titles", 20000);
  const std::size_t articleBytes = Option(argc, argv, "--article-bytes", 64u << 20);
  const int idleMs = static_cast<int>(Option(argc, argv, "--idle-seconds", 60) * 1000);

  // Has to come before the data is built, because Header reads g_encoded for each subject.
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--encoded") == 0) g_encoded = true;
  }
  Data data{BuildList(groups), BuildTitles(titles),
            g_encoded ? BuildBase64Article(articleBytes) : BuildHugeArticle(articleBytes)};

  int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  // The value that switches on both socket options: SO_REUSEADDR lets a new run bind the port
  // while old connections are still in TIME_WAIT, and TCP_NODELAY sends small replies at once
  // instead of holding them back to fill a packet.
  int one = 1;
  ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<std::uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::listen(listener, 16) != 0) {
    std::perror("bench server: bind/listen");
    return 1;
  }
  std::printf("ready list_bytes=%zu titles=%zu article_bytes=%zu\n", data.list.size(), titles,
              data.article.size());
  // Standard output is fully buffered when it is a pipe, so without the flush a waiting program
  // would not see the line. The port already listens by now, so it can connect as soon as it reads
  // it.
  std::fflush(stdout);

  for (int served = 0; served < kMaxConnections; ++served) {
    pollfd p{listener, POLLIN, 0};
    // The idle time starts anew on each turn and does not run during a session, since Run returns
    // only when that client is done. Meanwhile new clients wait in the listen queue. A result of 0
    // means that the time is up.
    int r = ::poll(&p, 1, idleMs);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    int fd = ::accept(listener, nullptr, nullptr);
    if (fd < 0) continue;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    Session(fd, data).Run();
    ::shutdown(fd, SHUT_RDWR);
    ::close(fd);
  }
  ::close(listener);
  return 0;
}
