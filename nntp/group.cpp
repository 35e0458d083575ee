// The newsgroup record and its parse of a LIST line.
#include <string_view>

#include "fields.h"
#include "nntp.h"
#include "number.h"

CNNTP::CGroup::CGroup() : m_first(-1), m_last(-1) {}

CNNTP::CGroup::CGroup(std::string line) : m_first(-1), m_last(-1) { Parse(std::move(line)); }

bool CNNTP::CGroup::SetName(std::string name) {
  m_name = std::move(name);
  return true;
}

bool CNNTP::CGroup::SetFirst(int first) {
  m_first = first;
  return true;
}

bool CNNTP::CGroup::SetLast(int last) {
  m_last = last;
  return true;
}

bool CNNTP::CGroup::Parse(std::string line) {
  std::string_view rest(line);
  std::string_view name = TakeField(rest);
  m_first = ToNumber(TakeField(rest));
  m_last = ToNumber(TakeField(rest));
  m_name.assign(name.data(), name.size());
  return true;
}
