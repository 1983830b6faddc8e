#include "serial/serial_port.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <system_error>
#include <utility>

#include "serial/port_access.h"

// There is no writer thread: nothing in the program ever sends to an
// instrument, so the link is read-only in practice.

namespace harvold {

namespace {

struct SpeedRow {
    unsigned bitsPerSecond;
    speed_t code;
};

// Every speed an instrument uses (LineSpeed); anything else falls back to 9600.
constexpr SpeedRow kSpeeds[] = {
    {1200, B1200},
    {4800, B4800},
    {9600, B9600},
};

speed_t SpeedCode(unsigned bitsPerSecond) {
    const auto* row = std::find_if(std::begin(kSpeeds), std::end(kSpeeds), [&](const SpeedRow& r) {
        return r.bitsPerSecond == bitsPerSecond;
    });
    return row != std::end(kSpeeds) ? row->code : B9600;
}

// 8 data bits, no parity, one stop bit, no flow control, at the given speed.
bool ConfigureLine(int fd, unsigned bitsPerSecond) {
    termios tio{};
    if (tcgetattr(fd, &tio) != 0) {
        return false;
    }
    // Bytes arrive exactly as sent: no line editing, echo, signals or CR/LF mapping.
    cfmakeraw(&tio);
    tio.c_cflag &= ~(CSIZE | PARENB | CSTOPB | CRTSCTS);
    tio.c_cflag |= CS8;
    // The instrument drives no carrier line; CREAD turns the receiver on.
    tio.c_cflag |= CLOCAL | CREAD;
    // Closing the port leaves the modem lines as they are.
    tio.c_cflag &= ~HUPCL;
    // XON and XOFF are ordinary data bytes for these instruments.
    tio.c_iflag &= ~(IXON | IXOFF | IXANY);
    // With O_NONBLOCK and VMIN 1, "nothing yet" is EAGAIN and a read of 0
    // bytes can only mean the device is gone (with VMIN 0 they look the same).
    tio.c_cc[VMIN] = 1;
    tio.c_cc[VTIME] = 0;
    cfsetispeed(&tio, SpeedCode(bitsPerSecond));
    cfsetospeed(&tio, SpeedCode(bitsPerSecond));
    return tcsetattr(fd, TCSANOW, &tio) == 0;
}

}  // namespace

PortOpenResult PortOpenResult::Failure(int error) {
    // Callers that speak in numbers take 1 for success, so a failure is never
    // 1 (EPERM, which means the same as EACCES here) or 0.
    if (error == EPERM) {
        error = EACCES;
    }
    return {Status::Failed, error == 0 ? EIO : error};
}

SerialPort::SerialPort(SerialSink& sink) : sink_(sink) {}

SerialPort::~SerialPort() {
    Close();
}

void SerialPort::SetLineSpeed(InstrumentType instrument) {
    Close();
    baudRate_ = static_cast<unsigned>(LineSpeed(instrument));
}

void SerialPort::SetPort(int portNumber, std::string devicePath) {
    portNumber_ = portNumber;
    devicePath_ = std::move(devicePath);
}

PortOpenResult SerialPort::Open() {
    if (IsOpen()) {
        return {PortOpenResult::Status::AlreadyOpen, 0};
    }
    if (devicePath_.empty()) {
        return PortOpenResult::Failure(ENOENT);
    }
    // Non-blocking so that neither the open (waiting for a carrier) nor a read
    // can hang; no controlling terminal; not inherited by programs we start.
    FileDescriptor port;
    if (const int error =
            OpenFile(devicePath_, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC, 0, port);
        error != 0) {
        return PortOpenResult::Failure(error);
    }
    // Refuse anything that is not a terminal before changing it.
    termios probe{};
    if (tcgetattr(port.Get(), &probe) != 0) {
        return PortOpenResult::Failure(errno);
    }
    // The advisory lock is what other careful programs check, and it also
    // stops root, whom TIOCEXCL lets through.
    if (RetryOnInterrupt([&] { return flock(port.Get(), LOCK_EX | LOCK_NB); }) != 0) {
        return PortOpenResult::Failure(errno);
    }
    // While we hold the port, other users' opens fail with EBUSY.
    if (ioctl(port.Get(), TIOCEXCL) != 0) {
        return PortOpenResult::Failure(errno);
    }
    // A port left at a wrong speed or framing would deliver garbage; fail now.
    if (!ConfigureLine(port.Get(), baudRate_)) {
        return PortOpenResult::Failure(errno);
    }
    // Discard what the device queued before anyone listened.
    tcflush(port.Get(), TCIOFLUSH);
    // DTR up and RTS down, as the instruments expect; a pseudo-terminal has no
    // modem lines and refuses both, which is harmless.
    const int dtr = TIOCM_DTR;
    ioctl(port.Get(), TIOCMBIS, &dtr);
    const int rts = TIOCM_RTS;
    ioctl(port.Get(), TIOCMBIC, &rts);
    // Closing a descriptor does not wake a poll() on it in another thread;
    // Close writes to this eventfd instead.
    FileDescriptor wake(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    if (!wake.Valid()) {
        return PortOpenResult::Failure(errno);
    }

    ResetBuffers();
    handle_ = std::move(port);
    wakeEvent_ = std::move(wake);
    closing_.store(false);
    open_.store(true, std::memory_order_release);
    sink_.OnPortOpened();
    try {
        reader_ = std::thread(&SerialPort::ReaderLoop, this);
    } catch (const std::system_error& failure) {
        open_.store(false, std::memory_order_release);
        handle_.Reset();
        wakeEvent_.Reset();
        return PortOpenResult::Failure(failure.code().value());
    }
    return {PortOpenResult::Status::Opened, 0};
}

int SerialPort::Close() {
    if (!IsOpen()) {
        return 1;
    }
    // Receivers stop at their next line from here on.
    open_.store(false, std::memory_order_release);
    closing_.store(true);
    const std::uint64_t one = 1;
    WriteAll(wakeEvent_.Get(), {reinterpret_cast<const char*>(&one), sizeof one});
    // A reader inside OnChunk stops at its next chunk.
    sink_.OnPortClosing();
    if (reader_.joinable()) {
        reader_.join();
    }
    // The device and the event go only now that no thread can use them.
    handle_.Reset();
    wakeEvent_.Reset();
    ResetBuffers();
    return 1;
}

void SerialPort::ResetBuffers() {
    rxData_.fill(0);
    rxCount_ = 0;
}

void SerialPort::ReaderLoop() {
    pollfd watched[2] = {
        {handle_.Get(), POLLIN, 0},
        {wakeEvent_.Get(), POLLIN, 0},
    };
    while (!closing_.load()) {
        // Sleeps until bytes arrive, the device goes away or Close wakes it:
        // an idle open port costs no processor time.
        if (poll(watched, 2, -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            sink_.OnPortLost(errno);
            return;
        }
        if (watched[1].revents != 0) {
            return;
        }
        const short events = watched[0].revents;
        if ((events & POLLNVAL) != 0) {
            sink_.OnPortLost(EBADF);
            return;
        }
        if (events != 0 && !DrainPort((events & (POLLHUP | POLLERR)) != 0)) {
            return;
        }
    }
}

bool SerialPort::DrainPort(bool hungUp) {
    while (!closing_.load()) {
        size_t count = 0;
        const int error = ReadSome(handle_.Get(), rxData_.data(), rxData_.size(), count);
        if (count > 0) {
            rxCount_ = count;
            if (!sink_.OnChunk(std::span<const char>(rxData_.data(), rxCount_))) {
                return false;
            }
            continue;
        }
        const bool nothingYet = error == EAGAIN || error == EWOULDBLOCK;
        if (nothingYet && !hungUp) {
            return true;
        }
        // End of file, a hang-up with nothing left, or EIO: the adapter was
        // unplugged. Everything readable has been handed over by now.
        sink_.OnPortLost(nothingYet ? 0 : error);
        return false;
    }
    return false;
}

std::string OpenFailureReason(int error) {
    struct Hint {
        int error;
        const char* text;
    };
    static constexpr const char* kNoAccess =
        "Your user may not use serial ports: join the dialout group "
        "(sudo usermod -aG dialout $USER), then log out and in again.";
    static constexpr const char* kBusy = "Another program is using the port.";
    static constexpr const char* kNotSerial = "The device is not a serial port.";
    static constexpr const char* kMissing = "The device does not exist (adapter unplugged?).";
    static constexpr Hint kHints[] = {
        {EACCES, kNoAccess},  {EPERM, kNoAccess},   {EBUSY, kBusy},
        {EWOULDBLOCK, kBusy}, {ENOENT, kMissing},   {ENODEV, kMissing},
        {ENXIO, kMissing},    {ENOTTY, kNotSerial}, {EISDIR, kNotSerial},
    };
    std::string reason = std::system_category().message(error);
    const auto* hint = std::find_if(std::begin(kHints), std::end(kHints),
                                    [&](const Hint& h) { return h.error == error; });
    if (hint != std::end(kHints)) {
        reason += ". ";
        reason += hint->text;
    }
    return reason;
}

std::string OpenFailureDetail(const std::string& devicePath, int error) {
    // The general hint assumes the usual group; the device itself tells what would help.
    if (error == EACCES || error == EPERM) {
        if (const std::optional<DeviceAccess> access = ReadDeviceAccess(devicePath)) {
            return devicePath + ": " + std::system_category().message(error) + ". " +
                   PermissionAdvice(devicePath, *access);
        }
    }
    return devicePath + ": " + OpenFailureReason(error);
}

}  // namespace harvold
