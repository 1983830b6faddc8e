// harvold-sim against the real serial port: what it sends must frame and
// convert as each model's transmissions do.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "common/clock.h"
#include "connection/reception.h"
#include "graph/axis_ranges.h"
#include "graph/record_slots.h"
#include "graph/value_panel.h"
#include "instrument/record_formats.h"
#include "serial/serial_port.h"
#include "serial_test_support.h"
#include "support/child_process.h"
#include "support/temp_dir.h"

// posix_spawn below takes the environment for the child, passed through this declaration.
extern char** environ;

namespace harvold {
namespace {

using test::Collect;
using test::Received;

// A running harvold-sim; its first output line is the terminal's path.
class Simulator {
  public:
    // Puts the simulator binary first as argv[0] and spawns it with stdout redirected into a pipe.
    // It then blocks until the first line, which becomes Path() without its newline. If the spawn
    // fails or the program exits before printing a line, Path() stays empty; the usage-error test
    // relies on this.
    explicit Simulator(std::vector<std::string> args) {
        args.insert(args.begin(), HARVOLD_BINARY_DIR "/harvold-sim");
        // argv points into the strings of args, so args must stay unchanged until posix_spawn has
        // run.
        std::vector<char*> argv;
        for (std::string& arg : args) {
            argv.push_back(arg.data());
        }
        argv.push_back(nullptr);
        int output[2];
        if (pipe(output) != 0) {
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // In the child, the pipe's write end becomes stdout and the read end is closed.
        posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, output[0]);
        if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
            pid_ = -1;
        }
        posix_spawn_file_actions_destroy(&actions);
        // The parent closes its own write end. Otherwise fgets would never see end of file when
        // the child exits without printing.
        close(output[1]);
        stdout_ = fdopen(output[0], "r");
        char line[256];
        if (stdout_ != nullptr && std::fgets(line, sizeof line, stdout_) != nullptr) {
            path_ = line;
            // A line made only of newlines gives npos, and npos + 1 wraps to 0, which clears the
            // path.
            path_.erase(path_.find_last_not_of('\n') + 1);
        }
    }
    ~Simulator() {
        // A simulator still running is stopped with SIGTERM and reaped before the pipe is closed.
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            Wait();
        }
        if (stdout_ != nullptr) {
            std::fclose(stdout_);
        }
    }

    const std::string& Path() const { return path_; }
    // The exit status, or -1 when it did not exit normally.
    int Wait() { return pid_ > 0 ? test::WaitExit(pid_) : -1; }

  private:
    pid_t pid_ = -1;
    FILE* stdout_ = nullptr;
    std::string path_;
};

// Passes the model as its number. Other tests pass names such as "WID-7", so --model takes both
// forms.
std::string ModelArg(InstrumentType model) {
    return std::to_string(ToInt(model));
}

// Splits a transmission into lines, each without its terminator.
std::vector<std::string> Lines(std::string bytes, const std::string& terminator) {
    // Example: "a\rb\r" with "\r" gives {"a", "b"}. A trailing partial line is not returned, and
    // the expectation below flags it.
    std::vector<std::string> lines;
    for (size_t end; (end = bytes.find(terminator)) != std::string::npos;) {
        lines.push_back(bytes.substr(0, end));
        bytes.erase(0, end + terminator.size());
    }
    EXPECT_EQ(bytes, "") << "bytes after the last line end";
    return lines;
}

// How many times the terminator stands in the bytes received so far.
size_t LineEnds(const std::string& bytes, const std::string& terminator) {
    size_t ends = 0;
    // The search restarts one byte after each match. Example: "x\r\ny\r\n" with "\r\n" gives 2.
    for (size_t at = 0; (at = bytes.find(terminator, at)) != std::string::npos; ++at) {
        ++ends;
    }
    return ends;
}

// The converted record splits into fields that the live display accepts.
bool Plottable(InstrumentType model, ConnectionMode mode, const std::string& converted) {
    RecordValues values;
    // The log flag is 1 in Log mode and 0 in Transfer mode, the same convention as the readings
    // test.
    return ParseRecordFields(model, mode == ConnectionMode::Log ? 1 : 0, SplitFields(converted),
                             values);
}

// What reception makes of one line: the character check first, then the
// conversion.
ConnectionResult Verdict(InstrumentType model, ConnectionMode mode, const std::string& line) {
    const ConnectionResult characters = CheckCharacters(model, mode, line);
    if (characters != ConnectionResult::Success) {
        return characters;
    }
    // A fixed clock, built once and shared by all calls, so conversion results do not depend on
    // when the test runs; the context keeps a pointer to it.
    static const FakeClock clock(LocalDateTime{2026, 6, 15, 12, 0, 0, 0});
    RecordContext context{mode, '.', kNoProbe, &clock};
    return ConvertRecord(model, line, context).result;
}

// For one model's dump, each stored record is recordStart followed by bodyLength bytes, and
// endMarker is the last line before its CR.
struct DumpCase {
    InstrumentType model;
    std::string recordStart;
    size_t bodyLength;
    std::string endMarker;
};

// --dump 3 asks for three stored records. Collection stops once the bytes end with the end marker
// and CR. The whole stream must then pass the Transfer character check and split into exactly four
// CR-terminated lines.
TEST(SimulatorTest, DumpsFrameAsStoredRecordsWithTheEndMarker) {
    const DumpCase cases[] = {
        {kKolva3, "\n", 64, "\nZ"}, {kMab6, "R", 52, "Z"}, {kWid7, "R", 60, "Z"},
        {kVoq, " ", 64, " Z"},      {kDyk2, "R", 60, "Z"},
    };
    for (const DumpCase& c : cases) {
        SCOPED_TRACE(InstrumentName(c.model));
        Simulator simulator({"--model", ModelArg(c.model), "--dump", "3", "--fast"});
        ASSERT_FALSE(simulator.Path().empty());
        ChunkHandoff handoff;
        SerialPort port(handoff);
        port.SetLineSpeed(c.model);
        port.SetPort(1, simulator.Path());
        ASSERT_EQ(port.Open(), test::kOpened);
        // Some markers begin with LF or a space, so the marker is matched together with its CR at
        // the very end of the bytes.
        const std::string end = c.endMarker + "\r";
        const Received received = Collect(handoff, [&](const Received& r) {
            return r.bytes.size() >= end.size() &&
                   r.bytes.compare(r.bytes.size() - end.size(), end.size(), end) == 0;
        });
        port.Close();
        EXPECT_EQ(simulator.Wait(), 0);

        EXPECT_EQ(CheckCharacters(c.model, ConnectionMode::Transfer, received.bytes),
                  ConnectionResult::Success);
        const std::vector<std::string> lines = Lines(received.bytes, "\r");
        ASSERT_EQ(lines.size(), 4u);
        EXPECT_EQ(lines.back(), c.endMarker);
        // One default context serves the three records and the end marker in turn.
        RecordContext context;
        for (size_t i = 0; i < 3; ++i) {
            const std::string& line = lines[i];
            ASSERT_EQ(line.size(), c.recordStart.size() + c.bodyLength) << line;
            EXPECT_EQ(line.substr(0, c.recordStart.size()), c.recordStart);
            const ConvertedRecord converted = ConvertRecord(c.model, line, context);
            EXPECT_EQ(converted.result, ConnectionResult::Success) << line;
            EXPECT_FALSE(converted.endMarker);
            EXPECT_TRUE(Plottable(c.model, ConnectionMode::Transfer, converted.text))
                << converted.text;
        }
        // Only the end marker converts with endMarker set; the three records are checked above to
        // have it clear.
        EXPECT_TRUE(ConvertRecord(c.model, lines.back(), context).endMarker);
    }
}

TEST(SimulatorTest, SameSeedSameBytesOtherSeedOtherValues) {
    // The lambda returns a string, and ASSERT may be used only in functions returning void, so it
    // checks Open with EXPECT.
    const auto dump = [](const char* seed) {
        Simulator simulator({"--model", "WID-7", "--dump", "2", "--fast", "--seed", seed});
        ChunkHandoff handoff;
        SerialPort port(handoff);
        port.SetPort(1, simulator.Path());
        EXPECT_EQ(port.Open(), test::kOpened);
        const Received received = Collect(handoff, [](const Received& r) {
            return r.bytes.size() >= 2 && r.bytes.compare(r.bytes.size() - 2, 2, "Z\r") == 0;
        });
        port.Close();
        EXPECT_EQ(simulator.Wait(), 0);
        return received.bytes;
    };
    // Two dumps with seed 7 must match byte for byte, and one with seed 8 must differ.
    const std::string first = dump("7");
    EXPECT_EQ(dump("7"), first);
    EXPECT_NE(dump("8"), first);
}

// A newcomer's first sight of the program: every value the panel shows must sit
// inside its chart axis and drift from record to record, not jump.
TEST(SimulatorTest, ReadingsStayOnTheirAxesAndDriftSmoothly) {
    struct ReadingCase {
        InstrumentType model;
        std::vector<std::string> args;
    };
    // The LUN-3 case runs live with status lines off, since a dump for that model is a usage
    // error. The probe models are given probe lists.
    const ReadingCase cases[] = {
        {kKolva3, {"--dump", "40"}},
        {kVoq, {"--dump", "40"}},
        {kMab6, {"--dump", "40"}},
        {kWid7, {"--dump", "96", "--probes", "0,1,2,3,4,5,6,7,8,9,10,11", "--probe-run", "8"}},
        {kDyk2, {"--dump", "60", "--probes", "7,1,11", "--probe-run", "10"}},
        {kLun3, {"--live", "--no-status", "--count", "40", "--every", "0"}},
    };
    for (const ReadingCase& c : cases) {
        SCOPED_TRACE(InstrumentName(c.model));
        // Log mode ends lines with CR LF and Transfer mode with CR. A dump of n records gives n +
        // 1 lines with the end marker (40 gives 41); the live run gives 40.
        const ConnectionMode mode =
            c.model == kLun3 ? ConnectionMode::Log : ConnectionMode::Transfer;
        const std::string terminator = mode == ConnectionMode::Log ? "\r\n" : "\r";
        const size_t lineCount = c.model == kLun3 ? 40 : std::stoul(c.args[1]) + 1;
        std::vector<std::string> args = {"--model", ModelArg(c.model), "--fast"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        Simulator simulator(args);
        ChunkHandoff handoff;
        SerialPort port(handoff);
        port.SetLineSpeed(c.model);
        port.SetPort(1, simulator.Path());
        ASSERT_EQ(port.Open(), test::kOpened);
        const Received received = Collect(
            handoff, [&](const Received& r) { return LineEnds(r.bytes, terminator) >= lineCount; });
        port.Close();
        EXPECT_EQ(simulator.Wait(), 0);

        std::vector<std::string> lines = Lines(received.bytes, terminator);
        ASSERT_EQ(lines.size(), lineCount);
        if (mode == ConnectionMode::Transfer) {
            lines.pop_back();  // the end marker
        }
        const FakeClock clock(LocalDateTime{2026, 6, 15, 12, 0, 0, 0});
        RecordContext context{mode, '.', kNoProbe, &clock};
        const int logFlag = mode == ConnectionMode::Log ? 1 : 0;
        const bool probes = c.model == kWid7 || c.model == kDyk2;
        std::vector<ValueLine> previous;
        int previousProbe = kNoProbe;
        for (const std::string& line : lines) {
            const ConvertedRecord converted = ConvertRecord(c.model, line, context);
            ASSERT_EQ(converted.result, ConnectionResult::Success) << line;
            RecordValues record;
            ASSERT_TRUE(ParseRecordFields(c.model, logFlag, SplitFields(converted.text), record))
                << converted.text;
            // For the probe models slot 15 holds the probe number, which selects the labels and
            // axis ranges; the other models use probe 0.
            const int probe = probes ? static_cast<int>(record.values[15]) : 0;
            const InstrumentType axes = probes ? LabelInstrument(c.model, logFlag, probe) : c.model;
            for (const ValueLine& shown : ValuePanelLines(c.model, logFlag, probe, record.values)) {
                // The pressure (about 1013 mb) has no axis of its own; slot 15
                // is the probe type or an error code.
                if (shown.slot >= 14) {
                    continue;
                }
                const double value = record.values[static_cast<size_t>(shown.slot)];
                // Values must lie strictly inside the axis. Within one probe, a step from the
                // previous record's panel text may be at most 5 % of the axis span; an axis of
                // 0..100 allows 5.
                const AxisRange axis = LookUpAxisRange(axes, shown.slot, 1, probe);
                EXPECT_GT(value, axis.min) << shown.name << " probe " << probe;
                EXPECT_LT(value, axis.max) << shown.name << " probe " << probe;
                // A probe change starts a new series, so no step is compared across it.
                if (probe != previousProbe) {
                    continue;
                }
                for (const ValueLine& before : previous) {
                    if (before.slot == shown.slot) {
                        EXPECT_LE(std::abs(value - std::stod(before.text)),
                                  0.05 * (axis.max - axis.min))
                            << shown.name << " " << before.text << " -> " << shown.text;
                    }
                }
            }
            // The next record's steps are measured against this record's panel text, which is what
            // a user would have seen.
            previous = ValuePanelLines(c.model, logFlag, probe, record.values);
            previousProbe = probe;
        }
    }
}

TEST(SimulatorTest, LiveOutputClassifiesAsStatusLinesAndConvertibleRecords) {
    // Banner, warm-up (3), initialising, zeroing, then an error report after
    // the 7th record and diagnostics after the 10th where the model has them.
    struct LiveCase {
        InstrumentType model;
        std::vector<LineKind> statusKinds;
    };
    const std::vector<LineKind> common = {LineKind::WarmUp,  LineKind::WarmUp,
                                          LineKind::WarmUp,  LineKind::Initialising,
                                          LineKind::Zeroing, LineKind::Error};
    // Builds the banner followed by the common status kinds, with Diagnostics added for models
    // that have them. The VOQ case expects no status lines at all.
    const auto with = [&](LineKind banner, bool diagnostics) {
        std::vector<LineKind> kinds = {banner};
        kinds.insert(kinds.end(), common.begin(), common.end());
        if (diagnostics) {
            kinds.push_back(LineKind::Diagnostics);
        }
        return kinds;
    };
    const LiveCase cases[] = {
        {kWid7, with(LineKind::Wid7Banner, true)},
        {kMab6, with(LineKind::Mab6Banner, true)},
        {kDyk2, with(LineKind::Dyk2Banner, true)},
        {kLun3, with(LineKind::Lun3Banner, false)},
        {kVoq, {}},
    };
    for (const LiveCase& c : cases) {
        SCOPED_TRACE(InstrumentName(c.model));
        // The terminator and the record kind used below both come from the model's log framing.
        const LogFraming& framing = *FindLogFraming(c.model);
        const std::string terminator(framing.terminator);
        Simulator simulator(
            {"--model", ModelArg(c.model), "--live", "--count", "12", "--every", "0", "--fast"});
        ChunkHandoff handoff;
        SerialPort port(handoff);
        port.SetPort(1, simulator.Path());
        ASSERT_EQ(port.Open(), test::kOpened);
        // 12 records plus one line for each expected status kind.
        const size_t expectedLines = 12 + c.statusKinds.size();
        const Received received = Collect(handoff, [&](const Received& r) {
            return LineEnds(r.bytes, terminator) >= expectedLines;
        });
        port.Close();
        EXPECT_EQ(simulator.Wait(), 0);

        EXPECT_EQ(CheckCharacters(c.model, ConnectionMode::Log, received.bytes),
                  ConnectionResult::Success);
        const FakeClock clock(LocalDateTime{2026, 6, 15, 12, 0, 0, 0});
        RecordContext context{ConnectionMode::Log, '.', kNoProbe, &clock};
        std::vector<LineKind> statusKinds;
        int records = 0;
        for (const std::string& line : Lines(received.bytes, terminator)) {
            // Lines of any kind other than the framing's record kind are status lines, kept in
            // order. Records are converted from classified.line, not from the raw line.
            const ClassifiedLine classified = ClassifyLogLine(framing, line);
            if (classified.kind != framing.recordKind) {
                statusKinds.push_back(classified.kind);
                continue;
            }
            ++records;
            const ConvertedRecord converted = ConvertRecord(c.model, classified.line, context);
            EXPECT_EQ(converted.result, ConnectionResult::Success) << line;
            EXPECT_TRUE(Plottable(c.model, ConnectionMode::Log, converted.text)) << converted.text;
        }
        EXPECT_EQ(records, 12);
        EXPECT_EQ(statusKinds, c.statusKinds);
    }
}

TEST(SimulatorTest, UnplugFaultDeliversTheRecordsThenLosesTheDevice) {
    // After two records the terminal goes away. Each record is an R and 52 more bytes, 53 in all.
    // The loss is reported once, and the simulator still exits 0.
    Simulator simulator(
        {"--model", "MAB-6", "--dump", "5", "--fast", "--fault", "unplug", "--fault-after", "2"});
    ChunkHandoff handoff;
    SerialPort port(handoff);
    port.SetPort(1, simulator.Path());
    ASSERT_EQ(port.Open(), test::kOpened);
    const Received received = Collect(handoff, [](const Received& r) { return r.lost > 0; });
    EXPECT_EQ(simulator.Wait(), 0);
    EXPECT_EQ(received.lost, 1);
    const std::vector<std::string> lines = Lines(received.bytes, "\r");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].substr(0, 1), "R");
    EXPECT_EQ(lines[1].size(), 53u);
    port.Close();
}

// Each fault damages only the second of three records. The first and third must pass the character
// check and conversion; the second must fail with the case's result.
TEST(SimulatorTest, FaultsBreakTheRecordAfterTheFirstAsAsked) {
    struct FaultCase {
        const char* fault;
        InstrumentType model;
        ConnectionMode mode;
        std::string terminator;
        ConnectionResult secondRecord;
    };
    const FaultCase cases[] = {
        {"length", kWid7, ConnectionMode::Transfer, "\r", ConnectionResult::WrongLength},
        {"length", kVoq, ConnectionMode::Log, "\r", ConnectionResult::WrongLength},
        {"char", kKolva3, ConnectionMode::Transfer, "\r", ConnectionResult::InvalidCharacters},
        {"char", kLun3, ConnectionMode::Log, "\r\n", ConnectionResult::InvalidCharacters},
        {"noporometer", kDyk2, ConnectionMode::Log, "\r", ConnectionResult::PorometerMissing},
    };
    for (const FaultCase& c : cases) {
        SCOPED_TRACE(std::string(c.fault) + " " + InstrumentName(c.model));
        std::vector<std::string> args = {"--model",     ModelArg(c.model), "--fast",
                                         "--no-status", "--fault",         c.fault};
        if (c.mode == ConnectionMode::Transfer) {
            args.insert(args.end(), {"--dump", "3"});
        } else {
            args.insert(args.end(), {"--live", "--count", "3", "--every", "0"});
        }
        Simulator simulator(args);
        ChunkHandoff handoff;
        SerialPort port(handoff);
        port.SetPort(1, simulator.Path());
        ASSERT_EQ(port.Open(), test::kOpened);
        const Received received = Collect(
            handoff, [&](const Received& r) { return LineEnds(r.bytes, c.terminator) >= 3; });
        port.Close();
        EXPECT_EQ(simulator.Wait(), 0);
        const std::string& bytes = received.bytes;
        // Collection stops at three line ends, but more bytes may already have arrived; everything
        // after the last terminator is cut so that only whole lines are split.
        const std::vector<std::string> lines =
            Lines(bytes.substr(0, bytes.rfind(c.terminator) + c.terminator.size()), c.terminator);
        ASSERT_GE(lines.size(), 3u);
        EXPECT_EQ(Verdict(c.model, c.mode, lines[0]), ConnectionResult::Success);
        EXPECT_EQ(Verdict(c.model, c.mode, lines[1]), c.secondRecord);
        EXPECT_EQ(Verdict(c.model, c.mode, lines[2]), ConnectionResult::Success);
    }
}

TEST(SimulatorTest, GarbageAndForeignCharactersLieOutsideEveryCharacterSet) {
    Simulator simulator({"--model", "LUN-3", "--live", "--count", "2", "--every", "0", "--fast",
                         "--no-status", "--fault", "garbage", "--garbage-bytes", "40"});
    ChunkHandoff handoff;
    SerialPort port(handoff);
    port.SetPort(1, simulator.Path());
    ASSERT_EQ(port.Open(), test::kOpened);
    // LUN-3 lines end in CR LF, so counting LF counts lines.
    const Received received = Collect(handoff, [](const Received& r) {
        return std::count(r.bytes.begin(), r.bytes.end(), '\n') >= 2;
    });
    port.Close();
    EXPECT_EQ(simulator.Wait(), 0);
    // 72 + CR LF, the noise, then the second record.
    ASSERT_EQ(received.bytes.size(), 74u + 40u + 74u);
    // Bytes 74..113 are the 40 noise bytes. Each must be a control or non-ASCII byte and neither
    // CR nor LF, so the noise adds no line break.
    for (size_t i = 74; i < 114; ++i) {
        const auto byte = static_cast<unsigned char>(received.bytes[i]);
        EXPECT_TRUE(byte < 32 || byte > 126) << i;
        EXPECT_NE(byte, '\r');
        EXPECT_NE(byte, '\n');
    }
}

TEST(SimulatorTest, UsageErrorsExitWithTwo) {
    // Each of these argument lists must be rejected: the simulator exits with 2 and prints no
    // terminal path.
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"--model", "LUN-3", "--dump", "3"},
             {"--model", "KOLVA-3", "--live"},
             {"--model", "WID-7"},
             {"--model", "WID-7", "--dump", "3", "--fault", "noporometer"},
             {"--model", "9", "--dump", "3"},
             {"--model", "WID-7", "--dump", "3", "--bogus"},
         }) {
        Simulator simulator(args);
        EXPECT_TRUE(simulator.Path().empty());
        EXPECT_EQ(simulator.Wait(), 2) << ::testing::PrintToString(args);
    }
}

// A run without faults gives the six records a steady adapter delivers. The replug run must
// deliver the same six, three before the loss and three after reopening under the link.
TEST(SimulatorTest, ReplugComesBackUnderTheLinkAndCarriesOn) {
    const test::TempDir dir;
    const std::string link = dir.File("adapter");
    const std::vector<std::string> live = {"--model", "MAB-6",  "--live",     "--every",
                                           "0.02",    "--fast", "--no-status"};
    // What an adapter that never went away would have delivered.
    std::vector<std::string> reference;
    {
        std::vector<std::string> args = live;
        args.insert(args.end(), {"--count", "6"});
        Simulator simulator(args);
        ChunkHandoff handoff;
        SerialPort port(handoff);
        port.SetPort(1, simulator.Path());
        ASSERT_EQ(port.Open(), test::kOpened);
        reference = Lines(Collect(handoff,
                                  [](const Received& r) {
                                      // The reference run stops at exactly six CRs; the port is
                                      // closed by its destructor at the end of the block.
                                      return std::count(r.bytes.begin(), r.bytes.end(), '\r') == 6;
                                  })
                              .bytes,
                          "\r");
    }

    std::vector<std::string> args = live;
    // The port opens through the link, not the terminal path. After three records the link
    // disappears with the device, and test::WaitFor polls until it is back.
    args.insert(args.end(), {"--fault", "replug", "--fault-after", "3", "--replug-after", "0.3",
                             "--link", link});
    Simulator simulator(args);
    ChunkHandoff handoff;
    SerialPort port(handoff);
    port.SetPort(1, link);
    ASSERT_EQ(port.Open(), test::kOpened);
    const Received before = Collect(handoff, [](const Received& r) { return r.lost > 0; });
    // The same SerialPort and handoff are reused; Open takes the path given earlier and opens the
    // link again.
    port.Close();
    // The name went with the adapter and comes back with the new one.
    EXPECT_FALSE(std::filesystem::exists(link));
    ASSERT_TRUE(test::WaitFor([&] { return std::filesystem::exists(link); }));
    ASSERT_EQ(port.Open(), test::kOpened);
    const Received after = Collect(handoff, [](const Received& r) {
        return std::count(r.bytes.begin(), r.bytes.end(), '\r') == 3;
    });
    port.Close();

    std::vector<std::string> lines = Lines(before.bytes, "\r");
    const std::vector<std::string> more = Lines(after.bytes, "\r");
    lines.insert(lines.end(), more.begin(), more.end());
    // The joined lines must equal the reference, so no record is lost, doubled or reordered across
    // the replug.
    EXPECT_EQ(lines, reference);
}

}  // namespace
}  // namespace harvold
