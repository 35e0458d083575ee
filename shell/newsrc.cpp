#include "newsrc.h"

#include <algorithm>
#include <iterator>
#include <limits>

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
  File file;
  for (std::size_t number = 1; !text.empty(); ++number) {
    const std::size_t lf = text.find('\n');
    Line line;
    line.bytes = std::string(text.substr(0, lf));
    text.remove_prefix(lf == std::string_view::npos ? text.size() : lf + 1);
    if (lf != std::string_view::npos) line.end = "\n";
    if (!line.bytes.empty() && line.bytes.back() == '\r' && !line.end.empty()) {
      line.bytes.pop_back();
      line.end = "\r\n";
    }
    if (!IsOpaqueLine(line.bytes)) {
      const std::size_t mark = line.bytes.find_first_of(":!");
      const std::string_view name = std::string_view(line.bytes).substr(0, mark);
      if (mark == std::string::npos || name.empty() ||
          std::any_of(name.begin(), name.end(), IsBlank) ||
          !line.state.read.Parse(std::string_view(line.bytes).substr(mark + 1))) {
        badLine = number;
        return std::nullopt;
      }
      line.isGroup = true;
      line.name = std::string(name);
      line.state.subscribed = line.bytes[mark] == ':';
      file.m_index.emplace(line.name, file.m_lines.size());
    }
    file.m_lines.push_back(std::move(line));
  }
  return file;
}

std::string File::Format() const {
  std::string text;
  for (std::size_t i = 0; i < m_lines.size(); ++i) {
    const Line& line = m_lines[i];
    if (!line.changed) {
      text += line.bytes;
      // A last line without its end gets one when new lines follow it.
      text += line.end.empty() && i + 1 < m_lines.size() ? "\n" : line.end;
      continue;
    }
    text += line.name;
    text += line.state.subscribed ? ':' : '!';
    const std::string ranges = line.state.read.Format();
    if (!ranges.empty()) text += ' ' + ranges;
    text += line.end.empty() ? "\n" : line.end;
  }
  return text;
}

const File::GroupState* File::Find(const std::string& group) const {
  auto found = m_index.find(group);
  return found == m_index.end() ? nullptr : &m_lines[found->second].state;
}

std::vector<std::string> File::Subscribed() const {
  std::vector<std::string> names;
  for (const auto& line : m_lines) {
    if (line.isGroup && line.state.subscribed && &m_lines[m_index.at(line.name)] == &line) {
      names.push_back(line.name);
    }
  }
  return names;
}

void File::Apply(const Changes& changes) {
  for (const auto& [name, group] : changes.Groups()) {
    if (group.subscribed) SetSubscribed(name, *group.subscribed);
    Mark(name, group.marked);
  }
}

File::Line& File::LineOf(const std::string& group) {
  auto found = m_index.find(group);
  if (found != m_index.end()) return m_lines[found->second];
  Line line;
  line.isGroup = true;
  line.changed = true;
  line.name = group;
  m_index.emplace(group, m_lines.size());
  m_lines.push_back(std::move(line));
  return m_lines.back();
}

void File::Mark(const std::string& group, const ReadSet& marked) {
  if (marked.Empty()) return;
  Line& line = LineOf(group);
  ReadSet read = line.state.read;
  read.Add(marked);
  if (read == line.state.read) return;
  line.state.read = std::move(read);
  line.changed = true;
}

void File::SetSubscribed(const std::string& group, bool subscribed) {
  Line& line = LineOf(group);
  if (line.state.subscribed == subscribed) return;
  line.state.subscribed = subscribed;
  line.changed = true;
}

}  // namespace newsrc
