/*
 * Runs the harvold-cli binary as a child process in a temporary directory and checks its exit
 * status, standard output and standard error for the check and export commands. RunCli redirects
 * both streams to files in that directory and reads them back, and CopyFixture places data
 * fixtures there under chosen names. The tests cover summaries, options given on the command line
 * or in a settings file, refused or failing inputs, and usage errors. As the expectations show,
 * status 0 is success, 1 is a failure on some file, and 2 is a usage or settings error.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "export/export_test_util.h"
#include "support/child_process.h"

namespace harvold {
namespace {

using test::DataFile;
using test::ReadFile;
using test::TempDir;
using test::WriteFile;

// Exit status of the shell command, with everything the tool wrote to stdout and stderr.
struct RunResult {
    int status;
    std::string out;
    std::string err;
};

// Runs harvold-cli in `dir` with the arguments (already shell-quoted); no
// settings file of the user is read.
RunResult RunCli(const TempDir& dir, const std::string& arguments) {
    // EXPECT rather than ASSERT: a missing binary is reported, and the shell call still runs and
    // fails.
    const std::string cli = test::Binary("harvold-cli");
    EXPECT_TRUE(std::filesystem::exists(cli)) << "build the harvold-cli target";
    // Stdin comes from /dev/null, so a prompt cannot block the test; each call overwrites
    // stdout.txt and stderr.txt.
    const int status = test::Shell(
        dir.Path(), "", "'" + cli + "' " + arguments + " >stdout.txt 2>stderr.txt </dev/null");
    return RunResult{status, ReadFile(dir.File("stdout.txt")), ReadFile(dir.File("stderr.txt"))};
}

void CopyFixture(const TempDir& dir, const std::string& fixture, const std::string& name) {
    // copy_file with default options throws if the target exists, so each name may be copied into
    // a directory only once.
    std::filesystem::copy_file(DataFile(fixture), dir.File(name));
}

TEST(CliExportTest, CheckPrintsSummariesAndFailsOnAnyError) {
    TempDir dir;
    CopyFixture(dir, "wid7_transfer.dat", "good.dat");
    WriteFile(dir.File("bad.dat"), ";Logged KOLVA-3 Data\r\n1\r\n");
    RunResult run = RunCli(dir, "check good.dat");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "good.dat:\n  WID-7 [Data Dump]\n  3 Records\n");
    // One bad or missing file makes the whole run return 1, yet each file still gets its own
    // report in stdout.
    run = RunCli(dir, "check good.dat bad.dat missing.dat");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.out.find("bad.dat:\n  Errors processing file\n  Line 1, Error = 1002\n"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("missing.dat:\n  Unable to Open"), std::string::npos) << run.out;
    // A file whose pass stops early at a trailer has no error text but fails.
    WriteFile(dir.File("early.dat"),
              ";WID-7 Data\r\n;Received 0 record(s)\r\n" + test::kWid7Record + "\r\n");
    EXPECT_EQ(RunCli(dir, "check early.dat").status, 1);
    // Giving no file at all is a usage error, not a per-file failure.
    EXPECT_EQ(RunCli(dir, "check").status, 2);
}

TEST(CliExportTest, OptionsOnTheCommandLine) {
    TempDir dir;
    CopyFixture(dir, "wid7_transfer.dat", "run.dat");
    WriteFile(dir.File("run.tab"), "an older export that is overwritten");
    const RunResult run = RunCli(
        dir, "export --date mmdd --year none --fields comma --decimal comma --keep-gh run.dat");
    EXPECT_EQ(run.status, 0) << run.err;
    // Comma fields make a .csv; the older .tab is left alone.
    EXPECT_EQ(run.out, "run.dat: Exported 3 of 3 to run.csv\n");
    // Both the separator and the decimal were set to comma, and stderr must carry the note that
    // the decimal separator is dot.
    EXPECT_NE(run.err.find("decimal separator is dot"), std::string::npos) << run.err;
    EXPECT_EQ(ReadFile(dir.File("run.csv")), ReadFile(DataFile("golden/wid7_mmdd_noyear_csv.tab")));
    EXPECT_EQ(ReadFile(dir.File("run.tab")), "an older export that is overwritten");
}

TEST(CliExportTest, OptionsFromTheSettingsFileWhichStaysUnchanged) {
    TempDir dir;
    CopyFixture(dir, "wid7_transfer.dat", "run.dat");
    const std::string ini =
        "[EXPORT]\r\nDateTime=9\r\nSeedYear=0\r\nModifyFormat=1\r\nDecSep=0\r\n"
        "FieldSeparator=0\r\n";  // WIDDYK_FieldsGH missing: its replacement applies
    WriteFile(dir.File("my.ini"), ini);
    const RunResult run = RunCli(dir, "export --settings my.ini run.dat");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(ReadFile(dir.File("run.tab")), ReadFile(DataFile("golden/wid7_nodate_comma.tab")));
    // Compared byte for byte: the tool reads the settings file and does not write it back.
    EXPECT_EQ(ReadFile(dir.File("my.ini")), ini);
    // A settings file that is named but absent is a usage-level error (2), not a per-file one.
    EXPECT_EQ(RunCli(dir, "export --settings absent.ini run.dat").status, 2);
}

TEST(CliExportTest, FailuresAndRefusals) {
    TempDir dir;
    CopyFixture(dir, "wid7_capture_diag.dat", "diag.dat");
    CopyFixture(dir, "wid7_transfer.dat", "UPPER.DAT");
    CopyFixture(dir, "wid7_transfer.dat", "good.dat");
    RunResult run = RunCli(dir, "export diag.dat good.dat");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out,
              "diag.dat: Exported 3 of 3 to diag.tab\ngood.dat: Exported 3 of 3 to good.tab\n");

    // Refused because the name does not end in lowercase '.dat'; the source file must stay
    // untouched.
    run = RunCli(dir, "export UPPER.DAT");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(ReadFile(dir.File("UPPER.DAT")), ReadFile(DataFile("wid7_transfer.dat")));

    // Refused by its name alone: no complaint about its contents.
    WriteFile(dir.File("notes.txt"), "x\r\n");
    run = RunCli(dir, "export notes.txt");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err,
              "harvold-cli export: notes.txt: not exported: only a name ending in '.dat' gets an "
              "output name\n");

    // An error on the last line: exported, as the dialog would, but not clean.
    WriteFile(dir.File("lastline.dat"), ";WID-7 Data\r\n" + test::kWid7Record + "\r\n;x\r\n");
    run = RunCli(dir, "export lastline.dat");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "lastline.dat: Exported 1 of 1 to lastline.tab\n");

    WriteFile(dir.File("header.dat"), ";Logged KOLVA-3 Data\r\n1\r\n");
    // header.dat fails on its first line, so no .tab is created for it; the missing file also
    // counts toward status 1.
    EXPECT_EQ(RunCli(dir, "export header.dat missing.dat").status, 1);
    EXPECT_FALSE(std::filesystem::exists(dir.File("header.tab")));

    // Root ignores directory permissions, so the read-only case only means something for other
    // users.
    if (::geteuid() != 0) {
        std::filesystem::create_directory(dir.File("ro"));
        CopyFixture(dir, "wid7_transfer.dat", "ro/run.dat");
        // Read and execute without write: run.dat can be read, but no output can be created beside
        // it.
        std::filesystem::permissions(dir.File("ro"), std::filesystem::perms::owner_read |
                                                         std::filesystem::perms::owner_exec);
        run = RunCli(dir, "export ro/run.dat");
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.err.find("Unable to write to"), std::string::npos) << run.err;
    }
}

TEST(CliExportTest, UsageErrors) {
    TempDir dir;
    // In order: no file, an unknown date value, an unknown option, an option with no value, and an
    // unknown option on check.
    const char* const cases[] = {"export", "export --date yymm x.dat", "export --bogus x.dat",
                                 "export --year", "check --bogus x.dat"};
    for (const char* arguments : cases) {
        EXPECT_EQ(RunCli(dir, arguments).status, 2) << arguments;
    }
}

}  // namespace
}  // namespace harvold
