#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The settings file: a plain INI text with "[section]" and "key=value" lines.
//
// Reads follow the classic private-profile rules: section and key names match
// without regard to case, the first matching section and key win, values are
// trimmed (and lose one pair of enclosing quotes), a missing key gives the
// caller's default. Everything the program does not know about (other sections,
// other keys, comments, blank lines) is kept as it was, in its place.
//
// The file is loaded once, edited in memory and saved as a whole. A save never
// rewrites the file in place: it writes a temporary file beside it and renames
// it over the old one, so a crash or a full disk leaves the old file intact.

namespace harvold {

class IniFile {
  public:
    // How the last Load went; decides what a later Save may do to the file.
    enum class Source {
        None,        // built in memory, no file behind it
        Read,        // read as text
        Missing,     // no file there yet; a save creates it
        NotText,     // binary or absurdly long: read as empty, kept as "<path>.bad" on save
        Unreadable,  // could not be read (permissions, not a regular file): never overwritten
    };

    IniFile() = default;

    // Never fails: a file that cannot be used reads as an empty one (see Source).
    static IniFile Load(const std::string& path);
    // Parses text that did not come from a file; the result has no path.
    static IniFile Parse(std::string_view text);

    const std::string& Path() const { return path_; }
    Source LoadSource() const { return source_; }
    // True when the content differs from what was loaded or last saved.
    bool Modified() const { return modified_; }

    // Replaces the file atomically with Serialize(). False when it could not
    // (no path, directory missing or read-only, disk full, unreadable original);
    // the old file is then untouched and the content stays in memory.
    bool Save();
    // Saves only when something changed; true when nothing had to be written.
    bool SaveIfModified();

    // The file text: CR LF line ends, unchanged lines byte for byte.
    std::string Serialize() const;

    // A section header with that name exists (even with nothing in it).
    bool HasSection(std::string_view section) const;
    // The section holds at least one key: the presence test of a whole section.
    bool SectionHasKeys(std::string_view section) const;
    bool HasKey(std::string_view section, std::string_view key) const;

    std::string GetString(std::string_view section, std::string_view key,
                          std::string_view defaultValue) const;
    // The value's leading optional sign and decimal digits; a value that does
    // not start with a digit reads as 0, a missing or empty one as the default.
    // Values beyond the int range saturate rather than wrap.
    int GetInt(std::string_view section, std::string_view key, int defaultValue) const;
    // Keys and values of a section in file order.
    std::vector<std::pair<std::string, std::string>> Entries(std::string_view section) const;

    // Sets a key, keeping its place; a new key goes after the section's last
    // entry, a new section at the end of the file. False (and no change) for a
    // name or value that cannot be written as one INI line.
    bool SetString(std::string_view section, std::string_view key, std::string_view value);
    bool SetInt(std::string_view section, std::string_view key, int value);
    // Removes every entry and comment of the section; its header stays.
    void EmptySection(std::string_view section);

  private:
    struct Line {
        enum class Kind { Other, Section, Key };
        Kind kind = Kind::Other;
        std::string raw;    // the text as read; empty once the line was changed
        std::string name;   // section name or key
        std::string value;  // key value, trimmed and unquoted
    };

    static Line ParseLine(std::string_view text);
    static bool IsBlankLine(const Line& line);
    static std::string LineText(const Line& line);
    size_t FindSection(std::string_view section) const;  // lines_.size() when missing
    size_t SectionEnd(size_t header) const;
    const Line* FindKey(std::string_view section, std::string_view key) const;

    std::string path_;
    Source source_ = Source::None;
    bool modified_ = false;
    bool byteOrderMark_ = false;
    std::vector<Line> lines_;
};

}  // namespace harvold
