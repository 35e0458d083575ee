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
// A line of an HDR or OVER reply could not be read: the listing ends.
extern const char kSubjectReplyBroken[];
// The compressed stream from the server was corrupt or cut off.
extern const char kCompressionBroken[];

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
// The pager's question after each screenful.
extern const char kPagerPrompt[];
// post and followup.
extern const char kComposeNeedsTerminal[];
extern const char kComposeNoGroup[];
extern const char kPostingNotAllowed[];
extern const char kFollowupToPoster[];
extern const char kEditorFailed[];
extern const char kDraftFileFailed[];
extern const char kDraftUnchanged[];
extern const char kDraftEmptyBody[];
extern const char kDraftOnlyQuoted[];
extern const char kDraftMalformedHeader[];
extern const char kDraftNoNewsgroups[];
extern const char kDraftNoSubject[];
extern const char kDraftLineTooLong[];
extern const char kDraftWideLine[];
extern const char kPostInUtf8[];
extern const char kPostQuestion[];
extern const char kPostCancelled[];
extern const char kPosted[];
extern const char kPostRefused[];
extern const char kPostFailed[];
extern const char kDraftSaved[];
extern const char kDraftNotSaved[];

extern const char kHelpHeader[];
constexpr std::size_t kHelpLineCount = 13;
extern const char* const kHelpLines[kHelpLineCount];
// The lines of post and followup, after the others.
constexpr std::size_t kPostHelpLineCount = 2;
extern const char* const kPostHelpLines[kPostHelpLineCount];

// newsrc
extern const char kNewsrcBadLine[];
extern const char kNewsrcUnreadable[];
extern const char kNewsrcNotSaved[];
extern const char kNoUnreadArticle[];
extern const char kSubscribed[];
extern const char kUnsubscribed[];
extern const char kNoNewsrc[];
extern const char kThreadNotFound[];
constexpr std::size_t kNewsrcHelpLineCount = 8;
extern const char* const kNewsrcHelpLines[kNewsrcHelpLineCount];

// The prompt: the history file refused (its path follows), a completion
// with too many choices (their number follows), and the lines after a
// failure at a terminal in the reading view (the two on the connection and
// the group also said by post, followup and the read marks' commands).
extern const char kHistoryRefused[];
extern const char kTooManyChoices[];
extern const char kHintUnresolved[];
extern const char kHintRefused[];
extern const char kHintNotConnected[];
extern const char kHintNoGroup[];
extern const char kHintInvalidCommand[];
// A logon whose connect the user ended.
extern const char kHintConnectStopped[];
// What --help prints.
constexpr std::size_t kUsageLineCount = 14;
extern const char* const kUsageLines[kUsageLineCount];

}  // namespace messages
