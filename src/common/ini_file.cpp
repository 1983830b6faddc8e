/*
 * Reads, edits and writes a settings file made of sections of name=value lines, and keeps every
 * line it does not change exactly as it was read. Parse turns the text into Line records. Lookups
 * and edits take the first section and key whose names match, ignoring ASCII case, and an edit
 * clears the line's raw text so that Serialize rebuilds it. Load checks size, type and content and
 * records the outcome in source_. That record decides what LoadWarning says and whether Save may
 * replace the file, keeping a '.bad' copy first.
 */
#include "common/ini_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "common/file_io.h"
#include "common/numbers.h"
#include "common/text_format.h"

namespace harvold {
namespace {

// A settings file is a few kilobytes; anything far beyond is not one of ours,
// and the limits keep a wrong path (a disk image, /dev/zero) from eating memory.
constexpr size_t kMaxFileBytes = 1024 * 1024;
// Load checks this for each line, '\r' included; a longer line makes the file NotText.
constexpr size_t kMaxLineBytes = 64 * 1024;
// Parse notes the mark and strips it, and Serialize writes it back.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Shared by every IniFile in the process; once DisableSaves sets it, Save refuses and LoadWarning
// stops promising a backup.
std::atomic<bool> savesDisabled{false};

// There is no '\n' here because Parse has already split on it; '\r' is here so a stray carriage
// return trims away.
bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && IsBlank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

char Lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool SameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char x, char y) { return Lower(x) == Lower(y); });
}

bool IsQuote(char c) {
    return c == '"' || c == '\'';
}

std::string_view Unquote(std::string_view value) {
    // Only a matching outer pair of the same quote is removed: "a" gives a, but "a' and a lone
    // quote stay as they are.
    if (value.size() >= 2 && IsQuote(value.front()) && value.back() == value.front()) {
        value.remove_prefix(1);
        value.remove_suffix(1);
    }
    return value;
}

bool HasLineBreakOrNul(std::string_view text) {
    // The explicit length of 3 is needed so that the NUL belongs to the set.
    return text.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

// Refuses names that would not read back the same: ParseLine trims outer blanks, and a ']' would
// end the header early.
bool IsWritableSectionName(std::string_view name) {
    return !name.empty() && Trim(name) == name && !HasLineBreakOrNul(name) &&
           name.find(']') == std::string_view::npos;
}

// A '=' would split the key, and a leading '[' or ';' would make the line a header or a comment.
bool IsWritableKey(std::string_view key) {
    return !key.empty() && Trim(key) == key && !HasLineBreakOrNul(key) &&
           key.find('=') == std::string_view::npos && key.front() != '[' && key.front() != ';';
}

// A value that trimming or unquoting would alter on the way back in gets one
// extra pair of quotes, which the reader removes again.
std::string ValueText(std::string_view value) {
    // A value with a leading space is written inside quotes, and "x" is written as ""x"", so that
    // ParseLine's trim and unquote give the value back.
    const bool needsQuotes = Trim(value) != value || (value.size() >= 2 && IsQuote(value.front()) &&
                                                      value.back() == value.front());
    if (!needsQuotes) {
        return std::string(value);
    }
    // Appended piece by piece: GCC 12 at -O3 warns falsely (-Wrestrict) on
    // the operator+ chain.
    std::string quoted;
    quoted.reserve(value.size() + 2);
    quoted += '"';
    quoted += value;
    quoted += '"';
    return quoted;
}

// Keeps a file we could not make sense of before it is replaced, so a wrong
// path never costs the user a file.
bool KeepBackup(const std::string& target) {
    // An old backup is unlinked first so that link can make the new one. The hard link leaves the
    // original in place until the rename replaces it; moving the file aside is the fallback.
    const std::string backup = target + ".bad";
    ::unlink(backup.c_str());
    return ::link(target.c_str(), backup.c_str()) == 0 ||
           ::rename(target.c_str(), backup.c_str()) == 0;
}

}  // namespace

bool IniFile::IsBlankLine(const Line& line) {
    return line.kind == Line::Kind::Other && Trim(line.raw).empty();
}

IniFile::Line IniFile::ParseLine(std::string_view text) {
    Line line;
    // Raw text is kept so that an untouched line is written out exactly as it was read, apart from
    // its line end.
    line.raw = std::string(text);
    const std::string_view trimmed = Trim(text);
    if (!trimmed.empty() && trimmed.front() == '[') {
        const size_t close = trimmed.find(']');
        // Without a ']' the line stays Other even if it holds a '='. Anything after the first ']'
        // is ignored, and '[]' gives a section with an empty name.
        if (close != std::string_view::npos) {
            line.kind = Line::Kind::Section;
            line.name = std::string(Trim(trimmed.substr(1, close - 1)));
        }
        return line;
    }
    if (trimmed.empty() || trimmed.front() == ';') {
        return line;
    }
    const size_t equals = trimmed.find('=');
    if (equals == std::string_view::npos) {
        return line;
    }
    const std::string_view key = Trim(trimmed.substr(0, equals));
    // A line such as '=x' has no key and stays Other.
    if (key.empty()) {
        return line;
    }
    line.kind = Line::Kind::Key;
    line.name = std::string(key);
    line.value = std::string(Unquote(Trim(trimmed.substr(equals + 1))));
    return line;
}

// Never fails. Each piece between line feeds becomes a line with one trailing '\r' dropped. A last
// line without a line feed still counts, but a final line feed adds no empty line, so 'a\n' and
// 'a' each give one line and empty text gives none.
IniFile IniFile::Parse(std::string_view text) {
    IniFile ini;
    if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark) {
        ini.byteOrderMark_ = true;
        text.remove_prefix(kByteOrderMark.size());
    }
    while (!text.empty()) {
        const size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        ini.lines_.push_back(ParseLine(line));
        if (end == std::string_view::npos) {
            break;
        }
        text.remove_prefix(end + 1);
    }
    return ini;
}

IniFile IniFile::Load(const std::string& path) {
    IniFile empty;
    empty.path_ = path;
    FileDescriptor file;
    // O_NONBLOCK keeps the open from waiting on a FIFO; fstat below then rejects anything that is
    // not a regular file.
    if (const int error = OpenFile(path, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0, file);
        error != 0) {
        // A missing file is not a problem: no message is kept, and Save may create the file.
        empty.source_ =
            (error == ENOENT || error == ENOTDIR) ? Source::Missing : Source::Unreadable;
        if (empty.source_ == Source::Unreadable) {
            empty.loadProblem_ = std::strerror(error);
        }
        return empty;
    }
    struct stat status {};
    std::string text;
    bool readFailed = false;
    if (::fstat(file.Get(), &status) != 0) {
        readFailed = true;
        empty.loadProblem_ = std::strerror(errno);
    } else if (!S_ISREG(status.st_mode)) {
        readFailed = true;
        empty.loadProblem_ =
            S_ISDIR(status.st_mode) ? "it is a directory" : "it is no regular file";
    }
    char buffer[16384];
    // Reading stops once the text passes the limit, at most one buffer beyond it, so the size
    // check below sees the excess without reading the whole file.
    while (!readFailed && text.size() <= kMaxFileBytes) {
        size_t got = 0;
        if (const int error = ReadSome(file.Get(), buffer, sizeof buffer, got); error != 0) {
            readFailed = true;
            empty.loadProblem_ = std::strerror(error);
        }
        if (got == 0) {
            break;
        }
        text.append(buffer, got);
    }
    file.Reset();
    if (readFailed) {
        empty.source_ = Source::Unreadable;
        return empty;
    }

    // Only the first problem found is reported: the size first, then a NUL, then line length.
    if (text.size() > kMaxFileBytes) {
        empty.loadProblem_ = "it is larger than 1 MiB";
    } else if (text.find('\0') != std::string::npos) {
        empty.loadProblem_ = "it holds a NUL byte";
    }
    for (size_t start = 0; empty.loadProblem_.empty() && start < text.size();) {
        const size_t end = std::min(text.find('\n', start), text.size());
        if (end - start > kMaxLineBytes) {
            empty.loadProblem_ = "a line of it is longer than 64 KiB";
        }
        start = end + 1;
    }
    if (!empty.loadProblem_.empty()) {
        // The defaults apply, but unlike an Unreadable file this one may still be replaced by
        // Save, which keeps a '.bad' copy first.
        empty.source_ = Source::NotText;
        return empty;
    }
    IniFile ini = Parse(text);
    ini.path_ = path;
    ini.source_ = Source::Read;
    return ini;
}

std::string IniFile::LineText(const Line& line) {
    // A line read from the file keeps its raw text, while an edited or created line has raw
    // cleared and is rebuilt here. A blank line added by SetString is Other with an empty raw and
    // writes as an empty line.
    if (!line.raw.empty() || line.kind == Line::Kind::Other) {
        return line.raw;
    }
    if (line.kind == Line::Kind::Section) {
        return "[" + line.name + "]";
    }
    return line.name + "=" + ValueText(line.value);
}

std::string IniFile::Serialize() const {
    // Every line ends in CR LF whatever the input used, and text without a final line feed gains
    // one.
    std::string text = byteOrderMark_ ? std::string(kByteOrderMark) : std::string();
    for (const Line& line : lines_) {
        text += LineText(line);
        text += "\r\n";
    }
    return text;
}

void IniFile::DisableSaves() {
    savesDisabled = true;
}

std::string IniFile::LoadWarning() const {
    if (source_ == Source::NotText) {
        const std::string fate = savesDisabled ? "The file is left as it is."
                                               : "The file will be kept as '" + path_ +
                                                     ".bad' when the settings are next saved.";
        return "The settings file '" + path_ + "' is not used: " + loadProblem_ +
               ".\r\nThe default settings apply. " + fate;
    }
    if (source_ == Source::Unreadable) {
        return "The settings file '" + path_ + "' cannot be read: " + loadProblem_ +
               ".\r\nThe default settings apply. The file is left as it is.";
    }
    return std::string();
}

bool IniFile::Save() {
    // An Unreadable file is left as LoadWarning says it will be.
    if (path_.empty() || source_ == Source::Unreadable || savesDisabled) {
        return false;
    }
    // Replace what the path points at: a symlinked settings file stays a symlink.
    std::string target = path_;
    struct stat status {};
    bool exists = ::lstat(path_.c_str(), &status) == 0;
    if (!exists && errno != ENOENT) {
        return false;
    }
    if (exists && S_ISLNK(status.st_mode)) {
        char* resolved = ::realpath(path_.c_str(), nullptr);
        if (resolved == nullptr) {
            return false;
        }
        target = resolved;
        std::free(resolved);
        exists = ::stat(target.c_str(), &status) == 0;
    }
    // Never put a regular file in place of a device, a pipe or a directory.
    if (exists && !S_ISREG(status.st_mode)) {
        return false;
    }

    std::string tempPath;
    FileDescriptor file(CreateFileBeside(target, tempPath));
    if (!file.Valid()) {
        return false;
    }
    // The replacement takes the old file's permission bits; for a new file it keeps the
    // 0666-minus-umask mode it was created with.
    if (exists) {
        ::fchmod(file.Get(), status.st_mode & 07777);
        // Only root may change the owner; for anyone else the file is theirs already.
        [[maybe_unused]] const int ignored = ::fchown(file.Get(), status.st_uid, status.st_gid);
    }
    bool ok = WriteAll(file.Get(), Serialize()) == 0 && ::fsync(file.Get()) == 0;
    // Close runs before ok is tested, so the descriptor is closed even after a failed write, and a
    // failed close fails the save.
    ok = file.Close() == 0 && ok;
    // The backup is made only once the new content is written and synced, and only for an existing
    // file that Load rejected as NotText.
    if (ok && exists && source_ == Source::NotText) {
        ok = KeepBackup(target);
    }
    if (!ok || ::rename(tempPath.c_str(), target.c_str()) != 0) {
        ::unlink(tempPath.c_str());
        return false;
    }
    SyncDirectoryOf(target);
    modified_ = false;
    // The file now holds what was serialized, so later saves make no further backup and
    // LoadWarning returns nothing.
    source_ = Source::Read;
    return true;
}

// Returns true without touching the disk when no edit has set modified_.
bool IniFile::SaveIfModified() {
    return !modified_ || Save();
}

// Only the first matching header counts, so a duplicate section is hidden from every lookup and
// edit; lines_.size() means not found.
size_t IniFile::FindSection(std::string_view section) const {
    for (size_t i = 0; i < lines_.size(); ++i) {
        if (lines_[i].kind == Line::Kind::Section && SameName(lines_[i].name, section)) {
            return i;
        }
    }
    return lines_.size();
}

// A section runs up to the next header of any name, or to the end; lines before the first header
// belong to no section.
size_t IniFile::SectionEnd(size_t header) const {
    size_t end = header + 1;
    while (end < lines_.size() && lines_[end].kind != Line::Kind::Section) {
        ++end;
    }
    return end;
}

const IniFile::Line* IniFile::FindKey(std::string_view section, std::string_view key) const {
    const size_t header = FindSection(section);
    if (header == lines_.size()) {
        return nullptr;
    }
    const size_t end = SectionEnd(header);
    // The returned pointer points into lines_, so any insertion into lines_ can invalidate it.
    for (size_t i = header + 1; i < end; ++i) {
        if (lines_[i].kind == Line::Kind::Key && SameName(lines_[i].name, key)) {
            return &lines_[i];
        }
    }
    return nullptr;
}

bool IniFile::HasSection(std::string_view section) const {
    return FindSection(section) != lines_.size();
}

bool IniFile::SectionHasKeys(std::string_view section) const {
    const size_t header = FindSection(section);
    if (header == lines_.size()) {
        return false;
    }
    const size_t end = SectionEnd(header);
    return std::any_of(lines_.begin() + static_cast<std::ptrdiff_t>(header + 1),
                       lines_.begin() + static_cast<std::ptrdiff_t>(end),
                       [](const Line& line) { return line.kind == Line::Kind::Key; });
}

bool IniFile::HasKey(std::string_view section, std::string_view key) const {
    return FindKey(section, key) != nullptr;
}

std::string IniFile::GetString(std::string_view section, std::string_view key,
                               std::string_view defaultValue) const {
    const Line* line = FindKey(section, key);
    // A key that is present with an empty value gives the empty string, not the default.
    return line != nullptr ? line->value : std::string(defaultValue);
}

int IniFile::GetInt(std::string_view section, std::string_view key, int defaultValue) const {
    const Line* line = FindKey(section, key);
    // Unlike GetString, an empty value falls back to the default here.
    if (line == nullptr || line->value.empty()) {
        return defaultValue;
    }
    // Saturating one past INT_MAX lets INT_MIN through and clamps the rest.
    const long long value = LeadingInteger(Trim(line->value), Blanks::SpacesAndTabs,
                                           static_cast<long long>(INT_MAX) + 1);
    return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

// Entries come in file order and include duplicate keys, which GetString and GetInt never see past
// the first.
std::vector<std::pair<std::string, std::string>> IniFile::Entries(std::string_view section) const {
    std::vector<std::pair<std::string, std::string>> entries;
    const size_t header = FindSection(section);
    if (header == lines_.size()) {
        return entries;
    }
    const size_t end = SectionEnd(header);
    for (size_t i = header + 1; i < end; ++i) {
        if (lines_[i].kind == Line::Kind::Key) {
            entries.emplace_back(lines_[i].name, lines_[i].value);
        }
    }
    return entries;
}

bool IniFile::SetString(std::string_view section, std::string_view key, std::string_view value) {
    // Nothing changes when the section, key or value would not read back the same.
    if (!IsWritableSectionName(section) || !IsWritableKey(key) || HasLineBreakOrNul(value)) {
        return false;
    }
    size_t header = FindSection(section);
    if (header == lines_.size()) {
        // A new section goes at the end, after one blank line unless the file is empty or already
        // ends in a blank line.
        if (!lines_.empty() && !IsBlankLine(lines_.back())) {
            lines_.push_back(Line{});  // a blank line between sections
        }
        lines_.push_back(
            Line{Line::Kind::Section, std::string(), std::string(section), std::string()});
        header = lines_.size() - 1;
    }
    const size_t end = SectionEnd(header);
    size_t insertAt = header + 1;
    for (size_t i = header + 1; i < end; ++i) {
        Line& line = lines_[i];
        // The key keeps its stored spelling and case, and only the value changes; with raw
        // cleared, the line is rebuilt without its old spacing and quoting.
        if (line.kind == Line::Kind::Key && SameName(line.name, key)) {
            if (line.value != value) {
                line.value = std::string(value);
                line.raw.clear();
                modified_ = true;
            }
            return true;
        }
        // This tracks the line after the last non-blank line, so a new key lands before the blank
        // lines that separate the section from the next one. In [A], k=1, blank, [B] the key goes
        // right after k=1.
        if (!IsBlankLine(line)) {
            insertAt = i + 1;
        }
    }
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(insertAt),
                  Line{Line::Kind::Key, std::string(), std::string(key), std::string(value)});
    modified_ = true;
    return true;
}

bool IniFile::SetInt(std::string_view section, std::string_view key, int value) {
    return SetString(section, key, FormatText("%d", value));
}

void IniFile::EmptySection(std::string_view section) {
    const size_t header = FindSection(section);
    if (header == lines_.size()) {
        return;
    }
    const size_t end = SectionEnd(header);
    // Blank lines stay so the section keeps its distance from the next one.
    const auto first = lines_.begin() + static_cast<std::ptrdiff_t>(header + 1);
    const auto last = lines_.begin() + static_cast<std::ptrdiff_t>(end);
    // Blank lines move to the front of the range, in their order, and everything else, keys and
    // comments alike, is erased: [P], a=1, blank, ;c leaves [P] and one blank line. The header
    // itself stays.
    const auto kept = std::stable_partition(first, last, IsBlankLine);
    if (kept != last) {
        lines_.erase(kept, last);
        modified_ = true;
    }
}

}  // namespace harvold
