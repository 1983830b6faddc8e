#pragma once

#include <string>

// File-name helpers. The separator is '/'; lengths and positions count bytes.

namespace harvold {

// The directory part of path: the text up to the last '/' (with the '/' when
// withSlash), a path ending in '/' unchanged, and the empty text when no '/'
// follows the first character, so "/file" gives "".
std::string DirectoryOf(const std::string& path, bool withSlash);

// The text after the last '/'; a path without '/' unchanged.
std::string FileNameOf(const std::string& path);

// a + '/' + b, with one trailing '/' of a and one leading '/' of b dropped.
std::string JoinPath(const std::string& a, const std::string& b);

// Appends the extension ext ("dat" or ".dat") unless name already ends with it
// (compared ignoring ASCII case), with exactly one '.' before it. An empty
// name or extension leaves name unchanged.
std::string EnsureExtension(const std::string& name, const std::string& ext);

// Replaces the extension oldExt at the end of name by newExt (either may be
// given with or without its '.'; an empty newExt strips oldExt). name is
// returned unchanged when name or oldExt is empty or oldExt does not occur in
// it; the empty text when its last occurrence (exact case) does not end it.
std::string ReplaceExtension(const std::string& name, const std::string& oldExt,
                             const std::string& newExt);

// True when path names an existing directory entry (a dangling symbolic link
// included); with orDirectory also when path/. exists. An empty path, or one
// holding a NUL byte, never exists.
bool FileExists(const std::string& path, bool orDirectory);

}  // namespace harvold
