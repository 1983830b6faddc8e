#pragma once

#include <string>
#include <string_view>

// Small file helpers whose failures carry the system's errno, so that every
// message can name the reason.

namespace harvold {

// Writes every byte, retrying interrupted and short writes. 0 when all was
// written, else the errno; `written` (when given) receives the bytes that did
// reach the file.
int WriteAll(int fd, std::string_view data, size_t* written = nullptr);

// The system's text for an errno ("No space left on device").
std::string ErrorText(int errorNumber);

// A new, empty file beside `target` (same directory, hidden name), created
// exclusively. The descriptor, or -1 with errno set.
int CreateFileBeside(const std::string& target, std::string& tempPath);

// Flushes a directory's entries, so a rename in it survives a power cut.
void SyncDirectoryOf(const std::string& path);

}  // namespace harvold
