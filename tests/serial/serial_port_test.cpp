/*
 * Drives SerialPort against pseudo-terminals: the test writes to the master side as the instrument
 * would, and the port opens the slave path. The port's reader hands what it reads to a
 * ChunkHandoff or another SerialSink, from which Collect gathers chunks, loss and overrun events.
 * Every test calls SetPort, and optionally SetLineSpeed, before Open; Close or the destructor
 * stops the reader and releases the device. The cases cover line settings, the Open/Close result
 * contract, error codes and their user hints, busy and permission failures, unplugging, a consumer
 * that takes nothing, queue overrun and a sink that refuses data.
 */
#include "serial/serial_port.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <poll.h>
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
#include <span>
#include <thread>

#include "serial_test_support.h"

namespace harvold {
namespace {

using test::Collect;
using test::PtyPair;
using test::Received;
using ::testing::HasSubstr;

// A short write fails the test. ASSERT in a void helper returns only from the helper, so the
// calling test goes on and fails later on the missing bytes.
void WriteAll(int fd, const std::string& bytes) {
    ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
}

// 200 bytes in chunks of at most kChunkSize (80) need at least three chunks. The letters cycle
// A..Z, so a lost, repeated or reordered chunk breaks the equality.
TEST(SerialPortTest, BurstArrivesInOrderInChunksOfAtMost80Bytes) {
    PtyPair pty;
    ChunkHandoff handoff;
    SerialPort port(handoff);
    port.SetPort(1, pty.slavePath);
    ASSERT_EQ(port.Open(), test::kOpened);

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
        EXPECT_LE(chunk.size(), SerialPort::kChunkSize);
    }
    EXPECT_EQ(port.Close(), 1);
}

// Three models at 1200, 4800 and 9600 baud. Each is checked for 8 data bits, no parity, one stop
// bit, no hardware or software flow control and no hang-up on close. The receiver must be on with
// modem lines ignored, with no input or output translation, no canonical mode, echo or signals,
// and reads must return after one byte.
TEST(SerialPortTest, LineIsRawEightNoneOneAtTheModelSpeed) {
    struct Case {
        InstrumentType instrument;
        speed_t speed;
    };
    for (const Case& c : {Case{kKolva3, B1200}, Case{kVoq, B4800}, Case{kLun3, B9600}}) {
        SCOPED_TRACE(InstrumentName(c.instrument));
        PtyPair pty;
        ChunkHandoff handoff;
        SerialPort port(handoff);
        port.SetLineSpeed(c.instrument);
        port.SetPort(2, pty.slavePath);
        ASSERT_EQ(port.Open(), test::kOpened);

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

// Close returns 1 whether the port is open, closed or never opened. A second Open reports
// AlreadyOpen and leaves the handle alone. After Close the handle is -1, and the same object opens
// again on the path given earlier.
TEST(SerialPortTest, OpenAndCloseFollowTheReturnContract) {
    PtyPair pty;
    ChunkHandoff handoff;
    SerialPort port(handoff);
    EXPECT_EQ(port.Close(), 1);  // never opened
    port.SetPort(1, pty.slavePath);
    ASSERT_EQ(port.Open(), test::kOpened);
    const int handle = port.Handle();
    EXPECT_EQ(port.Open(), test::kAlreadyOpen);
    EXPECT_EQ(port.Handle(), handle);  // the second Open did not touch the port
    EXPECT_TRUE(port.IsOpen());
    EXPECT_EQ(port.Close(), 1);
    EXPECT_FALSE(port.IsOpen());
    EXPECT_EQ(port.Handle(), -1);
    EXPECT_EQ(port.Close(), 1);
    // The port can be opened again, and data flows again.
    ASSERT_EQ(port.Open(), test::kOpened);
    WriteAll(pty.master.Get(), "again");
    EXPECT_EQ(Collect(handoff, [](const Received& r) { return r.bytes.size() >= 5; }).bytes,
              "again");
}

// An empty path and a missing file both fail with ENOENT. The regular file exists but is no
// terminal, so a terminal call on it fails with ENOTTY. Each failure leaves the port closed with
// handle -1, and its hint names the cause.
TEST(SerialPortTest, FailedOpensReturnTheSystemErrorAndStayClosed) {
    char regularFile[] = "/tmp/harvold-serial-test-XXXXXX";
    // mkstemp replaces the X's in place with a unique suffix, so regularFile then names the
    // created file; FileDescriptor closes it at scope end.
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
        SerialPort port(handoff);
        port.SetPort(3, c.path);
        EXPECT_EQ(port.Open(), PortOpenResult::Failure(c.error));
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
    SerialPort holder(first);
    SerialPort other(second);
    holder.SetPort(1, pty.slavePath);
    other.SetPort(2, pty.slavePath);
    ASSERT_EQ(holder.Open(), test::kOpened);

    // EBUSY from TIOCEXCL for ordinary users, EWOULDBLOCK from the lock for root.
    const PortOpenResult result = other.Open();
    EXPECT_EQ(result.status, PortOpenResult::Status::Failed);
    const int error = result.error;
    EXPECT_THAT(error, ::testing::AnyOf(EBUSY, EWOULDBLOCK));
    EXPECT_FALSE(other.IsOpen());
    // The detail starts with the path and a colon-space, followed by the system message.
    EXPECT_THAT(OpenFailureDetail(pty.slavePath, error), HasSubstr(pty.slavePath + ": "));
    EXPECT_THAT(OpenFailureReason(error), HasSubstr("Another program is using the port"));

    // Once the holder has closed, the same second port object opens without a new SetPort.
    holder.Close();
    EXPECT_EQ(other.Open(), test::kOpened);
}

TEST(SerialPortTest, PortWithoutAccessGivesEaccesAndTheDialoutHint) {
    PtyPair pty;
    // Only root may open it now; the child below gives root up.
    ASSERT_EQ(chmod(pty.slavePath.c_str(), 0), 0);
    int results[2];
    ASSERT_EQ(pipe(results), 0);
    // The open runs in a forked child so that giving up root does not change the test process. The
    // errno comes back through the pipe; exit codes 2 and 3 mark a failed privilege drop or pipe
    // write and fail the WEXITSTATUS check.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The group list and gid are changed before the uid: once the uid is no longer root, the
        // process may no longer change its groups.
        if (geteuid() == 0) {
            const gid_t nobody = 65534;
            if (setgroups(0, nullptr) != 0 || setresgid(nobody, nobody, nobody) != 0 ||
                setresuid(nobody, nobody, nobody) != 0) {
                _exit(2);
            }
        }
        ChunkHandoff handoff;
        SerialPort port(handoff);
        port.SetPort(1, pty.slavePath);
        // The error field carries the errno of a failed Open; with mode 0 a non-root open gets
        // EACCES.
        const int result = port.Open().error;
        _exit(::write(results[1], &result, sizeof result) == sizeof result ? 0 : 3);
    }
    // The parent closes its write end so that the child is the only writer.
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

// The device is lost in two ways. Closing the master makes slave reads return end of file, and
// TIOCVHANGUP on a second slave descriptor hangs the terminal up. Either way the bytes read before
// the loss come first, the loss is reported once with error 0 and no chunk follows. The port stays
// open until Close, which then queues a Closed event.
TEST(SerialPortTest, UnpluggedDeviceDeliversWhatWasReadThenReportsLossOnce) {
    enum class Unplug { CloseMaster, HangUpSlave };
    for (const Unplug unplug : {Unplug::CloseMaster, Unplug::HangUpSlave}) {
        SCOPED_TRACE(unplug == Unplug::CloseMaster ? "master closed" : "slave hung up");
        PtyPair pty;
        // Opened before the port takes it exclusively.
        const FileDescriptor hangUp(::open(pty.slavePath.c_str(), O_RDWR | O_NOCTTY));
        ASSERT_TRUE(hangUp.Valid());
        ChunkHandoff handoff;
        SerialPort port(handoff);
        port.SetPort(1, pty.slavePath);
        ASSERT_EQ(port.Open(), test::kOpened);

        // Collecting the 12 bytes before unplugging makes sure they were read before the loss, so
        // the order check means something.
        WriteAll(pty.master.Get(), "R0123456789\r");
        Received received =
            Collect(handoff, [](const Received& r) { return r.bytes.size() >= 12; });
        if (unplug == Unplug::CloseMaster) {
            pty.master.Reset();
        } else {
            ASSERT_EQ(ioctl(hangUp.Get(), TIOCVHANGUP), 0);
        }
        // The earlier Received is passed in, so bytes and counts accumulate across both calls.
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

// Close ends the reader whatever the consumer did with the queue, and what
// was not taken is not delivered after it.
TEST(SerialPortTest, CloseWithBytesQueuedEndsTheReaderAndReportsClosed) {
    // One consumer never polls and leaves a chunk pending; the other takes a chunk with Poll and
    // never delivers it. In both, Close must return, and the next Poll yields Closed rather than
    // the bytes still queued.
    enum class Consumer { NeverTakes, TakesButNeverDone };
    for (const Consumer consumer : {Consumer::NeverTakes, Consumer::TakesButNeverDone}) {
        SCOPED_TRACE(consumer == Consumer::NeverTakes ? "chunk pending" : "chunk taken");
        std::mutex mutex;
        std::condition_variable arrived;
        bool pending = false;
        // The callback only raises pending under the mutex. The wait below treats the first call
        // as proof that the reader has queued data.
        ChunkHandoff handoff([&] {
            std::lock_guard lock(mutex);
            pending = true;
            arrived.notify_all();
        });
        PtyPair pty;
        SerialPort port(handoff);
        port.SetPort(1, pty.slavePath);
        ASSERT_EQ(port.Open(), test::kOpened);
        // 300 bytes are more than three chunks of 80, so bytes remain queued behind the first
        // chunk.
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

// Bytes written to the master side until every one of them was taken off the
// terminal; false when the terminal stopped taking them (nobody reads the port).
bool WriteWhileTheTerminalTakes(int master, const std::string& bytes) {
    // The master is made non-blocking, so a full terminal shows as EAGAIN instead of blocking the
    // test; the old flags are restored at the end.
    const int flags = fcntl(master, F_GETFL);
    if (flags < 0 || fcntl(master, F_SETFL, flags | O_NONBLOCK) != 0) {
        return false;
    }
    size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t written = ::write(master, bytes.data() + sent, bytes.size() - sent);
        if (written > 0) {
            sent += static_cast<size_t>(written);
            continue;
        }
        // A zero write, EAGAIN or EINTR falls through to polling; any other error returns false.
        if (written < 0 && errno != EAGAIN && errno != EINTR) {
            return false;
        }
        // The terminal is full: it must take more within a long grace period.
        pollfd writable{master, POLLOUT, 0};
        // poll returns 0 after the 20 s timeout, which means the reader stopped draining the
        // terminal.
        if (::poll(&writable, 1, 20000) <= 0) {
            return false;
        }
    }
    return fcntl(master, F_SETFL, flags) == 0;
}

// Bytes range over 75 printable characters from '0'. Without the i / 251 term the sequence would
// repeat every 75 bytes; the term adds one every 251 bytes. Example: i=0 gives '0', i=1 gives '7',
// and i=251 gives (1757 + 1) % 75 = 33, that is 'Q'.
std::string Pattern(size_t size) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<char>('0' + (i * 7 + i / 251) % 75);
    }
    return bytes;
}

// A consumer that takes nothing for a long while (a blocked terminal, a long
// export on the window's thread) must not stop the reader: a real line drops
// what the driver's few kilobytes cannot hold. A megabyte is minutes of the
// fastest line and far more than any kernel buffer.
TEST(SerialPortTest, ReaderDrainsThePortWhileTheConsumerTakesNothing) {
    PtyPair pty;
    ChunkHandoff handoff;
    SerialPort port(handoff);
    port.SetPort(1, pty.slavePath);
    ASSERT_EQ(port.Open(), test::kOpened);

    // 1 << 20 bytes is one mebibyte. The write fails if the terminal stops accepting for 20 s,
    // which would mean the reader waits on the consumer.
    const std::string sent = Pattern(1 << 20);
    ASSERT_TRUE(WriteWhileTheTerminalTakes(pty.master.Get(), sent));
    // Collect starts only after everything was written, so until now nothing was taken from the
    // handoff and its queue held what the reader read.
    const Received received =
        Collect(handoff, [&](const Received& r) { return r.bytes.size() >= sent.size(); });
    EXPECT_EQ(received.bytes.size(), sent.size());
    // EXPECT_TRUE on == keeps a failure from printing two megabyte strings.
    EXPECT_TRUE(received.bytes == sent);
    for (const std::string& chunk : received.chunks) {
        ASSERT_LE(chunk.size(), SerialPort::kChunkSize);
    }
    EXPECT_EQ(received.overruns, 0);
    EXPECT_EQ(port.Close(), 1);
}

// Past its limit the queue keeps what fitted, in order, tells the consumer
// after the last of it, and asks the reader to stop.
TEST(ChunkHandoffTest, OverrunKeepsWhatFittedAndComesAfterIt) {
    const std::string sent = Pattern(300);
    // A queue limit of 200 bytes and no callback; OnPortOpened starts the queue empty.
    ChunkHandoff handoff({}, 200);
    handoff.OnPortOpened();
    EXPECT_TRUE(handoff.OnChunk(std::span<const char>(sent.data(), 80)));
    EXPECT_TRUE(handoff.OnChunk(std::span<const char>(sent.data() + 80, 80)));
    // 80 + 80 = 160 fits, but 160 + 80 = 240 exceeds 200. The third chunk is refused whole and
    // OnChunk returns false, which tells the reader to stop.
    EXPECT_FALSE(handoff.OnChunk(std::span<const char>(sent.data() + 160, 80)));
    EXPECT_EQ(handoff.QueuedBytes(), 160u);

    // The overrun event comes after both kept chunks, with no loss, and nothing is left after it.
    const Received received =
        Collect(handoff, [](const Received& r) { return r.overruns > 0 || r.lost > 0; });
    EXPECT_EQ(received.bytes, sent.substr(0, 160));
    EXPECT_EQ(received.overruns, 1);
    EXPECT_EQ(received.lost, 0);
    EXPECT_FALSE(received.chunkAfterLoss);
    EXPECT_FALSE(handoff.Poll().has_value());

    // Opened again, the queue starts empty.
    handoff.OnPortOpened();
    EXPECT_TRUE(handoff.OnChunk(std::span<const char>(sent.data(), 80)));
    EXPECT_EQ(handoff.QueuedBytes(), 80u);
}

// A sink that refuses more makes the reader end without a loss report; the
// port stays open until Close.
TEST(SerialPortTest, ReaderEndsWhenTheSinkRefusesMore) {
    // ++chunks makes OnChunk return true for the first chunk (1 < 2) and false for the second (2).
    // The reader therefore ends after two chunks, and OnPortLost must not be called for that
    // ending.
    struct Refusing final : SerialSink {
        std::atomic<int> chunks{0};
        std::atomic<int> losses{0};
        void OnPortOpened() override {}
        bool OnChunk(std::span<const char>) override { return ++chunks < 2; }
        void OnPortLost(int) override { ++losses; }
        void OnPortClosing() override {}
    } sink;
    PtyPair pty;
    SerialPort port(sink);
    port.SetPort(1, pty.slavePath);
    ASSERT_EQ(port.Open(), test::kOpened);
    WriteAll(pty.master.Get(), "a");
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Waiting for the first chunk before writing "b" keeps the two writes in separate chunks.
    // Otherwise "ab" could arrive as one chunk and the count would stop at 1.
    while (sink.chunks < 1 && std::chrono::steady_clock::now() < giveUp) {
        std::this_thread::yield();
    }
    WriteAll(pty.master.Get(), "b");
    while (sink.chunks < 2 && std::chrono::steady_clock::now() < giveUp) {
        std::this_thread::yield();
    }
    // Written after the reader was told to stop; the final count of 2 shows it never reaches the
    // sink.
    WriteAll(pty.master.Get(), "more");
    EXPECT_TRUE(port.IsOpen());
    EXPECT_EQ(port.Close(), 1);
    EXPECT_EQ(sink.chunks, 2);
    EXPECT_EQ(sink.losses, 0);
}

// Leaving the scope destroys an open port while bytes are unread. The exclusive open by `again`
// succeeds only if the destructor released the device.
TEST(SerialPortTest, DestroyingAnOpenPortStopsItsReader) {
    PtyPair pty;
    ChunkHandoff handoff;
    {
        SerialPort port(handoff);
        port.SetPort(1, pty.slavePath);
        ASSERT_EQ(port.Open(), test::kOpened);
        WriteAll(pty.master.Get(), "abc");
    }
    // The device was released: it can be taken again.
    SerialPort again(handoff);
    again.SetPort(1, pty.slavePath);
    EXPECT_EQ(again.Open(), test::kOpened);
}

}  // namespace
}  // namespace harvold
