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
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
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
  struct GroupState {
    bool subscribed = false;
    ReadSet read;
  };

  // Reads the whole text of a newsrc file. On failure returns nothing and
  // sets |badLine| to the number (from 1) of the first line that is no
  // group line, options line, comment or blank line.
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
  struct Line {
    std::string bytes;  // as read, without the line end
    std::string end;    // "\n", "\r\n", or "" for a last line without one
    bool isGroup = false;
    bool changed = false;
    std::string name;
    GroupState state;
  };

  void Mark(const std::string& group, const ReadSet& marked);
  void SetSubscribed(const std::string& group, bool subscribed);
  Line& LineOf(const std::string& group);

  std::vector<Line> m_lines;
  std::unordered_map<std::string, std::size_t> m_index;  // the first line of each group
};

}  // namespace newsrc
