#pragma once

#include <sys/types.h>

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>

#include "common/file_io.h"
#include "instrument/instrument_catalogue.h"

// The link to an instrument: one serial device opened raw (8 data bits, no
// parity, one stop bit, the model's speed, no flow control, DTR raised) and a
// reader thread that hands every chunk of received bytes to a sink. The reader
// never waits for the program to handle what it read: the sink queues it.
//
// Threads: Open, Close and SetLineSpeed belong to one controlling thread (the
// user-interface thread or the command-line loop). The sink is called on the
// reader thread, except OnPortOpened and OnPortClosing, which run on the thread
// that calls Open or Close.

namespace harvold {

// Receives what the reader thread gets from the port.
class SerialSink {
  public:
    virtual ~SerialSink() = default;

    // Open, before the reader starts: the owner empties its receive buffer here.
    virtual void OnPortOpened() = 0;
    // Reader thread: 1..kChunkSize bytes, in the order received, valid during
    // the call only. Must not wait for the consumer. False when the sink can
    // take nothing more (closing, or too much waiting): the reader then ends
    // without a loss report and the port stays open until Close.
    virtual bool OnChunk(std::span<const char> chunk) = 0;
    // Reader thread, at most once per Open, after the last chunk: the device is
    // gone (adapter unplugged, line hung up). error is the errno that reported
    // it, or 0 for a hang-up or end of file. The reader ends after this call
    // returns, so it must not block; the port stays open until Close.
    virtual void OnPortLost(int error) = 0;
    // Close, before it waits for the reader: later OnChunk calls return false.
    virtual void OnPortClosing() = 0;
};

// What Open did. Failed carries the errno of the step that failed (ENOENT for
// an empty device path, EWOULDBLOCK when another program holds the port,
// ENOTTY for a device that is not a terminal; EPERM as EACCES), never 0 or 1.
struct PortOpenResult {
    enum class Status { Opened, AlreadyOpen, Failed };
    Status status = Status::Failed;
    int error = 0;

    static PortOpenResult Failure(int error);
    bool operator==(const PortOpenResult&) const = default;
};

class SerialPort {
  public:
    // Bytes per hand-off; the reader never passes more at once.
    static constexpr std::size_t kChunkSize = 80;

    // The sink must outlive the port object.
    explicit SerialPort(SerialSink& sink);
    // Closes the port if it is open.
    ~SerialPort();
    SerialPort(const SerialPort&) = delete;
    SerialPort& operator=(const SerialPort&) = delete;

    // The instrument's speed for the next Open (always 8 data bits, no parity,
    // one stop bit). Closes the port first if it is open.
    void SetLineSpeed(InstrumentType instrument);
    // COM number 1..9 (for messages) and the device it maps to (port_names.h).
    // Take effect at the next Open.
    void SetPort(int portNumber, std::string devicePath);

    // Opened when the port is open and the reader runs; AlreadyOpen leaves it
    // as it was; Failed leaves it closed.
    PortOpenResult Open();
    // Stops and joins the reader, then closes the device. Always 1; a no-op when
    // closed. Never call it from inside the sink (on the reader thread).
    int Close();
    // Zeroes the last chunk. Only while closed, or from inside OnChunk.
    void ResetBuffers();

    // Receivers test this before each line: a closing connection stops there.
    bool IsOpen() const { return open_.load(std::memory_order_acquire); }
    int PortNumber() const { return portNumber_; }
    const std::string& DevicePath() const { return devicePath_; }
    unsigned BaudRate() const { return baudRate_; }
    // The descriptor of the open device, -1 when closed.
    int Handle() const { return handle_.Get(); }

  private:
    void ReaderLoop();
    // Reads until the driver has nothing more; false once the device is gone
    // (after the sink heard of it) or the port is closing.
    bool DrainPort(bool hungUp);

    SerialSink& sink_;
    FileDescriptor handle_;
    FileDescriptor wakeEvent_;  // eventfd: Close wakes the reader's poll through it
    std::atomic<bool> open_{false};
    std::atomic<bool> closing_{false};
    int portNumber_ = 1;
    std::string devicePath_;
    unsigned baudRate_ = 9600;
    // Written by the reader only; the sink reads it during OnChunk.
    std::array<char, kChunkSize> rxData_{};
    std::size_t rxCount_ = 0;
    std::thread reader_;
};

// The system's reason for an Open failure, with what to do about it where that
// helps: "Permission denied - ..." for EACCES, "... another program ..." for a
// busy port, "... unplugged?" for a missing device.
std::string OpenFailureReason(int error);
// The second line of the "Unable to open Com Port %d" message: the device path,
// ": ", and OpenFailureReason.
std::string OpenFailureDetail(const std::string& devicePath, int error);

}  // namespace harvold
