/*
 * Keeps the group list as one run of bytes plus the end offset of each line, and turns byte
 * offsets back into entries. Append reserves room in both arrays and then fills them, so the two
 * stay in step. Fields are split out of a line only on request, as views into it.
 */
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

template <typename T, std::size_t first>
void GrowingArray<T, first>::Reserve(std::size_t more) {
  if (m_capacity - m_size >= more) return;
  // Since the old capacity is below m_size + more here, this bound keeps both the doubling and the
  // byte count below from overflowing.
  if (more > SIZE_MAX / sizeof(T) / 2 - m_size) throw std::bad_alloc();
  const std::size_t capacity = std::max({m_capacity * 2, m_size + more, first});
  // A failed realloc leaves the old block valid, so m_data is replaced only after the null check.
  void* grown = std::realloc(m_data, capacity * sizeof(T));
  if (grown == nullptr) throw std::bad_alloc();
  m_data = static_cast<T*>(grown);
  m_capacity = capacity;
}

template <typename T, std::size_t first>
void GrowingArray<T, first>::AppendReserved(const T* data, std::size_t count) {
  if (count != 0) std::memcpy(m_data + m_size, data, count * sizeof(T));
  m_size += count;
}

template <typename T, std::size_t first>
void GrowingArray<T, first>::Free() {
  std::free(m_data);
}

// The member templates are defined in this file alone, so each array type used elsewhere must be
// instantiated here.
template class GrowingArray<char, CGroupStore::kFirstBytes>;
template class GrowingArray<std::size_t, CGroupStore::kFirstEntries>;

void CGroupStore::Append(std::string_view line) {
  // Both rooms are made before anything changes, so a failed one leaves the
  // store as it was.
  m_bytes.Reserve(line.size());
  m_ends.Reserve(1);
  const std::size_t end = m_bytes.Size() + line.size();
  m_bytes.AppendReserved(line.data(), line.size());
  m_ends.AppendReserved(&end, 1);
}

void CGroupStore::Clear() {
  m_bytes.Clear();
  m_ends.Clear();
}

// With ends 3, 5, 9, 12 and offset 9 from entry 0, low moves to 1 and then 3, and the search of
// the last entry returns 3. An offset at or past the last end gives Size().
std::size_t CGroupStore::EntryAt(std::size_t offset, std::size_t from) const {
  const std::size_t* ends = m_ends.Data();
  const std::size_t size = m_ends.Size();
  // Every entry before |low| ends at or before |offset|; the step doubles
  // while the entry at its far end does too.
  std::size_t low = from, step = 1;
  while (step < size - low && ends[low + step - 1] <= offset) {
    low += step;
    step *= 2;
  }
  const std::size_t high = std::min(size, low + step);
  // upper_bound wants an end strictly greater than |offset|: a byte at one entry's end belongs to
  // the next, and empty entries are passed over.
  return static_cast<std::size_t>(std::upper_bound(ends + low, ends + high, offset) - ends);
}
