// Feeds arbitrary bytes to the settings-file parser, reads and edits the
// result, and checks that what is written reads back the same.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/ini_file.h"

namespace {

// Traps rather than returning, so a broken property stops the run at the point where it failed.
void Check(bool condition) {
    if (!condition) {
        __builtin_trap();
    }
}

// A short name taken from the input, so edits also hit names the file uses.
std::string NameFrom(std::string_view& data) {
    if (data.empty()) {
        return "HARVOLD";
    }
    // The first byte sets a length of 0 to 11, capped by the bytes that follow. A first byte of 14
    // takes the next two bytes as the name, and all three leave the view.
    const size_t length =
        std::min<size_t>(static_cast<unsigned char>(data.front()) % 12, data.size() - 1);
    std::string name(data.substr(1, length));
    data.remove_prefix(1 + length);
    return name;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    const std::string_view data(reinterpret_cast<const char*>(bytes), size);
    harvold::IniFile ini = harvold::IniFile::Parse(data);

    // Serializing, parsing and serializing again must give the same text, and the reread file must
    // answer each lookup as the original does.
    const std::string text = ini.Serialize();
    const harvold::IniFile reread = harvold::IniFile::Parse(text);
    Check(reread.Serialize() == text);
    for (const char* section : {"HARVOLD", "harvold", "PORTS", "KOLVA-3_Var", "WID-7_Var3"}) {
        Check(reread.Entries(section) == ini.Entries(section));
        Check(reread.SectionHasKeys(section) == ini.SectionHasKeys(section));
        Check(reread.GetInt(section, "ComPort", 1000) == ini.GetInt(section, "ComPort", 1000));
    }

    std::string_view rest = data;
    const std::string section = NameFrom(rest);
    const std::string key = NameFrom(rest);
    const std::string value(rest.substr(0, 40));
    // The number depends on the input size, so the stored value varies and is negative for inputs
    // under 500 bytes.
    const int number = static_cast<int>(size) - 500;
    ini.EmptySection("PORTS");
    ini.SetInt("HARVOLD", "ComPort", number);
    const harvold::IniFile saved = harvold::IniFile::Parse(ini.Serialize());
    // Differently cased names must still find the key, because lookups ignore ASCII case.
    Check(saved.GetInt("harvold", "COMPORT", 0) == number);
    Check(!saved.SectionHasKeys("PORTS"));

    // SetString refuses names and values that would not read back the same, so only accepted edits
    // are checked.
    if (ini.SetString(section, key, value)) {
        const harvold::IniFile edited = harvold::IniFile::Parse(ini.Serialize());
        Check(edited.Serialize() == ini.Serialize());
        Check(edited.GetString(section, key, "") == value);
    }
    return 0;
}
