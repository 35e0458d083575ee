#include "group_store.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#include "fields.h"
#include "number.h"

ListLineFields ParseListLine(std::string_view line) {
  std::string_view rest = line;
  ListLineFields fields;
  fields.name = TakeField(rest);
  fields.first = ToNumber(TakeField(rest));
  fields.last = ToNumber(TakeField(rest));
  return fields;
}

std::string_view ListLineName(std::string_view line) { return line.substr(0, line.find(' ')); }

CGroupStore::~CGroupStore() { std::free(m_bytes); }

void CGroupStore::Reserve(std::size_t more) {
  if (m_capacity - m_used >= more) return;
  if (more > SIZE_MAX / 2 - m_used) throw std::bad_alloc();
  const std::size_t capacity = std::max({m_capacity * 2, m_used + more, kFirstBytes});
  void* grown = std::realloc(m_bytes, capacity);
  if (grown == nullptr) throw std::bad_alloc();
  m_bytes = static_cast<char*>(grown);
  m_capacity = capacity;
}

void CGroupStore::Append(std::string_view line) {
  // Both growths come before anything changes, so a failed one leaves the
  // store as it was.
  Reserve(line.size());
  m_ends.push_back(m_used + line.size());
  if (!line.empty()) std::memcpy(m_bytes + m_used, line.data(), line.size());
  m_used += line.size();
}

void CGroupStore::Clear() {
  m_used = 0;
  m_ends.clear();
}

std::size_t CGroupStore::EntryAt(std::size_t offset) const {
  return static_cast<std::size_t>(std::upper_bound(m_ends.begin(), m_ends.end(), offset) -
                                  m_ends.begin());
}
