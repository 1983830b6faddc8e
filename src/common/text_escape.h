#pragma once

#include <string>
#include <string_view>

namespace harvold {

// Text from a file or the wire, made safe to show: every byte that a terminal
// would act on (control characters other than tab, DEL, and the bytes that
// Windows-1252 leaves undefined) becomes "\xNN". `keep` names one more
// control character to leave as it is (a line end the caller handles).
std::string EscapeControls(std::string_view text, char keep = '\t');

}  // namespace harvold
