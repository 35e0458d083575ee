// The newsgroup record and its parse of a LIST line.
#include "nntp.h"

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

// The parsed name is a view into |line|, so it is copied into m_name before the parameter is
// destroyed. An empty line is accepted too and gives an empty name.
bool CNNTP::CGroup::Parse(std::string line) {
  const ListLineFields fields = ParseListLine(line);
  m_first = fields.first;
  m_last = fields.last;
  m_name.assign(fields.name.data(), fields.name.size());
  return true;
}
