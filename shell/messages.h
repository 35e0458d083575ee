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

extern const char kConnectionClosed[];
extern const char kConnectionTimedOut[];
extern const char kConnectionStopped[];
extern const char kServerSaid[];
extern const char kReconnected[];
extern const char kReconnectFailed[];
extern const char kReplyCut[];

extern const char kHelpHeader[];
constexpr std::size_t kHelpLineCount = 13;
extern const char* const kHelpLines[kHelpLineCount];

}  // namespace messages
