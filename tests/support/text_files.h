#pragma once

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace harvold::test {

// False when the file could not be written whole.
inline bool WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    out.close();
    return !out.fail();
}

// Empty when the file cannot be read.
inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The lines that end in CR LF; an unfinished last line is left out, as a
// reader of a file still being written would.
inline std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
        lines.push_back(text.substr(start, end - start));
    }
    return lines;
}

// Header, trailer and comment lines of a data file start with ';'.
inline bool IsRecordLine(const std::string& line) {
    return !line.empty() && line[0] != ';';
}

inline int RecordLines(const std::string& path) {
    int count = 0;
    for (const std::string& line : SplitLines(ReadFile(path))) {
        count += IsRecordLine(line) ? 1 : 0;
    }
    return count;
}

// The record lines of a data file outside its Diagnostics blocks: the
// instrument's records, not the diagnostics listed among them.
inline int RecordsOutsideDiagnostics(const std::string& path) {
    int count = 0;
    bool inBlock = false;
    for (const std::string& line : SplitLines(ReadFile(path))) {
        if (line == ";Diagnostics=Start" || line == ";Diagnostics=End") {
            inBlock = line == ";Diagnostics=Start";
        } else if (!inBlock && IsRecordLine(line)) {
            ++count;
        }
    }
    return count;
}

}  // namespace harvold::test
