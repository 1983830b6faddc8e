#pragma once

#include <gtest/gtest.h>

#include <string>

#include "datafile/data_file_reader.h"
#include "support/temp_dir.h"
#include "support/text_files.h"

namespace harvold::test {

// A data file holding `content` in a fresh directory, opened by a reader that
// has made its checking pass over it.
struct CheckedFile {
    explicit CheckedFile(const std::string& content) : path(dir.File("checked.dat")) {
        EXPECT_TRUE(WriteFile(path, content)) << path;
        opened = reader.Open(path);
        prescan = opened == 1 ? reader.Prescan(nullptr) : -1;
    }

    TempDir dir;
    std::string path;
    DataFileReader reader;
    int opened = 0;    // what Open returned
    int prescan = -1;  // what the checking pass returned; -1 when the file did not open
};

}  // namespace harvold::test
