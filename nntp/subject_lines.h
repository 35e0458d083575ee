// The lines of the replies that give many articles' subjects in one block:
// HDR Subject and XHDR Subject ("number SP subject"), OVER and XOVER
// ("number TAB subject TAB from TAB ..."). A pure function of the line, so
// that it can be fuzzed alone.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The request forms, in the order they are tried.
enum class SubjectForm { kHdr, kOver, kXhdr, kXover, kHead };

// One line read: the article number, and the subject as the server gave it
// (an empty one when the article has none).
struct SubjectLine {
  std::int64_t number = 0;
  std::string_view subject;
};

// Reads |line| (without its line end) of a |form| reply to a request for the
// articles after..last: true when it is well formed and its article number
// lies above |after| (the number of the line before, or the range's first
// number less one) and not above |last|, so that no subject can be shown
// for an article it does not belong to. A subject must hold no CR (the
// server turns it into a space); over OVER and XOVER it ends at the next
// TAB, which must come.
bool ParseSubjectLine(SubjectForm form, std::string_view line, std::int64_t after,
                      std::int64_t last, SubjectLine& parsed);

// The subject text of the reading view, the same whatever gave it: a
// header field body as HEAD gives it (folded lines after CR LF), or an
// HDR or OVER field. Unfolded, each TAB, CR and LF a space, as the server
// makes it for HDR and OVER (RFC 3977, 8.3.2); the white space in front
// taken away, and one space put there in its place when any text is left,
// as in front of a subject that HEAD gives.
std::string ViewSubjectText(std::string_view field);
