#include "serial/serial_port.h"

#include <gmock/gmock.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <mutex>

#include "serial_test_support.h"

namespace harvold {
namespace {

using test::Collect;
using test::PtyPair;
using test::Received;
using ::testing::HasSubstr;

void WriteAll(int fd, const std::string& bytes) {
    ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
}

TEST(SerialPortTest, BurstArrivesInOrderInChunksOfAtMost80Bytes) {
    PtyPair pty;
    ChunkHandoff handoff;
    CSerialPort port(handoff);
    port.SetPort(1, pty.slavePath);
    ASSERT_EQ(port.Open(), 1);

    std::string burst;
    for (int i = 0; i < 200; ++i) {
        burst += static_cast<char>('A' + i % 26);
    }
    WriteAll(pty.master.Get(), burst);
    const Received received =
        Collect(handoff, [&](const Received& r) { return r.bytes.size() >= burst.size(); });

    EXPECT_EQ(received.bytes, burst);
    EXPECT_GE(received.chunks.size(), 3u);
    for (const std::string& chunk : received.chunks) {
        EXPECT_LE(chunk.size(), CSerialPort::kChunkSize);
    }
    EXPECT_EQ(port.Close(), 1);
}

TEST(SerialPortTest, LineIsRawEightNoneOneAtTheModelSpeed) {
    struct Case {
        InstrumentType instrument;
        speed_t speed;
    };
    for (const Case& c : {Case{kKolva3, B1200}, Case{kVoq, B4800}, Case{kLun3, B9600}}) {
        SCOPED_TRACE(InstrumentName(c.instrument));
        PtyPair pty;
        ChunkHandoff handoff;
        CSerialPort port(handoff);
        port.SetLineSpeed(c.instrument);
        port.SetPort(2, pty.slavePath);
        ASSERT_EQ(port.Open(), 1);

        termios tio{};
        ASSERT_EQ(tcgetattr(port.Handle(), &tio), 0);
        EXPECT_EQ(cfgetispeed(&tio), c.speed);
        EXPECT_EQ(cfgetospeed(&tio), c.speed);
        EXPECT_EQ(tio.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
        EXPECT_EQ(tio.c_cflag & (PARENB | CSTOPB | CRTSCTS | HUPCL), 0u);
        EXPECT_EQ(tio.c_cflag & (CLOCAL | CREAD), static_cast<tcflag_t>(CLOCAL | CREAD));
        EXPECT_EQ(tio.c_iflag & (IXON | IXOFF | ICRNL | INLCR | ISTRIP), 0u);
        EXPECT_EQ(tio.c_lflag & (ICANON | ECHO | ISIG), 0u);
        EXPECT_EQ(tio.c_oflag & OPOST, 0u);
        EXPECT_EQ(tio.c_cc[VMIN], 1);
        // Bytes a line discipline would treat specially arrive unchanged.
        const std::string special = "\r\n\x03\x11\x13\x7f\xff";
        WriteAll(pty.master.Get(), special);
        EXPECT_EQ(
            Collect(handoff, [&](const Received& r) { return r.bytes.size() >= special.size(); })
                .bytes,
            special);
    }
}

TEST(SerialPortTest, OpenAndCloseFollowTheReturnContract) {
    PtyPair pty;
    ChunkHandoff handoff;
    CSerialPort port(handoff);
    EXPECT_EQ(port.Close(), 1);  // never opened
    port.SetPort(1, pty.slavePath);
    ASSERT_EQ(port.Open(), 1);
    const int handle = port.Handle();
    EXPECT_EQ(port.Open(), 0);
    EXPECT_EQ(port.Handle(), handle);  // the second Open did not touch the port
    EXPECT_TRUE(port.IsOpen());
    EXPECT_EQ(port.Close(), 1);
    EXPECT_FALSE(port.IsOpen());
    EXPECT_EQ(port.Handle(), -1);
    EXPECT_EQ(port.Close(), 1);
    // The port can be opened again, and data flows again.
    ASSERT_EQ(port.Open(), 1);
    WriteAll(pty.master.Get(), "again");
    EXPECT_EQ(Collect(handoff, [](const Received& r) { return r.bytes.size() >= 5; }).bytes,
              "again");
}

TEST(SerialPortTest, FailedOpensReturnTheSystemErrorAndStayClosed) {
    char regularFile[] = "/tmp/harvold-serial-test-XXXXXX";
    const FileDescriptor file(mkstemp(regularFile));
    ASSERT_TRUE(file.Valid());
    struct Case {
        std::string path;
        int error;
        const char* hint;
    };
    const Case cases[] = {
        {"", ENOENT, "unplugged"},
        {"/dev/harvold-no-such-port", ENOENT, "unplugged"},
        {regularFile, ENOTTY, "not a serial port"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        ChunkHandoff handoff;
        CSerialPort port(handoff);
        port.SetPort(3, c.path);
        EXPECT_EQ(port.Open(), c.error);
        EXPECT_FALSE(port.IsOpen());
        EXPECT_EQ(port.Handle(), -1);
        EXPECT_THAT(OpenFailureReason(c.error), HasSubstr(c.hint));
    }
    unlink(regularFile);
}

TEST(SerialPortTest, SecondOpenOfABusyPortFailsAsBusy) {
    PtyPair pty;
    ChunkHandoff first;
    ChunkHandoff second;
    CSerialPort holder(first);
    CSerialPort other(second);
    holder.SetPort(1, pty.slavePath);
    other.SetPort(2, pty.slavePath);
    ASSERT_EQ(holder.Open(), 1);

    // EBUSY from TIOCEXCL for ordinary users, EWOULDBLOCK from the lock for root.
    const int error = other.Open();
    EXPECT_THAT(error, ::testing::AnyOf(EBUSY, EWOULDBLOCK));
    EXPECT_FALSE(other.IsOpen());
    EXPECT_THAT(OpenFailureDetail(pty.slavePath, error), HasSubstr(pty.slavePath + ": "));
    EXPECT_THAT(OpenFailureReason(error), HasSubstr("Another program is using the port"));

    holder.Close();
    EXPECT_EQ(other.Open(), 1);
}

TEST(SerialPortTest, PortWithoutAccessGivesEaccesAndTheDialoutHint) {
    PtyPair pty;
    // Only root may open it now; the child below gives root up.
    ASSERT_EQ(chmod(pty.slavePath.c_str(), 0), 0);
    int results[2];
    ASSERT_EQ(pipe(results), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (geteuid() == 0) {
            const gid_t nobody = 65534;
            if (setgroups(0, nullptr) != 0 || setresgid(nobody, nobody, nobody) != 0 ||
                setresuid(nobody, nobody, nobody) != 0) {
                _exit(2);
            }
        }
        ChunkHandoff handoff;
        CSerialPort port(handoff);
        port.SetPort(1, pty.slavePath);
        const int result = port.Open();
        _exit(::write(results[1], &result, sizeof result) == sizeof result ? 0 : 3);
    }
    close(results[1]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);
    int result = 0;
    ASSERT_EQ(::read(results[0], &result, sizeof result), static_cast<ssize_t>(sizeof result));
    close(results[0]);

    EXPECT_EQ(result, EACCES);
    EXPECT_THAT(OpenFailureReason(result), HasSubstr("Permission denied"));
    EXPECT_THAT(OpenFailureReason(result), HasSubstr("sudo usermod -aG dialout $USER"));
}

TEST(SerialPortTest, UnpluggedDeviceDeliversWhatWasReadThenReportsLossOnce) {
    enum class Unplug { CloseMaster, HangUpSlave };
    for (const Unplug unplug : {Unplug::CloseMaster, Unplug::HangUpSlave}) {
        SCOPED_TRACE(unplug == Unplug::CloseMaster ? "master closed" : "slave hung up");
        PtyPair pty;
        // Opened before the port takes it exclusively.
        const FileDescriptor hangUp(::open(pty.slavePath.c_str(), O_RDWR | O_NOCTTY));
        ASSERT_TRUE(hangUp.Valid());
        ChunkHandoff handoff;
        CSerialPort port(handoff);
        port.SetPort(1, pty.slavePath);
        ASSERT_EQ(port.Open(), 1);

        WriteAll(pty.master.Get(), "R0123456789\r");
        Received received =
            Collect(handoff, [](const Received& r) { return r.bytes.size() >= 12; });
        if (unplug == Unplug::CloseMaster) {
            pty.master.Reset();
        } else {
            ASSERT_EQ(ioctl(hangUp.Get(), TIOCVHANGUP), 0);
        }
        received = Collect(
            handoff, [](const Received& r) { return r.lost > 0; }, received);

        EXPECT_EQ(received.bytes, "R0123456789\r");
        EXPECT_EQ(received.lost, 1);
        EXPECT_EQ(received.lostError, 0);  // end of file, not an error code
        EXPECT_FALSE(received.chunkAfterLoss);
        EXPECT_TRUE(port.IsOpen());  // closing stays the owner's decision
        EXPECT_EQ(port.Close(), 1);
        const auto event = handoff.Poll();
        ASSERT_TRUE(event.has_value());
        EXPECT_EQ(event->kind, ChunkHandoff::Event::Kind::Closed);
    }
}

// A consumer that is itself closing the port must not wait for the reader,
// which waits for the consumer: Close cancels the hand-off.
TEST(SerialPortTest, CloseWhileTheReaderWaitsInTheHandoffDoesNotDeadlock) {
    enum class Consumer { NeverTakes, TakesButNeverDone };
    for (const Consumer consumer : {Consumer::NeverTakes, Consumer::TakesButNeverDone}) {
        SCOPED_TRACE(consumer == Consumer::NeverTakes ? "chunk pending" : "chunk taken");
        std::mutex mutex;
        std::condition_variable arrived;
        bool pending = false;
        ChunkHandoff handoff([&] {
            std::lock_guard lock(mutex);
            pending = true;
            arrived.notify_all();
        });
        PtyPair pty;
        CSerialPort port(handoff);
        port.SetPort(1, pty.slavePath);
        ASSERT_EQ(port.Open(), 1);
        WriteAll(pty.master.Get(), std::string(300, 'x'));
        {
            std::unique_lock lock(mutex);
            ASSERT_TRUE(arrived.wait_for(lock, std::chrono::seconds(20), [&] { return pending; }));
        }
        if (consumer == Consumer::TakesButNeverDone) {
            const auto event = handoff.Poll();
            ASSERT_TRUE(event.has_value());
            EXPECT_EQ(event->kind, ChunkHandoff::Event::Kind::Chunk);
        }

        EXPECT_EQ(port.Close(), 1);
        EXPECT_FALSE(port.IsOpen());
        EXPECT_EQ(port.Handle(), -1);
        const auto event = handoff.Poll();
        ASSERT_TRUE(event.has_value());
        EXPECT_EQ(event->kind, ChunkHandoff::Event::Kind::Closed);
    }
}

TEST(SerialPortTest, DestroyingAnOpenPortStopsItsReader) {
    PtyPair pty;
    ChunkHandoff handoff;
    {
        CSerialPort port(handoff);
        port.SetPort(1, pty.slavePath);
        ASSERT_EQ(port.Open(), 1);
        WriteAll(pty.master.Get(), "abc");
    }
    // The device was released: it can be taken again.
    CSerialPort again(handoff);
    again.SetPort(1, pty.slavePath);
    EXPECT_EQ(again.Open(), 1);
}

}  // namespace
}  // namespace harvold
