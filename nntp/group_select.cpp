// GROUP: selecting the current group.
#include <string_view>

#include "fields.h"
#include "nntp.h"
#include "number.h"

bool CNNTP::Group(std::string name) {
  if (!m_connected) return false;
  SendCommand("GROUP " + name + "\r\n");
  ReadStatusLine(m_status);

  // "211 count first last name": the code and the count are skipped; the
  // numbers are taken whatever the code, 0 where a field is missing.
  std::string_view rest(m_status);
  SkipSpaces(rest);
  TakeField(rest);
  m_currentGroup.SetName(std::move(name));
  TakeField(rest);
  m_currentGroup.SetFirst(ToNumber(TakeField(rest)));
  m_currentGroup.SetLast(ToNumber(TakeField(rest)));
  return true;
}
