#include "common/split_text.h"

namespace harvold {

int SplitText(const std::string& text, const std::string& separator,
              std::vector<std::string>& out) {
    out.clear();
    if (text.empty() || separator.empty()) {
        return -1;
    }
    size_t start = 0;
    for (size_t found = text.find(separator); found != std::string::npos;
         found = text.find(separator, start)) {
        out.push_back(text.substr(start, found - start));
        start = found + separator.size();
    }
    out.push_back(text.substr(start));
    return static_cast<int>(out.size());
}

}  // namespace harvold
