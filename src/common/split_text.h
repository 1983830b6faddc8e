#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace harvold {

// Cuts text at every occurrence of separator (matched exactly) into out,
// keeping empty pieces, and returns the number of pieces: 1 when separator
// does not occur, -1 (with out empty) when text or separator is empty.
int SplitText(const std::string& text, const std::string& separator, std::vector<std::string>& out);

// Entries past `room` that FindTabs may write over (with any values).
inline constexpr std::size_t kTabScanSpare = 16;

// Finds the tabs of text in order, stores the offsets of the first `room` of
// them at out[0, room), and returns how many tabs text holds, stored or not.
// `out` has room + kTabScanSpare entries. When at least kTabScanSpare bytes
// after text may be read (`readableAfter`; their values do not matter), its
// last bytes are tested as one piece. Text is shorter than 4 GiB.
std::size_t FindTabs(std::string_view text, std::uint32_t* out, std::size_t room,
                     std::size_t readableAfter = 0);

// FindTabs that also tells whether text holds a ';', in the same scan.
std::size_t FindTabsNotingSemicolon(std::string_view text, std::uint32_t* out, std::size_t room,
                                    std::size_t readableAfter, bool& semicolon);

// FindTabs eight bytes at a time in plain integer arithmetic: what FindTabs
// runs where SSE2 is missing.
std::size_t FindTabsByWords(std::string_view text, std::uint32_t* out, std::size_t room);

}  // namespace harvold
