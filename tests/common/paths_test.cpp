/*
 * Table-driven tests pin down the string helpers that split paths into directory and name, join
 * them, add or swap extensions, and the check that a path exists on disk. Each test walks an array
 * of cases and tags every check with its input, through SCOPED_TRACE or a streamed message, so a
 * failing row names itself. The existence check runs against a real temporary directory that holds
 * one written file and one dangling symlink.
 */
#include "common/paths.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "support/temp_dir.h"

namespace harvold {
namespace {

using test::TempDir;

// With withSlash true the trailing separator is kept, and with false it is dropped. The one
// exception is a path that already ends in one: "/data/" with false stays "/data/". A slash at
// position 0 counts for nothing, so "/file" gives "" either way while "/" alone gives "/". The
// last row keeps its NUL byte, so the helper works on the whole std::string length.
TEST(PathsTest, DirectoryOf) {
    struct Case {
        std::string path;
        bool withSlash;
        std::string directory;
    };
    const Case cases[] = {
        {"", true, ""},
        {"/data/", false, "/data/"},
        {"/", true, "/"},
        {"/data/run.dat", true, "/data/"},
        {"/data/run.dat", false, "/data"},
        {"/a/b/c", true, "/a/b/"},
        {"data/run.dat", false, "data"},
        // Position 0 is not examined.
        {"/file", true, ""},
        {"/file", false, ""},
        {"run.dat", true, ""},
        {std::string("a\0b/c\xff", 6), true, std::string("a\0b/", 4)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(DirectoryOf(c.path, c.withSlash), c.directory);
    }
}

// JoinPath strips at most one slash from the end of the first part and one from the start of the
// second, then puts a single slash between them. So "/data//" + "//run" becomes "/data/" + "/" +
// "/run" = "/data///run", and two empty parts give "/".
TEST(PathsTest, FileNameAndJoin) {
    struct NameCase {
        std::string path;
        std::string name;
    };
    const NameCase names[] = {
        {"", ""}, {"run.dat", "run.dat"}, {"/data/run.dat", "run.dat"}, {"/data/", ""}, {"/x", "x"},
    };
    for (const NameCase& c : names) {
        EXPECT_EQ(FileNameOf(c.path), c.name) << c.path;
    }

    struct JoinCase {
        std::string a;
        std::string b;
        std::string joined;
    };
    const JoinCase joins[] = {
        {"/data", "run.dat", "/data/run.dat"},
        {"/data/", "run.dat", "/data/run.dat"},
        {"/data", "/run.dat", "/data/run.dat"},
        {"/data/", "/run.dat", "/data/run.dat"},
        {"/data//", "//run", "/data///run"},
        {"", "", "/"},
        {"/", ".", "/."},
    };
    for (const JoinCase& c : joins) {
        EXPECT_EQ(JoinPath(c.a, c.b), c.joined) << c.a << " + " << c.b;
    }
}

// An existing extension matches without regard to case ("RUN.DAT" is kept), but only after a dot:
// "rundat" still gains ".dat". A leading dot on ext and a trailing dot on name collapse to one
// dot. An empty name or an empty ext leaves the name as it was.
TEST(PathsTest, EnsureExtension) {
    struct Case {
        std::string name;
        std::string ext;
        std::string result;
    };
    const Case cases[] = {
        {"run", "dat", "run.dat"},
        {"RUN.DAT", "dat", "RUN.DAT"},
        {"run.txt", "dat", "run.txt.dat"},
        {"run.", "dat", "run.dat"},
        {"run", ".dat", "run.dat"},
        {"run.Dat", ".dat", "run.Dat"},
        {"", "dat", ""},
        {"r", "dat", "r.dat"},
        {".", "dat", ".dat"},
        // Never two dots, however name and extension are given.
        {"a.", ".dat", "a.dat"},
        {"run.", ".cap", "run.cap"},
        {"rundat", "dat", "rundat.dat"},
        {"/data/run", "org", "/data/run.org"},
        {"run", "", "run"},
        {"caf\xc9", "dat", "caf\xc9.dat"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name + " / " + c.ext);
        EXPECT_EQ(EnsureExtension(c.name, c.ext), c.result);
    }
}

// The swap happens only when the name ends in "." + oldExt with the same case ("run.DAT" is left
// alone), and only the last occurrence changes. An empty newExt drops the dot too, and an empty
// oldExt changes nothing.
TEST(PathsTest, ReplaceExtension) {
    struct Case {
        std::string name;
        std::string oldExt;
        std::string newExt;
        std::string result;
    };
    const Case cases[] = {
        {"run.dat", "dat", "", "run"},
        {"run.dat", ".dat", "tab", "run.tab"},
        {"run.dat", "dat", ".tab", "run.tab"},
        {"a.dat.bak", "dat", "", ""},
        {"run.DAT", "dat", "tab", "run.DAT"},
        {"run.txt", "dat", "tab", "run.txt"},
        {"", "dat", "tab", ""},
        {"run.dat", "", "tab", "run.dat"},
        {"a.dat.dat", "dat", "tab", "a.dat.tab"},
        {"/d.dat/run.dat", "dat", "", "/d.dat/run"},
        {".dat", "dat", "org", ".org"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name + " " + c.oldExt + " -> " + c.newExt);
        EXPECT_EQ(ReplaceExtension(c.name, c.oldExt, c.newExt), c.result);
    }
}

TEST(PathsTest, FileExists) {
    TempDir dir;
    const std::string file = dir.File("run.dat");
    { std::ofstream(file) << "x"; }
    const std::string dangling = dir.File("dangling");
    // The link points at a name never created, so only the link itself exists. The expected true
    // for it below shows that the link, not its target, is checked.
    ASSERT_EQ(::symlink(dir.File("nowhere").c_str(), dangling.c_str()), 0);

    struct Case {
        std::string path;
        bool orDirectory;
        bool exists;
    };
    // A directory counts even with orDirectory false. A trailing slash after a plain file fails. A
    // NUL inside the path fails rather than matching the file named before it.
    const Case cases[] = {
        {file, false, true},
        {dangling, false, true},
        {dir.File("missing.dat"), false, false},
        {dir.File("missing.dat"), true, false},
        {dir.Path(), false, true},
        {dir.Path() + "/", true, true},
        {"/", true, true},
        {file + "/", true, false},
        {"", true, false},
        {file + std::string("\0.txt", 5), true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(FileExists(c.path, c.orDirectory), c.exists);
    }
}

}  // namespace
}  // namespace harvold
