// The session's read marks and subscriptions, kept in the newsrc file of
// the server logged on to: the file that NEWSRC names, or else .newsrc-HOST
// in the home folder (HOME; USERPROFILE on Windows), HOST being the logon's
// host as typed, in lower case, made safe as a file name.
//
// Marks are saved after each command that made one (SaveNewsrc, called by
// the interpreter). A save takes the file's lock, reads the file as it is
// now, adds this session's marks and subscriptions to it and puts the result
// in its place whole: so a second reader's marks are never lost, and the
// file is never seen half-written. A file that cannot be read is refused
// with a line that names it (and the line at fault), and is left as it is:
// the session then keeps no marks. A file that cannot be written is
// reported, and the marks wait in memory for the next save.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "newsrc.h"

// The file name's part for |host|: lower case, every byte other than a
// letter, a digit, '-' or '.' made '_', and no ".." left, so that it
// never names another folder.
std::string NewsrcHostPart(const std::string& host);

// The path of the newsrc file for |host|, or empty when there is none to
// use (no NEWSRC and no home folder).
std::string NewsrcPath(const std::string& host);

// After a logon to |host|: saves what waits for the file in use, then reads
// the file for |host|, printing why when it is refused.
void OpenNewsrc(const std::string& host);
// Writes the marks made since the last save, if any; a failure is printed.
void SaveNewsrc();
// Forgets the file and every mark: as before any logon.
void CloseNewsrc();

// Whether marks are kept: a logon was made and its file was not refused.
bool NewsrcInUse();
bool IsRead(const std::string& group, std::int64_t number);
// The articles of |group| read so far, or null when the file has no line
// for it (or no file is in use).
const newsrc::ReadSet* ReadArticles(const std::string& group);
void MarkRead(const std::string& group, std::int64_t first, std::int64_t last);
void SetSubscribed(const std::string& group, bool subscribed);
std::vector<std::string> SubscribedGroups();
