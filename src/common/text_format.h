#pragma once

#include <cstdio>
#include <string>
#include <type_traits>

namespace harvold {

// snprintf into a std::string. The format is always one of the program's own
// texts; user text is passed as an argument, never as the format.
template <typename... Args>
std::string FormatText(const char* format, Args... args) {
    // A class object (a std::string, say) passed through the C varargs would
    // print garbage or crash; pass .c_str() instead.
    static_assert(
        ((std::is_arithmetic_v<Args> || std::is_pointer_v<Args> || std::is_enum_v<Args>)&&...),
        "FormatText takes numbers, enums and pointers only");
    // A scoped enum does not convert to the int that %d reads; pass ToInt(x).
    static_assert(((!std::is_enum_v<Args> || std::is_convertible_v<Args, int>)&&...),
                  "FormatText takes unscoped enums only");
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
