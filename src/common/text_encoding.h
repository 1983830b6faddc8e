#pragma once

#include <string>

// The program's files hold single-byte Windows-1252 text, while windows and
// terminals speak UTF-8. These two conversions sit at that border.

namespace harvold {

// Windows-1252 bytes for UTF-8 text. A character the code page lacks, and
// every byte that is not part of a valid UTF-8 sequence, becomes '?'.
std::string Utf8ToWindows1252(const std::string& text);

// UTF-8 for Windows-1252 bytes. The five bytes the code page leaves undefined
// (0x81, 0x8D, 0x8F, 0x90, 0x9D) become U+FFFD.
std::string Windows1252ToUtf8(const std::string& text);

}  // namespace harvold
