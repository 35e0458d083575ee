#include "newsrc.h"

#include <algorithm>
#include <iterator>
#include <limits>
#include <numeric>
#include <unordered_set>

namespace newsrc {
namespace {

using Number = ReadSet::Number;
constexpr Number kLargest = std::numeric_limits<Number>::max();

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

void SkipBlanks(std::string_view& text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
}

// Decimal digits at the front of |text|, saturating at kLargest; false when
// there are none.
bool TakeNumber(std::string_view& text, Number& number) {
  if (text.empty() || !IsDigit(text.front())) return false;
  number = 0;
  while (!text.empty() && IsDigit(text.front())) {
    const int digit = text.front() - '0';
    number = number > (kLargest - digit) / 10 ? kLargest : number * 10 + digit;
    text.remove_prefix(1);
  }
  return true;
}

// Sorts and joins overlapping and adjacent ranges.
void Normalize(std::vector<std::pair<Number, Number>>& ranges) {
  std::sort(ranges.begin(), ranges.end());
  std::size_t kept = 0;
  for (const auto& range : ranges) {
    if (kept > 0 &&
        (ranges[kept - 1].second == kLargest || range.first <= ranges[kept - 1].second + 1)) {
      ranges[kept - 1].second = std::max(ranges[kept - 1].second, range.second);
    } else {
      ranges[kept++] = range;
    }
  }
  ranges.resize(kept);
}

bool StartsWithWord(std::string_view line, std::string_view word) {
  return line.compare(0, word.size(), word) == 0 &&
         (line.size() == word.size() || IsBlank(line[word.size()]));
}

bool IsOpaqueLine(std::string_view line) {
  std::string_view rest = line;
  SkipBlanks(rest);
  return rest.empty() || line.front() == '#' || StartsWithWord(line, "options");
}

}  // namespace

bool ReadSet::Parse(std::string_view text) {
  std::vector<std::pair<Number, Number>> ranges;
  for (;;) {
    SkipBlanks(text);
    if (text.empty()) break;
    if (text.front() == ',') {
      text.remove_prefix(1);
      continue;
    }
    Number first;
    if (!TakeNumber(text, first)) return false;
    Number last = first;
    SkipBlanks(text);
    if (!text.empty() && text.front() == '-') {
      text.remove_prefix(1);
      SkipBlanks(text);
      if (!TakeNumber(text, last)) return false;
      SkipBlanks(text);
    }
    if (!text.empty() && text.front() != ',') return false;
    if (first <= last) ranges.emplace_back(first, last);
  }
  ranges.insert(ranges.end(), m_ranges.begin(), m_ranges.end());
  Normalize(ranges);
  m_ranges = std::move(ranges);
  return true;
}

void ReadSet::Add(Number first, Number last) {
  if (first > last) return;
  // The ranges that touch first..last are replaced by their union.
  auto begin = std::lower_bound(m_ranges.begin(), m_ranges.end(), first,
                                [](const std::pair<Number, Number>& range, Number value) {
                                  return range.second != kLargest && range.second + 1 < value;
                                });
  auto end = begin;
  while (end != m_ranges.end() && (last == kLargest || end->first <= last + 1)) {
    first = std::min(first, end->first);
    last = std::max(last, end->second);
    ++end;
  }
  if (begin == end) {
    m_ranges.insert(begin, {first, last});
    return;
  }
  *begin = {first, last};
  m_ranges.erase(begin + 1, end);
}

void ReadSet::Add(const ReadSet& other) {
  if (other.m_ranges.empty()) return;
  m_ranges.insert(m_ranges.end(), other.m_ranges.begin(), other.m_ranges.end());
  Normalize(m_ranges);
}

bool ReadSet::Contains(Number number) const {
  auto after = std::upper_bound(
      m_ranges.begin(), m_ranges.end(), number,
      [](Number value, const std::pair<Number, Number>& range) { return value < range.first; });
  return after != m_ranges.begin() && std::prev(after)->second >= number;
}

Number ReadSet::CountIn(Number first, Number last) const {
  Number count = 0;
  for (const auto& range : m_ranges) {
    const Number from = std::max(first, range.first);
    const Number to = std::min(last, range.second);
    if (from <= to) count += to - from + 1;
  }
  return count;
}

std::optional<Number> ReadSet::FirstMissing(Number from, Number last) const {
  for (Number n = from; n <= last;) {
    auto after = std::upper_bound(
        m_ranges.begin(), m_ranges.end(), n,
        [](Number value, const std::pair<Number, Number>& range) { return value < range.first; });
    if (after == m_ranges.begin() || std::prev(after)->second < n) return n;
    if (std::prev(after)->second >= last) return std::nullopt;
    n = std::prev(after)->second + 1;
  }
  return std::nullopt;
}

std::string ReadSet::Format() const {
  std::string text;
  for (const auto& range : m_ranges) {
    if (!text.empty()) text += ',';
    text += std::to_string(range.first);
    if (range.second != range.first) text += '-' + std::to_string(range.second);
  }
  return text;
}

void Changes::Mark(const std::string& group, Number first, Number last) {
  m_groups[group].marked.Add(first, last);
}

void Changes::Subscribe(const std::string& group, bool subscribed) {
  m_groups[group].subscribed = subscribed;
}

std::optional<File> File::Parse(std::string_view text, std::size_t& badLine) {
  if (text.size() > kMaxFileBytes) {
    badLine = 0;
    return std::nullopt;
  }
  File file;
  file.m_text = std::string(text);
  const std::string_view all(file.m_text);
  // The names met so far, as views of the text, which stays where it is
  // while it is read: a second line for a group makes no entry.
  std::unordered_set<std::string_view> seen;
  for (std::size_t begin = 0, number = 1; begin < all.size(); ++number) {
    const std::size_t lf = all.find('\n', begin);
    std::size_t length = (lf == std::string_view::npos ? all.size() : lf) - begin;
    std::size_t endLength = 0;
    if (lf != std::string_view::npos) {
      endLength = 1;
      if (length > 0 && all[lf - 1] == '\r') {
        --length;
        endLength = 2;
      }
    }
    const std::string_view line = all.substr(begin, length);
    Entry entry;
    entry.begin = static_cast<std::uint32_t>(begin);
    entry.length = static_cast<std::uint32_t>(length);
    entry.endLength = static_cast<std::uint8_t>(endLength);
    begin += length + endLength;
    if (IsOpaqueLine(line)) continue;
    const std::size_t mark = line.find_first_of(":!");
    const std::string_view name = line.substr(0, mark);
    if (mark == std::string_view::npos || name.empty() ||
        std::any_of(name.begin(), name.end(), IsBlank) ||
        !entry.state.read.Parse(line.substr(mark + 1))) {
      badLine = number;
      return std::nullopt;
    }
    // A second line for a group is kept as it is, and counts for nothing.
    if (!seen.insert(name).second) continue;
    entry.nameLength = static_cast<std::uint32_t>(name.size());
    entry.state.subscribed = line[mark] == ':';
    file.m_entries.push_back(std::move(entry));
  }
  file.SortByName();
  return file;
}

void File::SortByName() {
  m_byName.resize(m_entries.size());
  std::iota(m_byName.begin(), m_byName.end(), 0);
  std::stable_sort(m_byName.begin(), m_byName.end(), [this](std::size_t a, std::size_t b) {
    return NameOf(m_entries[a]) < NameOf(m_entries[b]);
  });
}

std::string_view File::NameOf(const Entry& entry) const {
  if (entry.added) return *entry.added;
  return std::string_view(m_text).substr(entry.begin, entry.nameLength);
}

std::vector<std::size_t>::const_iterator File::NamePlace(std::string_view group) const {
  return std::lower_bound(
      m_byName.begin(), m_byName.end(), group,
      [this](std::size_t index, std::string_view name) { return NameOf(m_entries[index]) < name; });
}

std::size_t File::IndexOf(std::string_view group) const {
  auto found = NamePlace(group);
  if (found == m_byName.end() || NameOf(m_entries[*found]) != group) return kNoEntry;
  return *found;
}

std::string File::Format() const {
  std::string text;
  text.reserve(m_text.size());
  std::size_t copied = 0;  // m_text up to here is in |text|
  for (const Entry& entry : m_entries) {
    if (!entry.changed) continue;
    if (!entry.added) {
      text.append(m_text, copied, entry.begin - copied);
      copied = entry.begin + entry.length + entry.endLength;
    } else if (copied < m_text.size()) {
      // The groups added come after the whole file, on lines of their own.
      text.append(m_text, copied, std::string::npos);
      copied = m_text.size();
      if (text.back() != '\n') text += '\n';
    }
    text += NameOf(entry);
    text += entry.state.subscribed ? ':' : '!';
    const std::string ranges = entry.state.read.Format();
    if (!ranges.empty()) text += ' ' + ranges;
    text += entry.endLength == 2 ? "\r\n" : "\n";
  }
  text.append(m_text, copied, std::string::npos);
  return text;
}

const File::GroupState* File::Find(const std::string& group) const {
  const std::size_t index = IndexOf(group);
  return index == kNoEntry ? nullptr : &m_entries[index].state;
}

std::vector<std::string> File::Subscribed() const {
  std::vector<std::string> names;
  for (const Entry& entry : m_entries) {
    if (entry.state.subscribed) names.emplace_back(NameOf(entry));
  }
  return names;
}

void File::Apply(const Changes& changes) {
  for (const auto& [name, group] : changes.Groups()) {
    if (group.subscribed) SetSubscribed(name, *group.subscribed);
    Mark(name, group.marked);
  }
}

File::Entry& File::EntryOf(const std::string& group) {
  const std::size_t index = IndexOf(group);
  if (index != kNoEntry) return m_entries[index];
  Entry entry;
  entry.changed = true;
  entry.added = std::make_unique<std::string>(group);
  const auto place = NamePlace(group);
  m_byName.insert(place, m_entries.size());
  m_entries.push_back(std::move(entry));
  return m_entries.back();
}

void File::Mark(const std::string& group, const ReadSet& marked) {
  if (marked.Empty()) return;
  Entry& entry = EntryOf(group);
  ReadSet read = entry.state.read;
  read.Add(marked);
  if (read == entry.state.read) return;
  entry.state.read = std::move(read);
  entry.changed = true;
}

void File::SetSubscribed(const std::string& group, bool subscribed) {
  Entry& entry = EntryOf(group);
  if (entry.state.subscribed == subscribed) return;
  entry.state.subscribed = subscribed;
  entry.changed = true;
}

}  // namespace newsrc
