// harvold-cli against harvold-sim on a pseudo-terminal: whole connections
// through the real serial port, its reader thread and the command's loop.

#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <string>
#include <vector>

#include "instrument/instrument_catalogue.h"
#include "instrument/record_formats.h"
#include "support/child_process.h"

namespace harvold {
namespace {

using test::ReadFile;
using test::RecordLines;
using test::SplitLines;
using test::WaitFor;
using test::WriteFile;

// Gives these tests their own fixture name. The fresh directory, the empty settings file and the
// killing of any child left running all come from SimCliTest.
class CliSimTest : public test::SimCliTest {};

// Each record line of the data file is the conversion of the raw copy's line.
void ExpectFilesAgree(InstrumentType instrument, const std::string& dat, const std::string& org,
                      int records) {
    const std::vector<std::string> data = SplitLines(dat);
    const std::vector<std::string> raw = SplitLines(org);
    // The data file has three header lines, one line per record and one trailer, so 25 records
    // give 29 lines. SplitLines counts only lines ended by CR LF, so a trailer without its line
    // end fails here.
    ASSERT_EQ(data.size(), static_cast<size_t>(3 + records + 1));
    // The raw copy has one header line, the records and two closing lines. For 25 records that is
    // 28 lines, and the last one must match the data file's trailer.
    ASSERT_EQ(raw.size(), static_cast<size_t>(1 + records + 2));
    EXPECT_EQ(data.back(), ";Received " + std::to_string(records) + " record(s)");
    EXPECT_EQ(raw.back(), data.back());
    // One context is passed to every conversion in record order, starting with previousProbe set
    // to kPorometerProbe.
    RecordContext context;
    context.previousProbe = kPorometerProbe;
    for (int i = 0; i < records; ++i) {
        std::string line = raw[static_cast<size_t>(1 + i)];
        if (instrument == kKolva3) {
            // Without the line feed in front, the KOLVA-3 conversion would not be given the line
            // as it came from the instrument.
            line = "\n" + line;  // the raw copy drops the line feed in front
        }
        EXPECT_EQ(data[static_cast<size_t>(3 + i)], ConvertRecord(instrument, line, context).text);
    }
}

TEST_F(CliSimTest, TransferOfEveryModel) {
    // The models run one after another against a new simulator each time, all in the same
    // directory.
    for (const InstrumentType instrument : {kKolva3, kMab6, kWid7, kVoq, kDyk2}) {
        SCOPED_TRACE(InstrumentName(instrument));
        // Naming the files by model number, such as m2.dat and m2.org, keeps each model's output
        // apart from the others.
        const std::string name = "m" + std::to_string(ToInt(instrument));
        StartSim({"--model", std::to_string(ToInt(instrument)), "--dump", "25", "--fast"});
        EXPECT_EQ(
            RunCli({"transfer", "--instrument", InstrumentName(instrument), "--port", Path("pty"),
                    "--output", name, "--org", name + ".org", "--settings", Path("Harvold.ini")}),
            0)
            << CliErr();
        // Reaps the simulator before the next pass starts another one into `sim`. WaitExit also
        // sets `sim` to -1, so the fixture's destructor does not kill a finished process.
        test::WaitExit(sim);
        ExpectFilesAgree(instrument, ReadFile(Path(name + ".dat")), ReadFile(Path(name + ".org")),
                         25);
        // The count reported on stderr must match the 25 records checked in the files.
        EXPECT_NE(CliErr().find("25 Record(s) Received"), std::string::npos) << CliErr();
    }
}

TEST_F(CliSimTest, UnpluggedAdapterEndsTheTransferWithWhatArrived) {
    // The simulator drops the line after 20 of its 60 records.
    StartSim({"--model", "WID-7", "--dump", "60", "--fault", "unplug", "--fault-after", "20"});
    // A COM number reaches the terminal through the settings file's pin.
    WriteFile(Path("Harvold.ini"), "[PORTS]\r\nCom3=" + Path("pty") + "\r\n");
    // Exit status 1 is a run that failed after it started, unlike the usage errors below, which
    // give 2.
    EXPECT_EQ(RunCli({"transfer", "--instrument", "WID-7", "--port", "3", "--output", "cut.dat",
                      "--settings", Path("Harvold.ini")}),
              1);
    const std::vector<std::string> lines = SplitLines(ReadFile(Path("cut.dat")));
    // Only the 20 records that arrived are kept, between the three header lines and the trailer.
    ASSERT_EQ(lines.size(), 3u + 20u + 1u);
    EXPECT_EQ(lines.back(), ";Transfer Stopped after 20 record(s)");
    EXPECT_NE(CliErr().find("Connection to the instrument lost."), std::string::npos) << CliErr();
}

TEST_F(CliSimTest, CaptureAllLogWithDiagnostics) {
    // With --count 60, the simulator sends its sixtieth record and then nothing more.
    StartSim({"--model", "WID-7", "--live", "--every", "0.02", "--count", "60", "--fast"});
    StartCli({"log", "--instrument", "WID-7", "--port", Path("pty"), "--option", "all", "--output",
              "all", "--org", "all.org", "--settings", Path("Harvold.ini")});
    // Nothing follows the simulator's last record: once it is in, the log is whole.
    ASSERT_TRUE(WaitFor([&] { return test::RecordsOutsideDiagnostics(Path("all.dat")) == 60; }))
        << CliErr();
    ::kill(cli, SIGINT);
    // SIGINT is the normal way to end a log, so the command still exits with 0.
    EXPECT_EQ(WaitCli(), 0) << CliErr();
    const std::vector<std::string> lines = SplitLines(ReadFile(Path("all.dat")));
    ASSERT_GT(lines.size(), 60u);
    int records = 0;
    int diagnostics = 0;
    bool inBlock = false;
    // Starts after the three header lines and stops before the trailer. A Diagnostics block skips
    // its label line, so that line is counted as neither a record nor a diagnostic.
    for (size_t i = 3; i + 1 < lines.size(); ++i) {
        const std::string& line = lines[i];
        if (line == ";Diagnostics=Start") {
            EXPECT_FALSE(inBlock);
            inBlock = true;
            ++i;  // the label line
        } else if (line == ";Diagnostics=End") {
            EXPECT_TRUE(inBlock);
            inBlock = false;
        } else if (line.starts_with(";")) {
            // Any comment line other than a block's start or end must sit outside a block.
            EXPECT_FALSE(inBlock) << line;
        } else if (inBlock) {
            ++diagnostics;
        } else {
            ++records;
        }
    }
    EXPECT_FALSE(inBlock);
    EXPECT_EQ(records, 60);
    EXPECT_GT(diagnostics, 0);
    // The trailer's count covers the diagnostics as well as the records, so 60 records and 5
    // diagnostics would read 65.
    EXPECT_EQ(lines.back(),
              ";Logging Stopped after " + std::to_string(records + diagnostics) + " record(s)");
}

TEST_F(CliSimTest, ManualLogKeepsARecordPerSignal) {
    // With --no-status, only the instrument's records reach the log.
    StartSim({"--model", "MAB-6", "--live", "--every", "0.05", "--no-status"});
    // The settings keep a raw copy, so one is written beside the data file.
    WriteFile(Path("Harvold.ini"), "[HARVOLD]\r\nSaveOrgFile=1\r\n");
    StartCli({"log", "--instrument", "MAB-6", "--port", Path("pty"), "--option", "manual",
              "--output", "manual", "--settings", Path("Harvold.ini"), "--verbose"});
    // The counter appears once records arrive, so the signal handler is in place.
    ASSERT_TRUE(WaitFor([&] { return CliErr().find("0 Record(s)") != std::string::npos; }))
        << CliErr();
    // SIGUSR1 is sent only after the counter has shown. By default that signal ends a process, so
    // sending it before the command installs its handler would kill the run.
    for (int i = 1; i <= 2; ++i) {
        ::kill(cli, SIGUSR1);
        // A log writes through: the kept record is in the file before the next press.
        ASSERT_TRUE(WaitFor([&] { return RecordLines(Path("manual.dat")) == i; })) << CliErr();
    }
    ::kill(cli, SIGINT);
    EXPECT_EQ(WaitCli(), 0) << CliErr();
    const std::vector<std::string> lines = SplitLines(ReadFile(Path("manual.dat")));
    ASSERT_EQ(lines.size(), 3u + 2u + 1u);
    EXPECT_EQ(lines.back(), ";Logging Stopped after 2 record(s)");
    const std::vector<std::string> raw = SplitLines(ReadFile(Path("manual.org")));
    // This raw copy ends with a single trailer line, where the transfer copies above end with two.
    ASSERT_EQ(raw.size(), 1u + 2u + 1u);
    EXPECT_EQ(raw[0], ";MAB-6 Raw Data");
    // MAB-6 records start with 'M' in the raw copy.
    EXPECT_TRUE(raw[1].starts_with("M"));
}

// Recording blocks through the real command: wait the interval, keep two
// records the frequency apart, wait the interval again.
TEST_F(CliSimTest, AutoLogWithRecordingBlocks) {
    StartSim({"--model", "WID-7", "--live", "--every", "0.2", "--no-status"});
    // The options are an interval of 3, blocks at a frequency of 2 and 2 records per block. The
    // counters below should read 0, 1 [1 of 2], 2, then 3 [1 of 2].
    StartCli({"log",         "--instrument",
              "WID-7",       "--port",
              Path("pty"),   "--option",
              "auto",        "--interval",
              "3",           "--blocks",
              "--frequency", "2",
              "--per-block", "2",
              "--output",    "auto",
              "--org",       "auto.org",
              "--settings",  Path("Harvold.ini"),
              "--verbose"});
    // The counter shown with the record after the third kept one.
    ASSERT_TRUE(WaitFor([&] { return CliErr().find("3 Record(s) [1 of 2]") != std::string::npos; }))
        << CliErr();
    ::kill(cli, SIGINT);
    EXPECT_EQ(WaitCli(), 0) << CliErr();

    // Each count shows once, in order, with the block position while a block is open.
    const std::string err = CliErr();
    // Each search starts where the previous counter was found, so a counter that shows only before
    // the one listed ahead of it is reported missing.
    size_t at = 0;
    // The line feeds around each counter keep "1 Record(s)" from matching inside "11 Record(s)".
    for (const char* counter : {"\n0 Record(s)\n", "\n1 Record(s) [1 of 2]\n", "\n2 Record(s)\n",
                                "\n3 Record(s) [1 of 2]\n"}) {
        at = err.find(counter, at);
        ASSERT_NE(at, std::string::npos) << counter << " missing or out of order in:\n" << err;
    }
    const std::string dat = ReadFile(Path("auto.dat"));
    const std::vector<std::string> lines = SplitLines(dat);
    // Three records are kept: two from the first block and the first of the second block.
    ASSERT_EQ(lines.size(), 3u + 3u + 1u) << dat;
    EXPECT_EQ(lines[0], ";Logged WID-7 Data");
    EXPECT_EQ(lines.back(), ";Logging Stopped after 3 record(s)");
    const std::vector<std::string> raw = SplitLines(ReadFile(Path("auto.org")));
    ASSERT_EQ(raw.size(), 1u + 3u + 1u);
    RecordContext context;
    // The conversion is checked in Log mode, as the log command saved the records.
    context.mode = ConnectionMode::Log;
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(lines[3 + i], ConvertRecord(kWid7, raw[1 + i], context).text);
    }
}

TEST_F(CliSimTest, CaptureKeepsEveryByte) {
    // LUN-3 cannot be transferred or logged, but capture takes raw bytes from any model.
    StartSim({"--model", "LUN-3", "--live", "--every", "0.02", "--count", "20", "--fast"});
    StartCli({"capture", "--port", Path("pty"), "--output", "raw", "--verbose"});
    // LUN-3 records start with 'M'; nothing follows the simulator's last one.
    const auto records = [&] {
        int count = 0;
        for (const std::string& line : SplitLines(ReadFile(Path("raw.cap")))) {
            count += line.starts_with("M") ? 1 : 0;
        }
        return count;
    };
    ASSERT_TRUE(WaitFor([&] { return records() == 20; })) << CliErr();
    ::kill(cli, SIGINT);
    EXPECT_EQ(WaitCli(), 0) << CliErr();
    const std::string captured = ReadFile(Path("raw.cap"));
    EXPECT_EQ(records(), 20);
    // Twenty records must bring in more than 1200 bytes.
    EXPECT_GT(captured.size(), 20u * 60u);
    // The byte total reported on stderr must equal the size of the file, so every byte received
    // was written.
    EXPECT_NE(CliErr().find(std::to_string(captured.size()) + " bytes received"),
              std::string::npos);
}

TEST_F(CliSimTest, UsageErrorsNameTheArgument) {
    struct Case {
        std::vector<std::string> args;
        const char* named;
    };
    // Each case is missing an argument or carries a wrong one. The port numbers are never opened,
    // because usage is rejected first with status 2.
    const Case cases[] = {
        {{"transfer", "--port", "1", "--output", "x"}, "--instrument"},
        {{"transfer", "--instrument", "WID-9", "--port", "1", "--output", "x"}, "WID-9"},
        {{"transfer", "--instrument", "LUN-3", "--port", "1", "--output", "x"}, "cannot transfer"},
        {{"transfer", "--instrument", "2", "--port", "10", "--output", "x"}, "--port"},
        {{"transfer", "--instrument", "2", "--port", "1"}, "--output"},
        {{"transfer", "--instrument", "2", "--port", "1", "--output", "x", "--decimal", ";"},
         "--decimal"},
        {{"transfer", "--instrument", "2", "--port", "1", "--output", "x", "--bogus"}, "--bogus"},
        {{"log", "--instrument", "2", "--port", "1", "--option", "some"}, "--option"},
        {{"log", "--instrument", "KOLVA-3", "--port", "1", "--option", "view"}, "cannot log"},
        {{"log", "--instrument", "2", "--port", "1", "--option", "auto"}, "--output"},
        {{"log", "--instrument", "2", "--port", "1", "--option", "auto", "--output", "x",
          "--interval", "1"},
         "--interval"},
        {{"log", "--instrument", "2", "--port", "1", "--option", "view", "--duration", "0"},
         "--duration"},
        {{"log", "--instrument", "2", "--port", "1", "--option", "view", "--settings", "no.ini"},
         "no.ini"},
        {{"log", "--instrument", "2", "--port", "1", "--option", "view", "--quiet", "--verbose"},
         "--quiet and --verbose"},
        {{"log", "--instrument", "2", "--port", "1", "--option", "view", "--status-file", ""},
         "--status-file"},
        {{"capture", "--output", "x"}, "--port"},
        {{"ports", "extra"}, "extra"},
        {{"status"}, "status file"},
        {{"status", "--all"}, "--all"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.named);
        EXPECT_EQ(RunCli(c.args), 2);
        // The message must name the argument or value at fault, so that the user can find it.
        EXPECT_NE(CliErr().find(c.named), std::string::npos) << CliErr();
    }
}

TEST_F(CliSimTest, PortThatWillNotOpenFails) {
    EXPECT_EQ(RunCli({"transfer", "--instrument", "WID-7", "--port", Path("none"), "--output", "x",
                      "--settings", Path("Harvold.ini")}),
              1);
    // The message names the port's path followed by ": ".
    const std::string message = "Unable to open the serial device\n" + Path("none") + ": ";
    EXPECT_NE(CliErr().find(message), std::string::npos) << CliErr();
    // The first and last match are the same only when the message appears exactly once.
    EXPECT_EQ(CliErr().find(message), CliErr().rfind(message)) << "shown twice:\n" << CliErr();
    // A port that fails to open must not leave an output file behind.
    EXPECT_FALSE(std::filesystem::exists(Path("x.dat")));
}

}  // namespace
}  // namespace harvold
