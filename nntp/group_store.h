// The group list as LIST delivers it: the entry lines, each without its line
// end, one after the other in one growing buffer, and an index of where each
// one ends. Storing a line is one copy into the buffer and one offset; there
// is no record and no allocation per group, so that a list of a million
// groups costs little more memory than its own bytes. The fields of an entry
// are read from its line when they are asked for.
//
// It is LIST's reply block: the lines as received (a stuffed period kept),
// where each one starts and ends, and only whole lists, since a list whose
// closing line never came is dropped; so a list is held once, not also as a
// ReplyBlock (reply_block.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// The three fields of a LIST line, as the group list keeps them: the name up
// to the first space, then the first and the last article number, separated
// by runs of spaces (only spaces); a missing number is 0.
struct ListLineFields {
  std::string_view name;
  std::int32_t first;
  std::int32_t last;
};
ListLineFields ParseListLine(std::string_view line);

// The name alone: everything before the first space of the line.
std::string_view ListLineName(std::string_view line);

// A growing array of bytes or numbers, held with malloc and grown with
// realloc to twice its room (|first| elements at least): a large one then
// grows by remapping its pages where the system can (glibc does), not by a
// copy that would hold, and touch, the old and the new room at once.
template <typename T, std::size_t first>
class GrowingArray {
 public:
  static constexpr std::size_t kFirstRoom = first;

  GrowingArray() = default;
  GrowingArray(const GrowingArray&) = delete;
  GrowingArray& operator=(const GrowingArray&) = delete;
  ~GrowingArray() { Free(); }

  // Room for |more| elements after the used ones; throws std::bad_alloc,
  // changing nothing, when there is none.
  void Reserve(std::size_t more);
  // Appends |count| elements; the room must have been reserved.
  void AppendReserved(const T* data, std::size_t count);
  // Forgets the elements and keeps the room.
  void Clear() { m_size = 0; }

  std::size_t Size() const { return m_size; }
  const T* Data() const { return m_data; }
  const T& operator[](std::size_t index) const { return m_data[index]; }

 private:
  void Free();

  T* m_data = nullptr;
  std::size_t m_size = 0;
  std::size_t m_capacity = 0;
};

class CGroupStore {
 public:
  // One stored entry: a view of its line inside the store, valid until the
  // store next changes.
  class Entry {
   public:
    explicit Entry(std::string_view line) : m_line(line) {}
    std::string_view GetLine() const { return m_line; }
    std::string_view GetName() const { return ListLineName(m_line); }
    std::int32_t GetFirst() const { return ParseListLine(m_line).first; }
    std::int32_t GetLast() const { return ParseListLine(m_line).last; }

   private:
    std::string_view m_line;
  };

  // A read-only walk over the entries in stored order.
  class Iterator {
   public:
    // Lets it->GetName() work on an entry made on the fly.
    struct Arrow {
      Entry entry;
      const Entry* operator->() const { return &entry; }
    };

    Iterator(const CGroupStore* store, std::size_t index) : m_store(store), m_index(index) {}
    Entry operator*() const { return (*m_store)[m_index]; }
    Arrow operator->() const { return Arrow{**this}; }
    Entry operator[](std::ptrdiff_t offset) const {
      return (*m_store)[m_index + static_cast<std::size_t>(offset)];
    }
    Iterator& operator++() {
      ++m_index;
      return *this;
    }
    bool operator==(const Iterator& other) const { return m_index == other.m_index; }
    bool operator!=(const Iterator& other) const { return m_index != other.m_index; }
    std::ptrdiff_t operator-(const Iterator& other) const {
      return static_cast<std::ptrdiff_t>(m_index) - static_cast<std::ptrdiff_t>(other.m_index);
    }

   private:
    const CGroupStore* m_store;
    std::size_t m_index;
  };

  // The first room of the bytes (one receive's worth) and of the index.
  static constexpr std::size_t kFirstBytes = 64 * 1024;
  static constexpr std::size_t kFirstEntries = 4096;

  CGroupStore() = default;
  CGroupStore(const CGroupStore&) = delete;
  CGroupStore& operator=(const CGroupStore&) = delete;

  // Stores a copy of |line| as the next entry.
  void Append(std::string_view line);
  // Forgets every entry; the buffer and the index keep their capacity for
  // the next list.
  void Clear();

  std::size_t Size() const { return m_ends.Size(); }
  bool Empty() const { return m_ends.Size() == 0; }
  Entry operator[](std::size_t index) const {
    const std::size_t start = StartOf(index);
    return Entry(std::string_view(m_bytes.Data() + start, m_ends[index] - start));
  }
  Iterator begin() const { return Iterator(this, 0); }
  Iterator end() const { return Iterator(this, m_ends.Size()); }

  // Every entry line, one after the other, without anything between them.
  std::string_view Bytes() const { return std::string_view(m_bytes.Data(), m_bytes.Size()); }
  // The entry whose line holds byte |offset| of Bytes(); the entry after
  // an empty one when that holds none. It is looked for from entry |from|
  // on, which must not begin after |offset|, in steps that double: a walk
  // to ever later offsets, the search's, costs little more per hit than the
  // distance it moves, however many entries there are.
  std::size_t EntryAt(std::size_t offset, std::size_t from = 0) const;
  // Where entry |index| begins and ends in Bytes().
  std::size_t StartOf(std::size_t index) const { return index == 0 ? 0 : m_ends[index - 1]; }
  std::size_t EndOf(std::size_t index) const { return m_ends[index]; }

 private:
  GrowingArray<char, kFirstBytes> m_bytes;
  // Where each entry ends in m_bytes, and the next one begins.
  GrowingArray<std::size_t, kFirstEntries> m_ends;
};
