// The program's own texts. The Japanese ones are Shift_JIS bytes.
#pragma once

#include <cstddef>

namespace messages {

inline constexpr char kBanner[] = "Tessavar 02";
inline constexpr char kBreak[] = "break";
inline constexpr char kGroupsSuffix[] = "groups";

extern const char kInvalidCommand[];
extern const char kLogFilePrefix[];
extern const char kLogStartedSuffix[];
// A command ran out of memory: the program ends.
extern const char kOutOfMemory[];

extern const char kTlsUnknownIssuer[];
extern const char kTlsExpired[];
extern const char kTlsWrongName[];
extern const char kTlsUntrusted[];
extern const char kTlsHandshake[];

extern const char kUserInfoRefused[];
extern const char kNetrcRefused[];
extern const char kNetrcUnsafe[];
extern const char kUserPrompt[];
extern const char kPasswordPrompt[];
extern const char kPasswordInClear[];
extern const char kSendInClearQuestion[];
extern const char kTypedAheadDropped[];
extern const char kLoggedIn[];
extern const char kLoginRejected[];
extern const char kEncryptionRequired[];
extern const char kNotPermitted[];

extern const char kHelpHeader[];
constexpr std::size_t kHelpLineCount = 13;
extern const char* const kHelpLines[kHelpLineCount];

// The prompt: the history file refused (its path follows), a completion
// with too many choices (their number follows), and the lines after a
// failure at a terminal in the reading view.
extern const char kHistoryRefused[];
extern const char kTooManyChoices[];
extern const char kHintUnresolved[];
extern const char kHintRefused[];
extern const char kHintNotConnected[];
extern const char kHintNoGroup[];
extern const char kHintInvalidCommand[];
// What --help prints.
constexpr std::size_t kUsageLineCount = 14;
extern const char* const kUsageLines[kUsageLineCount];

}  // namespace messages
