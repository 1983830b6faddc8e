/*
 * Creates a unique directory under the system temporary path for one test and removes it, with all
 * its contents, when the object is destroyed.
 */
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

namespace harvold {

// A fresh directory for one test, removed with everything in it afterwards.
class TempDir {
  public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "harvold-XXXXXX").string();
        // `mkdtemp` rewrites the `XXXXXX` in place, which is why the pattern is a mutable string.
        // A failure only records a test failure, and the unchanged pattern is still kept as the
        // path.
        if (::mkdtemp(pattern.data()) == nullptr) {
            ADD_FAILURE() << "mkdtemp failed";
        }
        path_ = pattern;
    }
    ~TempDir() {
        std::error_code ignored;
        // The `error_code` overload keeps the destructor from throwing if removal fails.
        std::filesystem::remove_all(path_, ignored);
    }
    // Copying is disabled so that only one object owns, and removes, the directory.
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& Root() const { return path_; }
    std::string Path(const std::string& name) const { return path_ + "/" + name; }

  private:
    std::string path_;
};

}  // namespace harvold
