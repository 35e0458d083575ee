// Read marks and subscriptions in the .newsrc format that tin and slrn read
// and write: one line per group, "name: 1-4,7" when subscribed, "name! 1-4,7"
// when not, the numbers being the articles read. Other lines (an "options"
// line, blank lines, comments) are kept as they are. Pure: no files, no
// console.
//
// Every line that nothing changed is written back byte for byte, with its
// own line end, in its place; a changed group line is written anew as
// "name: RANGES" (or "name! RANGES"); new groups go at the end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace newsrc {

// A set of article numbers as disjoint, sorted ranges; adjacent ranges are
// joined, so its size is bounded by the text it was read from and by the
// marks made since.
class ReadSet {
 public:
  using Number = std::int64_t;

  // Reads "1-4,7": items separated by commas (blanks around them allowed,
  // empty items skipped), each N or N-M. Overlapping and unordered items
  // are joined; a range whose end is below its start marks nothing; a
  // number too large for 64 bits counts as the largest. False on any other
  // byte; the set is then unchanged.
  bool Parse(std::string_view text);

  void Add(Number first, Number last);
  void Add(Number number) { Add(number, number); }
  // Adds every number of |other|.
  void Add(const ReadSet& other);
  bool Contains(Number number) const;
  // How many of first..last are in the set.
  Number CountIn(Number first, Number last) const;
  // The smallest number in from..last that is not in the set, if any.
  std::optional<Number> FirstMissing(Number from, Number last) const;
  // "1-4,7"; empty for the empty set.
  std::string Format() const;
  bool Empty() const { return m_ranges.empty(); }
  const std::vector<std::pair<Number, Number>>& Ranges() const { return m_ranges; }

  bool operator==(const ReadSet& other) const { return m_ranges == other.m_ranges; }

 private:
  std::vector<std::pair<Number, Number>> m_ranges;
};

// What a session changed: for each group the articles it marked, and the
// subscription it set. Applied to the file as it is on disk when saving, so
// that a second reader's marks are kept (marks are only ever added).
class Changes {
 public:
  struct Group {
    ReadSet marked;
    std::optional<bool> subscribed;
  };
  void Mark(const std::string& group, ReadSet::Number first, ReadSet::Number last);
  void Subscribe(const std::string& group, bool subscribed);
  bool Empty() const { return m_groups.empty(); }
  void Clear() { m_groups.clear(); }
  // In name order: the order in which new groups are appended.
  const std::map<std::string, Group>& Groups() const { return m_groups; }

 private:
  std::map<std::string, Group> m_groups;
};

class File {
 public:
  // The largest file read: far beyond the file of a reader of every group
  // of a large server. Its lines take at most some 40 times its size in
  // memory (a file of nothing but tiny group lines), other lines nothing
  // beyond their bytes.
  static constexpr std::size_t kMaxFileBytes = 16 * 1024 * 1024;

  struct GroupState {
    bool subscribed = false;
    ReadSet read;
  };

  // Reads the whole text of a newsrc file, of at most kMaxFileBytes. On
  // failure returns nothing and sets |badLine| to the number (from 1) of the
  // first line that is no group line, options line, comment or blank line
  // (0 for a text that is too long).
  static std::optional<File> Parse(std::string_view text, std::size_t& badLine);

  // The file's text: unchanged lines as they were, changed ones anew, new
  // groups at the end, each line with its own line end (new ones with LF).
  std::string Format() const;

  // The state of |group|, or null when the file has no line for it. When a
  // file names a group twice, its first line counts and the others are
  // kept as they are.
  const GroupState* Find(const std::string& group) const;
  // The groups that are subscribed, in the file's order.
  std::vector<std::string> Subscribed() const;

  // Adds |changes| to the file; a group not in it is appended, subscribed
  // only when the changes say so.
  void Apply(const Changes& changes);

 private:
  // One group's line: the first line of each group in the file, in the
  // file's order, then the groups added. Every other line (and a second
  // line for a group) is only bytes of m_text, written back as they are,
  // so that the memory the file takes is bounded by its size.
  struct Entry {
    // The line in m_text, without its end; offsets in 32 bits, as the file
    // is read only up to kMaxFileBytes.
    std::uint32_t begin = 0;
    std::uint32_t length = 0;
    std::uint32_t nameLength = 0;  // the name at the line's start
    std::uint8_t endLength = 0;    // 0 (the last line, or an added group), 1 (LF) or 2 (CR LF)
    bool changed = false;
    // An added group's name; null for a line of the file.
    std::unique_ptr<std::string> added;
    GroupState state;
  };

  static constexpr std::size_t kNoEntry = static_cast<std::size_t>(-1);

  std::string_view NameOf(const Entry& entry) const;
  // Where |group| is, or would go, in m_byName.
  std::vector<std::size_t>::const_iterator NamePlace(std::string_view group) const;
  // The index of |group|'s entry, or kNoEntry.
  std::size_t IndexOf(std::string_view group) const;
  // The entry of |group|, added when there is none.
  Entry& EntryOf(const std::string& group);
  // Fills m_byName.
  void SortByName();
  void Mark(const std::string& group, const ReadSet& marked);
  void SetSubscribed(const std::string& group, bool subscribed);

  std::string m_text;  // the file as read
  std::vector<Entry> m_entries;
  std::vector<std::size_t> m_byName;  // indices of m_entries, in name order
};

}  // namespace newsrc
