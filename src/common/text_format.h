#pragma once

#include <cstdio>
#include <string>

namespace harvold {

// snprintf into a std::string. The format is always one of the program's own
// texts; user text is passed as an argument, never as the format.
template <typename... Args>
std::string FormatText(const char* format, Args... args) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#pragma GCC diagnostic ignored "-Wformat-security"
    const int size = std::snprintf(nullptr, 0, format, args...);
    if (size <= 0) {
        return std::string();
    }
    std::string text(static_cast<size_t>(size), '\0');
    std::snprintf(text.data(), text.size() + 1, format, args...);
#pragma GCC diagnostic pop
    return text;
}

}  // namespace harvold
