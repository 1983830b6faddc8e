/*
 * Tests of raw capture, where the engine writes incoming bytes to a .cap file without checking
 * them. The EngineTest fixture's scripted host answers confirmations and save dialogs from queued
 * values and records what it was shown. Start queues a yes and a path, then calls CaptureData. The
 * tests then feed bytes, check that the file gets them exactly, that declining "Stop Capture?"
 * keeps the capture going, and that a busy port, a bad directory, a full device and a lost port
 * each prevent or end the capture with a message.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>

#include "connection/engine_fixture.h"

namespace harvold::testing {
namespace {

class CaptureTest : public EngineTest {
  protected:
    // Every test here starts from the setup Apply(kWid7) gives.
    CaptureTest() { Apply(kWid7); }

    // The queued yes answers the start confirmation. The name has no extension here, and "old"
    // ends up as old.cap.
    void Start(const std::string& name) {
        host.yesNoAnswers = {true};
        host.saveFiles = {Path(name)};
        engine->CaptureData();
    }
};

TEST_F(CaptureTest, BytesReachTheFileExactly) {
    // The 500 bytes already in the file show, through the exact read at the end, that capture
    // replaces its content rather than appending.
    WriteFile(Path("old.cap"), std::string(500, 'x'));
    Start("old");
    EXPECT_EQ(host.questions.back(),
              "Capture Data to file with no data checking?\r\n\r\nIf your instrument is "
              "functioning correctly, please use the Transfer/Logging Options instead.\r\n\r\n"
              "Proceed?");
    EXPECT_EQ(host.saveRequests.back(),
              (SaveFileRequest{"Save Capture file as...", "Capture Files (*.cap)", "*.cap", "cap",
                               "", ""}));
    ASSERT_TRUE(engine->Capturing());
    EXPECT_TRUE(host.captureDialogShown);
    EXPECT_FALSE(host.Enabled(Control::CaptureMenu));
    EXPECT_FALSE(host.Enabled(Control::TransferButton));

    const std::string first(80, 'a');
    const std::string second("b\0c\r\n", 5);
    FeedOnly(first);
    FeedOnly(second);
    // The count 85 is the running total, 80 + 5. The shown chunk replaces NUL with '#', while the
    // file still gets the raw NUL.
    EXPECT_EQ(host.captureUpdates.back(), (std::pair<long long, std::string>{85, "b#c\r\n"}));
    EXPECT_TRUE(host.timers.empty());
    EXPECT_TRUE(host.records.empty());

    // Answering no to the stop question must leave the capture running and still writing, as the
    // "z" fed next proves.
    host.yesNoAnswers = {false};
    engine->StopCapture();
    EXPECT_EQ(host.questions.back(), "Stop Capture?");
    // The capture dialog asks this itself: the window knows the question by
    // its kind and does not ask twice.
    EXPECT_EQ(host.questionKinds,
              (std::vector<Confirmation::Kind>{Confirmation::Kind::StartCapture,
                                               Confirmation::Kind::StopCapture}));
    EXPECT_TRUE(engine->Capturing());
    FeedOnly("z");
    host.yesNoAnswers = {true};
    engine->StopCapture();
    EXPECT_FALSE(engine->Capturing());
    EXPECT_FALSE(engine->Connected());
    EXPECT_FALSE(host.captureDialogShown);
    EXPECT_TRUE(host.Enabled(Control::CaptureMenu));
    EXPECT_EQ(ReadFile(Path("old.cap")), first + second + "z");
    EXPECT_TRUE(engine->LastCaptureEnd()->succeeded);
    EXPECT_TRUE(host.messageBoxes.empty());
}

TEST_F(CaptureTest, NoAndCancelTouchNothing) {
    host.yesNoAnswers = {false};
    engine->CaptureData();
    host.yesNoAnswers = {true};
    engine->CaptureData();  // no file chosen
    EXPECT_EQ(host.saveRequests.size(), 1u);
    EXPECT_EQ(link.opens, 0);
    EXPECT_FALSE(engine->Capturing());
}

TEST_F(CaptureTest, PortFailureLeavesTheFileAsItWas) {
    WriteFile(Path("keep.cap"), "old content");
    // With the port busy the file must keep its old content, so it is not truncated before the
    // port opens.
    link.openResult = PortOpenResult::Failure(EBUSY);
    Start("keep.cap");
    EXPECT_FALSE(engine->Capturing());
    ASSERT_EQ(host.messageBoxes.size(), 1u);
    EXPECT_TRUE(host.messageBoxes[0].starts_with("Unable to open Comm Port\r\n/dev/ttyFAKE0: "));
    EXPECT_EQ(ReadFile(Path("keep.cap")), "old content");
    EXPECT_TRUE(host.Enabled(Control::TransferButton));

    // A missing directory fails at the file step, with its own message.
    Start("missing-dir/x.cap");
    EXPECT_TRUE(host.messageBoxes.back().starts_with("Unable to open file\r\n"));
}

TEST_F(CaptureTest, FailedWriteEndsTheCaptureAndSaysWhy) {
    // Writes through this link fail with ENOSPC on the first fed bytes.
    ASSERT_EQ(::symlink("/dev/full", Path("full.cap").c_str()), 0);
    Start("full.cap");
    FeedOnly("abc");
    EXPECT_FALSE(engine->Capturing());
    EXPECT_FALSE(engine->Connected());
    EXPECT_EQ(host.messageBoxes,
              std::vector<std::string>{"Unable to write to capture file\r\n" + Path("full.cap") +
                                       ": " + std::string(std::strerror(ENOSPC))});
    EXPECT_FALSE(engine->LastCaptureEnd()->succeeded);
}

TEST_F(CaptureTest, UnpluggedAdapterEndsTheCapture) {
    Start("run.cap");
    FeedOnly("abc");
    // Losing the port ends the capture, but bytes already written stay in the file.
    engine->OnPortLost();
    EXPECT_FALSE(engine->Capturing());
    EXPECT_EQ(host.messageBoxes, std::vector<std::string>{"Connection to the instrument lost."});
    EXPECT_EQ(ReadFile(Path("run.cap")), "abc");
}

}  // namespace
}  // namespace harvold::testing
