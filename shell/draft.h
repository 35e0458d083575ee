// The draft of an article, as the user edits it: the header lines that may
// be edited, an empty line, the body. Built for a new article or for a
// follow-up to one the reading view rendered, read back after the editor,
// and checked before it is posted. All text here is UTF-8.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "../view/compose_encoding.h"

// Who writes: the From line, and what the environment adds.
struct DraftAuthor {
  std::string from;
  std::string organization;  // empty: no Organization line
  std::string signature;     // empty: none; else put after "-- "
};

struct Draft {
  std::string text;         // what the editor gets
  std::string references;   // a follow-up's References, added when posting
  std::string attribution;  // the line above a follow-up's quote
};

Draft NewArticleDraft(std::string_view group, const DraftAuthor& author);

// The follow-up to |rendered|, an article as view::RenderArticle renders it.
// False when its Followup-To asks for replies by mail (poster).
bool FollowupDraft(std::string_view rendered, const DraftAuthor& author, Draft& draft);

// "Re: " before |subject|, unless it begins with one already.
std::string ReplySubject(std::string_view subject);

// The parent's References, then its |messageId|; while "References: " and
// them would pass 998 bytes, the oldest but the first are dropped (RFC 5537,
// 3.4.4).
std::string JoinReferences(std::string_view parentReferences, std::string_view messageId);

struct ParsedDraft {
  std::vector<view::ComposeField> fields;  // in order, those with a value
  std::string body;                        // lines ending in LF
  std::size_t bodyLine = 1;                // the draft's line (from 1) where it starts
  bool malformed = false;                  // a header line without a name
};

// Reads the edited draft (a byte order mark at its start left out): its
// header lines up to the first empty line
// (continuation lines joined to theirs), then the body. Fields that the
// encoding sets itself (MIME-Version, Content-*) are left out.
ParsedDraft ParseDraft(std::string_view text);

// The value of the field |name| (any case); empty when there is none.
std::string FieldValue(const ParsedDraft& draft, std::string_view name);

enum class DraftVerdict {
  kPostable,
  kMalformedHeader,  // refused: kept
  kNoNewsgroups,     // refused: kept
  kNoSubject,        // refused: kept
  kEmptyBody,        // nothing to post
  kOnlyQuoted,       // nothing to post
};

// The checks before posting. The body's text is what comes before the
// signature's "-- " line; only quoted text is quoted lines, the
// |attribution| and empty lines.
DraftVerdict CheckDraft(const ParsedDraft& draft, std::string_view attribution);

// The most bytes a line of an article may have (RFC 5322, 2.1.1), and the
// columns past which a body line gets a warning.
constexpr std::size_t kMaxWireLineBytes = 998;
constexpr std::size_t kWarnedColumns = 79;

// Whether a line of |article| (lines ending in CR LF) is longer than
// kMaxWireLineBytes.
bool HasOverlongLine(std::string_view article);

// The columns |line| takes at a Japanese terminal: ASCII and half-width
// katakana one each, the rest (what Shift_JIS writes in two bytes) two.
std::size_t Columns(std::string_view line);

// The number (from 1) of the first line of the draft's |body| wider than
// kWarnedColumns, 0 when there is none.
std::size_t FirstWideLine(std::string_view body);
