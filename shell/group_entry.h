// How list and search show the entries of the group list, and how search
// finds them, both working on the stored LIST lines themselves.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "../nntp/group_store.h"

// "name first last" for a stored LIST line: the name, one space, the first
// number in decimal, one space, the last number in decimal. Where the line
// already begins with exactly those bytes (the numbers plain and one space
// apart, as most servers send them), the result is that part of the line
// itself; otherwise it is made in |scratch|.
std::string_view GroupEntryText(std::string_view line, std::string& scratch);

// Calls found(index) for every entry, in stored order, whose name holds
// |keyword| as a run of bytes (none for an empty keyword). The store's bytes are searched as
// a whole, so entries without a match cost nothing of their own.
template <typename Found>
void ForEachGroupNamed(const CGroupStore& groups, std::string_view keyword, Found found) {
  if (keyword.empty()) return;
  const std::string_view bytes = groups.Bytes();
  // The search goes on from the entry after the last hit's.
  for (std::size_t next = 0, hit;
       (hit = bytes.find(keyword, groups.StartOf(next))) != std::string_view::npos;) {
    const std::size_t index = groups.EntryAt(hit, next);
    const std::size_t nameEnd = groups.StartOf(index) + groups[index].GetName().size();
    // The first hit in an entry decides it: a later one would end later.
    if (hit + keyword.size() <= nameEnd) found(index);
    next = index + 1;
  }
}
