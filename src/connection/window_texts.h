#pragma once

#include <string>
#include <string_view>

#include "connection/connection.h"

// Texts the main window shows about the connection engine's state. They are
// window texts only (never written to a file), so they are UTF-8.

namespace harvold {

// What is happening, for the title bar: "WID-7 on Com 1 — Harvold" when idle,
// "Logging WID-7 to run1.dat — Harvold" or "Transfer from WID-7 — Harvold"
// during a connection.
std::string WindowTitle(const ConnectionState& state, bool running);

// The status line after a View Only connection ends: the records were shown,
// none were kept.
std::string ViewOnlyEndStatus(int recordsShown);

// The capture dialog's "Data:" text: the last `maxLines` lines of what
// arrived, each at most `lineLength` characters, with every byte that does not
// print shown as an escape ("\r", "\x01", "#" for NUL), so one- or two-byte
// chunks still build up a readable picture of the stream. `tail` is the text
// so far; `chunk` the bytes that just arrived.
void AppendCaptureTail(std::string& tail, std::string_view chunk, int maxLines, int lineLength);

}  // namespace harvold
