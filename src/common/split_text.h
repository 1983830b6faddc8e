#pragma once

#include <string>
#include <vector>

namespace harvold {

// Cuts text at every occurrence of separator (matched exactly) into out,
// keeping empty pieces, and returns the number of pieces: 1 when separator
// does not occur, -1 (with out empty) when text or separator is empty.
int SplitText(const std::string& text, const std::string& separator, std::vector<std::string>& out);

}  // namespace harvold
