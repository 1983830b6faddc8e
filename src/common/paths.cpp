/*
 * Lexical helpers for '/'-separated paths; only FileExists asks the file system, through lstat and
 * stat. EnsureExtension and ReplaceExtension accept the extension with or without its dot and
 * compare against a dotted form.
 */
#include "common/paths.h"

#include <sys/stat.h>

#include <algorithm>

namespace harvold {
namespace {

char FoldAscii(char c) {
    // ASCII only: bytes outside 'A' to 'Z', including those at or above 0x80, stay as they are.
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EndsWithIgnoringCase(const std::string& text, const std::string& end) {
    return text.size() >= end.size() &&
           std::equal(end.begin(), end.end(), text.end() - static_cast<std::ptrdiff_t>(end.size()),
                      [](char a, char b) { return FoldAscii(a) == FoldAscii(b); });
}

std::string WithLeadingDot(const std::string& ext) {
    return !ext.empty() && ext.front() == '.' ? ext : "." + ext;
}

}  // namespace

std::string DirectoryOf(const std::string& path, bool withSlash) {
    if (path.empty() || path.back() == '/') {
        return path;
    }
    const size_t slash = path.rfind('/');
    // "a/b/c" gives "a/b", or "a/b/" with the slash.
    if (slash == std::string::npos || slash == 0) {
        return std::string();
    }
    return path.substr(0, withSlash ? slash + 1 : slash);
}

std::string FileNameOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string JoinPath(const std::string& a, const std::string& b) {
    // Only one slash is dropped on each side: "a//" joined with "b" gives "a//b".
    const size_t aLength = !a.empty() && a.back() == '/' ? a.size() - 1 : a.size();
    const size_t bStart = !b.empty() && b.front() == '/' ? 1 : 0;
    return a.substr(0, aLength) + '/' + b.substr(bStart);
}

std::string EnsureExtension(const std::string& name, const std::string& ext) {
    // dots is the index of the first character that is not a '.', so "" and "..." leave name
    // unchanged, and ".dat" gives "dat".
    const size_t dots = ext.find_first_not_of('.');
    if (name.empty() || dots == std::string::npos) {
        return name;
    }
    const std::string bare = ext.substr(dots);
    const std::string dotted = "." + bare;
    if (EndsWithIgnoringCase(name, dotted)) {
        return name;
    }
    // A name ending in '.' gets only the bare extension: "report." and "dat" give "report.dat".
    return name + (name.back() == '.' ? bare : dotted);
}

std::string ReplaceExtension(const std::string& name, const std::string& oldExt,
                             const std::string& newExt) {
    if (name.empty() || oldExt.empty()) {
        return name;
    }
    const std::string oldDotted = WithLeadingDot(oldExt);
    // The search uses exact case: "a.txt.bak" with "txt" finds ".txt" inside the name and so gives
    // "".
    const size_t last = name.rfind(oldDotted);
    if (last == std::string::npos) {
        return name;
    }
    if (last + oldDotted.size() != name.size()) {
        return std::string();
    }
    return name.substr(0, last) + (newExt.empty() ? std::string() : WithLeadingDot(newExt));
}

bool FileExists(const std::string& path, bool orDirectory) {
    // A NUL would cut the path passed through c_str and test a different name.
    if (path.empty() || path.find('\0') != std::string::npos) {
        return false;
    }
    struct stat status;
    // lstat does not follow a symbolic link, so a dangling link still counts.
    if (::lstat(path.c_str(), &status) == 0) {
        return true;
    }
    // stat follows links, and the trailing "/." makes it succeed only when path leads to a
    // directory.
    return orDirectory && ::stat(JoinPath(path, ".").c_str(), &status) == 0;
}

}  // namespace harvold
