#include "connection/serial_session.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <string_view>
#include <thread>

#include "connection/engine_fixture.h"
#include "serial/serial_test_support.h"

namespace harvold::testing {
namespace {

// The session on a real pseudo-terminal, feeding a real engine that captures
// every byte into a file: what reaches the file is what the pump handed over.
class SerialSessionTest : public ::testing::Test {
  protected:
    SerialSessionTest()
        : clock(kStartTime),
          iniPath(temp.Path() + "/Harvold.ini"),
          capturePath(temp.Path() + "/run.cap"),
          session([this] { notified.fetch_add(1); }, iniPath) {
        WriteFile(iniPath, "[PORTS]\r\nCom3=" + pty.slavePath + "\r\n");
        engine = std::make_unique<Connection>(host, host, host, session.Link(), clock, iniPath);
        session.Attach(*engine);
        PreferenceSettings settings;
        settings.instrument = kWid7;
        settings.comPort = 3;
        engine->ApplySettings(settings);
    }

    void StartCapture() {
        ASSERT_FALSE(pty.slavePath.empty());
        host.yesNoAnswers = {true};
        host.saveFiles = {capturePath};
        engine->CaptureData();
        ASSERT_TRUE(engine->Capturing());
    }

    void Send(std::string_view bytes) { ASSERT_EQ(WriteAll(pty.master.Get(), bytes), 0); }

    // Pumps as a host does when notified, until `done` holds; gives up after
    // 20 s so that a fault shows as a failure rather than a hung test.
    bool PumpUntil(const std::function<bool()>& done, const std::function<void()>& afterEach = {}) {
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!done()) {
            if (std::chrono::steady_clock::now() > giveUp) {
                return false;
            }
            session.Pump([&] {
                host.DeliverAll(*engine);
                if (afterEach) {
                    afterEach();
                }
            });
            std::this_thread::yield();
        }
        return true;
    }

    // Waits, without pumping, until the reader has handed over a chunk.
    bool WaitForHeldChunk() {
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!session.ChunkPending()) {
            if (std::chrono::steady_clock::now() > giveUp) {
                return false;
            }
            std::this_thread::yield();
        }
        return true;
    }

    long long CapturedBytes() const {
        return host.captureUpdates.empty() ? 0 : host.captureUpdates.back().first;
    }

    test::PtyPair pty;
    test::TempDir temp;
    FakeClock clock;
    ScriptedHost host;
    std::string iniPath;
    std::string capturePath;
    std::atomic<int> notified{0};
    SerialSession session;
    std::unique_ptr<Connection> engine;
};

TEST_F(SerialSessionTest, ChunksArriveInOrderAndTheLossOnlyAfterTheLast) {
    StartCapture();
    std::string sent;
    for (int i = 0; i < 20; ++i) {
        const std::string chunk = "chunk " + std::to_string(i) + "\r\n";
        Send(chunk);
        sent += chunk;
    }
    ASSERT_TRUE(PumpUntil([&] { return CapturedBytes() == static_cast<long long>(sent.size()); }));
    EXPECT_GT(notified.load(), 0);

    // A chunk the reader still holds when the instrument hangs up is handed
    // over before the loss ends the capture. (A hang-up flushes what the
    // terminal had not read yet, so the tail must be with the reader first.)
    Send("tail");
    sent += "tail";
    ASSERT_TRUE(WaitForHeldChunk());
    pty.master.Reset();
    ASSERT_TRUE(PumpUntil([&] { return !engine->Capturing(); }));
    EXPECT_EQ(host.messageBoxes, std::vector<std::string>{"Connection to the instrument lost."});
    EXPECT_EQ(ReadFile(capturePath), sent);
}

TEST_F(SerialSessionTest, TheReaderKeepsReadingWhileTheEngineIsBusy) {
    StartCapture();
    Send("a");
    ASSERT_TRUE(WaitForHeldChunk());
    // Nothing is pumped: the engine has not seen the first byte, and the
    // reader takes the next one off the port all the same.
    Send("b");
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (session.QueuedBytes() < 2 && std::chrono::steady_clock::now() < giveUp) {
        std::this_thread::yield();
    }
    EXPECT_EQ(session.QueuedBytes(), 2u);
    EXPECT_EQ(CapturedBytes(), 0);

    int nestedDeliveries = -1;
    ASSERT_TRUE(PumpUntil([&] { return CapturedBytes() == 2; },
                          [&] {
                              // A pump started while one runs (a dialog's own
                              // loop) returns at once and takes nothing.
                              const long long before = CapturedBytes();
                              session.Pump();
                              nestedDeliveries = static_cast<int>(CapturedBytes() - before);
                          }));
    EXPECT_EQ(nestedDeliveries, 0);
    EXPECT_EQ(ReadFile(capturePath), "ab");
    EXPECT_EQ(session.QueuedBytes(), 0u);
}

TEST_F(SerialSessionTest, CloseDiscardsWhatNoPumpTook) {
    StartCapture();
    Send("held");
    ASSERT_TRUE(WaitForHeldChunk());
    auto closed = std::async(std::launch::async, [&] { session.Close(); });
    ASSERT_EQ(closed.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    // Nothing reaches the engine after the port was closed.
    session.Pump();
    EXPECT_EQ(CapturedBytes(), 0);
}

}  // namespace
}  // namespace harvold::testing
