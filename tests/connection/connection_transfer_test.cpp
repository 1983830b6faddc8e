/*
 * Exercises the engine's transfer path end to end through EngineTest: settings are applied,
 * StartTransfer takes its file names from host.saveFiles, bytes go in through Feed or FeedOnly,
 * and the messages the engine posts are handed back by host.DeliverAll. Each test then reads the
 * written .dat and .org files, the last panel message, State() and LastEnd(). Feed delivers after
 * every chunk, as a host loop would, while FeedOnly leaves the messages queued so a test can count
 * them or look at the state between arrival and handling. The cases cover framing for each model,
 * malformed and interrupted dumps, file and port failures, and the save dialogs.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include "connection/engine_fixture.h"
#include "datafile/data_file_lines.h"
#include "datafile/raw_copy.h"
#include "serial/serial_port.h"

namespace harvold::testing {
namespace {

using TransferTest = EngineTest;

// A record line is 62 bytes (R, the 60-digit body and the CR), so feeding 7 bytes at a time
// spreads each record over nine chunks and the engine must rebuild it from pieces. The end line Z
// goes into the raw copy but not into the .dat file, and both files close with the received count.
TEST_F(TransferTest, Wid7DumpGivesExactFilesAndMessages) {
    Apply(kWid7, true);
    StartTransfer();
    ASSERT_TRUE(engine->Connected());
    EXPECT_EQ(LastPanel(),
              "Com Port 3 opened....\r\nAwaiting WID-7 data....\r\n\r\nOn WID-7 begin transfer...");
    const std::string record = "R" + kWid7Body;
    Feed(record + "\r" + record + "\rZ\r", 7);

    EXPECT_FALSE(engine->Connected());
    EXPECT_EQ(Dat(),
              ";WID-7 Data\r\n;SoftwareVersion=1.05\r\n;Plot\tRecNo\tDay\tMonth\tHour\tMin\tCO2 "
              "Ref\tmb Ref\tmbR Temp\tInput A\tInput B\tInput C\tInput D\tInput E\tInput F\tInput "
              "G\tInput H\tATMP\tProbe Type\r\n" +
                  kWid7Converted + "\r\n" + kWid7Converted + "\r\n;Received 2 record(s)\r\n");
    EXPECT_EQ(Org(), ";WID-7 Raw Data\r\n" + record + "\r\n" + record +
                         "\r\nZ\r\n;Received 2 record(s)\r\n");
    EXPECT_EQ(LastPanel(),
              "Transfer of WID-7 Records Completed\r\n\r\n2 Record(s) Received" + WrittenTo(true));
    // The last status carries the same count text that closes both files.
    EXPECT_EQ(host.statuses.back(), (StatusCall{1, 0, "Received 2 record(s)\r\n"}));
    ASSERT_EQ(host.records.size(), 2u);
    EXPECT_EQ(host.records[0], (RecordCall{kWid7, kWid7Converted, 0, 1}));
    ASSERT_TRUE(engine->LastEnd());
    EXPECT_TRUE(engine->LastEnd()->succeeded);
}

// One model's dump: each line keeps the start characters that model sends, so kKolva3 lines begin
// with an LF and kVoq lines with a space.
struct ModelCase {
    InstrumentType instrument;
    std::vector<std::string> lines;  // as received, before the CR
    std::string endLine;
};

// Every model's dump, handed over in chunks of every awkward size, gives the
// same files.
TEST_F(TransferTest, EveryModelFramesItsDump) {
    const ModelCase cases[] = {
        {kKolva3, {"\n" + Digits(64, 1), "\n" + Digits(64, 2), "\n" + Digits(64, 3)}, "\nZ"},
        {kMab6, {"R" + Digits(52, 1), "R" + Digits(52, 2)}, "Z"},
        {kWid7, {"R" + ProbeBody(1, "02"), "R" + ProbeBody(2, "07")}, "Z"},
        {kVoq, {" " + Digits(64, 4), " " + Digits(64, 5)}, " Z"},
        {kDyk2, {"R" + ProbeBody(3, "07"), "R" + ProbeBody(4, "07")}, "Z"},
    };
    for (const ModelCase& c : cases) {
        // With 61 the first chunk of a WID-7 or DYK-2 dump holds its whole first line but not its
        // CR, 13 divides no line length, and 1 hands over a single byte per call.
        for (const size_t chunk : {size_t{80}, size_t{61}, size_t{13}, size_t{1}}) {
            SCOPED_TRACE(InstrumentName(c.instrument) + " chunk " + std::to_string(chunk));
            // Only the host is reset; the engine is reused, so the exact Dat() match on every pass
            // also shows that a new start rewrites run.dat from its first byte.
            host = ScriptedHost();
            Apply(c.instrument, true);
            StartTransfer();
            std::string stream;
            std::string expectedDat = FileHeader(c.instrument, ConnectionMode::Transfer);
            std::string expectedOrg = RawCopyHeader(c.instrument, ConnectionMode::Transfer);
            for (const std::string& line : c.lines) {
                stream += line + "\r";
                expectedDat +=
                    Converted(c.instrument, ConnectionMode::Transfer, line, kPorometerProbe) +
                    "\r\n";
                expectedOrg += StripRaw(c.instrument, line) + "\r\n";
            }
            stream += c.endLine + "\r";
            const std::string trailer =
                ";Received " + std::to_string(c.lines.size()) + " record(s)\r\n";
            Feed(stream, chunk);
            EXPECT_EQ(Dat(), expectedDat + trailer);
            // The raw copy keeps the stripped end line before the trailer, while the .dat file
            // holds only records and trailer; the count is c.lines.size(), the end line not
            // included.
            EXPECT_EQ(Org(), expectedOrg + StripRaw(c.instrument, c.endLine) + "\r\n" + trailer);
            EXPECT_EQ(engine->State().result, ConnectionResult::Success);
            EXPECT_FALSE(engine->Connected());
        }
    }
}

// A DYK-2 record with probe field 01 is written after ;WID7Data=Start and the WID-7 column line,
// and the next 07 record first closes the block with ;WID7Data=End. Each expected conversion gets
// the probe of the line before it, 7 for the first: poro1 7, wid1 7, wid2 1, poro2 1.
TEST_F(TransferTest, Dyk2DumpFencesItsWid7Records) {
    Apply(kDyk2);
    StartTransfer();
    const std::string poro1 = "R" + ProbeBody(1, "07"), wid1 = "R" + ProbeBody(2, "01"),
                      wid2 = "R" + ProbeBody(3, "01"), poro2 = "R" + ProbeBody(4, "07");
    Feed(poro1 + "\r" + wid1 + "\r" + wid2 + "\r" + poro2 + "\rZ\r");
    EXPECT_EQ(Dat(), FileHeader(kDyk2, ConnectionMode::Transfer) +
                         Converted(kDyk2, ConnectionMode::Transfer, poro1, 7) + "\r\n" +
                         ";WID7Data=Start\r\n" + ColumnLine(kWid7, ConnectionMode::Transfer) +
                         Converted(kDyk2, ConnectionMode::Transfer, wid1, 7) + "\r\n" +
                         Converted(kDyk2, ConnectionMode::Transfer, wid2, 1) + "\r\n" +
                         ";WID7Data=End\r\n" +
                         Converted(kDyk2, ConnectionMode::Transfer, poro2, 1) +
                         "\r\n;Received 4 record(s)\r\n");

    // A dump that ends inside a WID-7 block, or holds nothing, closes the block.
    for (const std::string& stream : {wid1 + "\rZ\r", std::string("Z\r")}) {
        // Same engine, new file: "Z\r" is 2 bytes and ends with 0 records, while wid1 plus its CR
        // and "Z\r" is longer and ends with 1, and both runs still end with the block end marker
        // before the trailer.
        StartTransfer("second");
        Feed(stream);
        EXPECT_TRUE(Dat("second").ends_with(";WID7Data=End\r\n;Received " +
                                            std::string(stream.size() > 2 ? "1" : "0") +
                                            " record(s)\r\n"))
            << Dat("second");
    }
}

// The first 30 bytes hold no CR, so they wait in receiveBuffer and no record is reported; the rest
// completes the line, empties the buffer and sets the status to a count of 1. The empty queue
// shows that a finished record posts no message on its own.
TEST_F(TransferTest, SplitRecordWaitsForItsRest) {
    Apply(kWid7);
    StartTransfer();
    const std::string record = "R" + kWid7Body + "\r";
    FeedOnly(record.substr(0, 30));
    EXPECT_EQ(engine->State().receiveBuffer, record.substr(0, 30));
    EXPECT_TRUE(host.records.empty());
    FeedOnly(record.substr(30));
    EXPECT_EQ(engine->State().receiveBuffer, "");
    EXPECT_EQ(host.statuses.back(), (StatusCall{1, 11, "1 Records"}));
    EXPECT_TRUE(host.queue.empty());
}

// Bytes ahead of the first start character, with no CR among them, are thrown away rather than
// failing the dump; in the line without start case below a whole line comes first and is not
// skipped.
TEST_F(TransferTest, GarbageBeforeFirstRecordIsDropped) {
    Apply(kWid7);
    StartTransfer();
    Feed("12R" + kWid7Body + "\rZ\r");
    EXPECT_EQ(engine->State().result, ConnectionResult::Success);
    EXPECT_EQ(engine->State().recordCount, 1);
}

// One failing stream: the result it must end with, how many records reach the file before it, and
// the chunk size Feed uses, 80 unless given.
struct FailureCase {
    const char* name;
    InstrumentType instrument;
    std::string stream;
    ConnectionResult result;
    int recordsWritten;
    size_t chunk = 80;
};

// Each malformed transmission ends the dump with its reason; what came before
// stays in the file.
TEST_F(TransferTest, MalformedTransmissionsEndWithTheirReason) {
    const std::string record = "R" + kWid7Body + "\r";
    const FailureCase cases[] = {
        {"lowercase letter", kWid7, record + "R" + kWid7Body.substr(0, 20) + "x",
         ConnectionResult::InvalidCharacters, 1},
        {"LF in a VOQ block", kVoq, " " + Digits(64, 1) + "\r\n",
         ConnectionResult::InvalidCharacters, 0},
        {"log character", kWid7, record + "R" + Digits(20, 1) + "0.5",
         ConnectionResult::TransmittingCurrentData, 1},
        {"MAB-6 log record", kMab6, "M" + Digits(52, 1) + "\r",
         ConnectionResult::TransmittingCurrentData, 0},
        {"tail longer than a record", kWid7, "R" + kWid7Body + "5", ConnectionResult::WrongLength,
         0},
        {"short first line", kWid7, "R" + kWid7Body.substr(1) + "\r", ConnectionResult::WrongLength,
         0},
        // A complete line ahead of the first 'R' is not skipped: it fails its
        // conversion, is still written, and the dump ends after this pass.
        {"line without start", kWid7, Digits(61, 3) + "\r" + record, ConnectionResult::WrongFormat,
         2, 200},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.name);
        host = ScriptedHost();
        Apply(c.instrument);
        StartTransfer();
        Feed(c.stream, c.chunk);
        EXPECT_EQ(engine->State().result, c.result);
        EXPECT_FALSE(engine->Connected());
        EXPECT_EQ(engine->State().recordCount, c.recordsWritten);
        // Whatever the reason, the .dat file ends with a Stopped trailer naming the records
        // written before the failure, and the panel names the model and the reason.
        EXPECT_TRUE(Dat().ends_with(";Transfer Stopped after " + std::to_string(c.recordsWritten) +
                                    " record(s)\r\n"));
        EXPECT_EQ(LastPanel(), "Transfer of " + InstrumentName(c.instrument) +
                                   " Data stopped:\r\n" + ResultMessage(c.result) +
                                   "\r\n\r\nTransfer terminated after " +
                                   std::to_string(c.recordsWritten) + " Record(s)" + WrittenTo());
        EXPECT_FALSE(engine->LastEnd()->succeeded);
    }
}

// Once the character check fails on the a, the partial line stays in receiveBuffer and exactly one
// message waits in the queue, left undelivered by FeedOnly.
TEST_F(TransferTest, BufferIsKeptAfterFailedCharacterCheck) {
    Apply(kWid7);
    StartTransfer();
    FeedOnly("R12a");
    EXPECT_EQ(engine->State().receiveBuffer, "R12a");
    EXPECT_EQ(host.queue.size(), 1u);
}

// The KOLVA-3 goes on after a damaged record; reaching its end marker then is
// no success.
TEST_F(TransferTest, DamagedDumpThatReachesItsEndIsNoSuccess) {
    // The first line has 63 digits, one short, yet the dump goes on to its end marker. The result
    // stays WrongLength and both records are counted. LastEnd reports completed but not succeeded,
    // so the panel says Completed and adds a warning instead of saying Stopped.
    Apply(kKolva3);
    StartTransfer();
    // In one chunk: the end marker lets the short first line pass the framing.
    Feed("\n" + Digits(63, 1) + "\r\n" + Digits(64, 2) + "\r\nZ\r", 200);
    EXPECT_EQ(engine->State().result, ConnectionResult::WrongLength);
    EXPECT_TRUE(Dat().ends_with(";Received 2 record(s)\r\n"));
    EXPECT_EQ(LastPanel(),
              "Transfer of KOLVA-3 Records Completed\r\n\r\n2 Record(s) Received\r\nWarning: "
              "Transmission string wrong length." +
                  WrittenTo());
    EXPECT_TRUE(engine->LastEnd()->completed);
    EXPECT_FALSE(engine->LastEnd()->succeeded);
}

// Once a file name is given, the first data ends a LUN-3 transfer with NoHandler and 0 records.
TEST_F(TransferTest, Lun3HasNoTransferReceiver) {
    Apply(kLun3);
    engine->StartTransfer();  // controls forbid it; the engine must still end cleanly
    host.saveFiles = {Path("run.dat")};
    engine->StartTransfer();
    Feed("M 0412");
    EXPECT_EQ(engine->State().result, ConnectionResult::NoHandler);
    EXPECT_EQ(LastPanel(),
              "Transfer of LUN-3 Data stopped:\r\nProgramming Error. No Handler!\r\n\r\nTransfer "
              "terminated after 0 Record(s)" +
                  WrittenTo());
}

// Queue count: the record posts nothing, each of the two Z lines posts an end, and the timer and
// StopConnection post one each, giving 4. Handing all four over gives one trailer, one panel
// message and one port close, so every end after the first is dropped.
TEST_F(TransferTest, EndNotificationsAfterTheEndAreIgnored) {
    Apply(kWid7);
    StartTransfer();
    // The end marker arrives twice before the first end is handled, and the
    // timer and Stop post theirs too.
    FeedOnly("R" + kWid7Body + "\rZ\r");
    FeedOnly("Z\r");
    engine->OnTimer(Connection::kInactivityTimerId);
    engine->StopConnection(ConnectionMode::Transfer);
    EXPECT_EQ(host.queue.size(), 4u);
    const size_t panelsBefore = host.panelMessages.size();
    host.DeliverAll(*engine);
    EXPECT_EQ(Dat(), FileHeader(kWid7, ConnectionMode::Transfer) + kWid7Converted +
                         "\r\n;Received 1 record(s)\r\n");
    EXPECT_EQ(host.panelMessages.size(), panelsBefore + 1);
    EXPECT_EQ(link.closes, 1);

    // A late message of that connection does not touch the next one.
    const PostedMessage late{
        .kind = PostedMessage::Kind::ConnectionEnded, .normalEnd = false, .connection = 1};
    StartTransfer("next");
    engine->Deliver(late);
    EXPECT_TRUE(engine->ConnectionRunning());
}

// No timer exists until data arrives, and the first record starts id 1001 with a period of 5000
// ms. An event for 1002 posts nothing. The 1001 event ends the transfer with RecordTimeout,
// removes the timer and writes the Stopped trailer after the one record.
TEST_F(TransferTest, InactivityTimerStartsWithTheFirstData) {
    Apply(kWid7);
    StartTransfer();
    EXPECT_TRUE(host.timers.empty());
    Feed("R" + kWid7Body + "\r");
    ASSERT_EQ(host.timers.count(1001), 1u);
    EXPECT_EQ(host.timers[1001], std::chrono::milliseconds(5000));
    engine->OnTimer(1002);
    EXPECT_TRUE(host.queue.empty());
    engine->OnTimer(1001);
    host.DeliverAll(*engine);
    EXPECT_TRUE(host.timers.empty());
    EXPECT_EQ(engine->State().result, ConnectionResult::RecordTimeout);
    EXPECT_TRUE(Dat().ends_with(";Transfer Stopped after 1 record(s)\r\n"));
}

TEST_F(TransferTest, StopCancelsWithTrailer) {
    Apply(kWid7);
    StartTransfer();
    Feed("R" + kWid7Body + "\r");
    // The fixture's Stop uses the running mode and delivers at once, so the cancel reason and the
    // count of 1 are already in the file and the panel.
    Stop();
    EXPECT_TRUE(Dat().ends_with(";Transfer Stopped after 1 record(s)\r\n"));
    EXPECT_EQ(LastPanel(),
              "Transfer of WID-7 Data stopped:\r\nCanceled by user.\r\n\r\nTransfer terminated "
              "after 1 Record(s)" +
                  WrittenTo());
}

TEST_F(TransferTest, UnpluggedAdapterEndsAtOnce) {
    Apply(kWid7, true);
    StartTransfer();
    // The second record is only 11 bytes long when the port is lost, so it is dropped and both
    // files end with the count of 1.
    Feed("R" + kWid7Body + "\rR" + kWid7Body.substr(0, 10));
    engine->OnPortLost();
    host.DeliverAll(*engine);
    EXPECT_FALSE(engine->Connected());
    EXPECT_EQ(engine->State().result, ConnectionResult::ConnectionLost);
    EXPECT_EQ(Dat(), FileHeader(kWid7, ConnectionMode::Transfer) + kWid7Converted +
                         "\r\n;Transfer Stopped after 1 record(s)\r\n");
    EXPECT_TRUE(Org().ends_with(";Transfer Stopped after 1 record(s)\r\n"));
    EXPECT_EQ(LastPanel(),
              "Transfer of WID-7 Data stopped:\r\nConnection to the instrument lost.\r\n\r\n"
              "Transfer terminated after 1 Record(s)" +
                  WrittenTo(true));
}

// full.dat points at /dev/full, where every write fails with ENOSPC, reported as No space left on
// device. The pass with 40 records (2480 bytes of lines) shows that the same message results
// however much data follows the failed write.
TEST_F(TransferTest, FailedWritesAreReported) {
    // Writes reach the disk at once, so the first one fails; the message
    // names the file and the system's reason.
    ASSERT_EQ(::symlink("/dev/full", Path("full.dat").c_str()), 0);
    Apply(kWid7);
    for (const int records : {1, 40}) {
        SCOPED_TRACE(records);
        host.saveFiles = {Path("full.dat")};
        engine->StartTransfer();
        std::string stream;
        for (int i = 0; i < records; ++i) {
            stream += "R" + kWid7Body + "\r";
        }
        Feed(stream + "Z\r");
        EXPECT_EQ(engine->State().result, ConnectionResult::FileWriteFailed);
        EXPECT_FALSE(engine->Connected());
        EXPECT_TRUE(LastPanel().starts_with(
            "Transfer of WID-7 Data stopped:\r\nUnable to write to requested file(s).\r\n" +
            Path("full.dat") + ": No space left on device\r\n\r\n"))
            << LastPanel();
        EXPECT_FALSE(engine->LastEnd()->succeeded);
    }
}

// Limits the size of files this process writes, for a write that fails part
// way through a file; the limit and SIGXFSZ are restored at the end.
class FileSizeLimit {
  public:
    // Saves the current limits and ignores SIGXFSZ, so a write past the limit returns EFBIG (File
    // too large) instead of ending the process. Only the soft limit is lowered, and the hard one
    // keeps its saved value.
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        previousHandler_ = ::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved_;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    // The limit is restored before the handler, so the default SIGXFSZ action returns only after
    // the lowered limit is gone.
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        ::signal(SIGXFSZ, previousHandler_);
    }
    // Copying is deleted so that each saved state is restored by one destructor only.
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

  private:
    rlimit saved_{};
    void (*previousHandler_)(int) = nullptr;
};

// The limit equals the bytes already in run.dat, so the next byte written fails. The WID-7
// record's converted line is never written and the record count stays at 1. The inner block ends
// before the checks, so the limit is lifted again before the files are read.
TEST_F(TransferTest, FailedBlockMarkerWriteEndsTheTransfer) {
    Apply(kDyk2);
    StartTransfer();
    const std::string poro = "R" + ProbeBody(1, "07"), wid = "R" + ProbeBody(2, "01");
    Feed(poro + "\r");
    const std::string before = Dat();
    ASSERT_EQ(before, FileHeader(kDyk2, ConnectionMode::Transfer) +
                          Converted(kDyk2, ConnectionMode::Transfer, poro) + "\r\n");
    {
        // The WID-7 record's block start is the first text that does not fit.
        const FileSizeLimit limit(before.size());
        Feed(wid + "\r");
    }
    EXPECT_EQ(engine->State().result, ConnectionResult::FileWriteFailed);
    EXPECT_EQ(engine->State().recordCount, 1);
    EXPECT_EQ(host.records.size(), 1u);
    EXPECT_FALSE(engine->Connected());
    EXPECT_EQ(Dat().find(Converted(kDyk2, ConnectionMode::Transfer, wid, 7)), std::string::npos);
    EXPECT_TRUE(LastPanel().starts_with(
        "Transfer of DYK-2 Data stopped:\r\nUnable to write to requested file(s).\r\n" +
        Path("run.dat") + ": File too large\r\n\r\nTransfer terminated after 1 Record(s)"))
        << LastPanel();
    EXPECT_FALSE(engine->LastEnd()->succeeded);
}

// The missing directory makes the file open fail, yet the engine stays Connected after
// StartTransfer; only delivering the posted end disconnects it, giving the system's reason and no
// Written to lines.
TEST_F(TransferTest, FileOpenFailureEndsThroughTheEndSequence) {
    Apply(kWid7);
    host.saveFiles = {Path("missing-dir/run.dat")};
    engine->StartTransfer();
    EXPECT_TRUE(engine->Connected());
    host.DeliverAll(*engine);
    EXPECT_FALSE(engine->Connected());
    EXPECT_EQ(engine->State().result, ConnectionResult::FileOpenFailed);
    EXPECT_EQ(LastPanel(),
              "Transfer of WID-7 Data stopped:\r\nUnable to Open requested file(s).\r\n" +
                  Path("missing-dir/run.dat") +
                  ": No such file or directory\r\n\r\nTransfer terminated after 0 Record(s)");
}

// The second answer, nullopt, cancels the org dialog, so neither the port nor the .dat file gets
// opened. The first dialog proposes no directory and no name, and the org dialog proposes the
// chosen directory and .dat name.
TEST_F(TransferTest, SaveDialogsAskAsSpecifiedAndCancelLeavesAllUntouched) {
    Apply(kWid7, true);
    host.saveFiles = {Path("RUN.DAT"), std::nullopt};
    engine->StartTransfer();
    ASSERT_EQ(host.saveRequests.size(), 2u);
    EXPECT_EQ(host.saveRequests[0], (SaveFileRequest{"Save dat file as...", "Data Files (*.dat)",
                                                     "*.dat", "dat", "", ""}));
    // An upper-case ending is not stripped from the proposed raw-copy name.
    EXPECT_EQ(host.saveRequests[1], (SaveFileRequest{"Save org file as...", "Org Files (*.org)",
                                                     "*.org", "org", dir + "/", "RUN.DAT"}));
    EXPECT_EQ(link.opens, 0);
    EXPECT_FALSE(std::filesystem::exists(Path("RUN.DAT")));

    // Names given without an ending get .dat and .org added. This start's dialogs are requests 2
    // and 3, and its org dialog proposes run, the name given.
    host.saveFiles = {Path("run"), Path("copy")};
    engine->StartTransfer();
    EXPECT_EQ(host.saveRequests[3].initialName, "run");
    EXPECT_EQ(engine->State().datPath, Path("run.dat"));
    EXPECT_EQ(engine->State().orgPath, Path("copy.org"));
}

// EACCES fails the open after the dialog, so datPath is already set while run.dat was never
// created. The reason text for EACCES contains dialout, and the panel and the single message box
// get the same text.
TEST_F(TransferTest, PortThatWillNotOpenSaysWhy) {
    Apply(kWid7);
    link.openResult = PortOpenResult::Failure(EACCES);
    StartTransfer();
    const std::string expected =
        "Unable to open Com Port 3\r\n/dev/ttyFAKE0: " + OpenFailureReason(EACCES);
    EXPECT_NE(expected.find("dialout"), std::string::npos);
    EXPECT_EQ(LastPanel(), expected);
    EXPECT_EQ(host.messageBoxes, std::vector<std::string>{expected});
    EXPECT_FALSE(std::filesystem::exists(Path("run.dat")));
    EXPECT_TRUE(engine->State().datPath == Path("run.dat"));

    // With the port opening again, a second start while connected only shows the Already Connected
    // box.
    link.openResult = {PortOpenResult::Status::Opened};
    StartTransfer();
    StartTransfer();
    EXPECT_EQ(host.messageBoxes.back(),
              "Already Connected.\r\nPlease terminate the current connection before proceding");
}

// A port with nothing behind it is named before the user is asked for any
// file: no save dialog, no logging option, no capture question.
TEST_F(TransferTest, MissingDeviceIsToldBeforeAnyFileIsAsked) {
    // ENOENT from link.checkError stops each start before any dialog, question or open. The host
    // is reset for each start, so after the loop messageBoxes[0] comes from the capture start,
    // which says Comm Port with no number; the transfer start that follows, with checkError still
    // set, names Com Port 3.
    const std::string expected =
        "Unable to open Com Port 3\r\n/dev/ttyFAKE0: " + OpenFailureReason(ENOENT);
    const std::function<void()> starts[] = {
        [this] { StartTransfer(); },
        [this] { StartLog(LoggingOption::AutoLogging); },
        [this] { engine->CaptureData(); },
    };
    for (const auto& start : starts) {
        host = ScriptedHost();
        Apply(kWid7, true);
        link.checkError = ENOENT;
        start();
        EXPECT_TRUE(host.saveRequests.empty());
        EXPECT_TRUE(host.questions.empty());
        ASSERT_EQ(host.messageBoxes.size(), 1u);
        EXPECT_NE(host.messageBoxes[0].find("/dev/ttyFAKE0: " + OpenFailureReason(ENOENT)),
                  std::string::npos);
        EXPECT_FALSE(engine->Connected());
        EXPECT_EQ(link.opens, 0);
        EXPECT_FALSE(std::filesystem::exists(Path("run.dat")));
    }
    EXPECT_EQ(host.messageBoxes[0],
              "Unable to open Comm Port\r\n/dev/ttyFAKE0: " + OpenFailureReason(ENOENT));
    host = ScriptedHost();
    StartTransfer();
    EXPECT_EQ(host.messageBoxes, std::vector<std::string>{expected});
}

}  // namespace
}  // namespace harvold::testing
