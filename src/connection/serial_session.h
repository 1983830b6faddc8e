#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "connection/connection.h"
#include "connection/serial_link.h"
#include "serial/chunk_handoff.h"
#include "serial/serial_port.h"

// The serial port, its hand-off and the engine's link to it, and the pump that
// moves the reader's events into the engine on the host's own thread. The
// window and the command-line loop differ only in how they are told to pump.

namespace harvold {

class SerialSession {
  public:
    // notify runs on the reader thread whenever an event is pending; it must
    // only arrange for Pump to run on the host's loop ("post to my loop").
    // iniPath: the settings file whose [PORTS] section pins COM numbers.
    SerialSession(std::function<void()> notify, std::string iniPath);
    // Closes the port: the reader thread has ended before anything it hands to goes.
    ~SerialSession();
    SerialSession(const SerialSession&) = delete;
    SerialSession& operator=(const SerialSession&) = delete;

    // What the engine is constructed with.
    SerialPortLink& Link() { return link_; }
    // The engine the events go to; set before the port is first opened.
    void Attach(Connection& engine) { engine_ = &engine; }

    // Hands every pending event to the engine in the reader's order; afterEach
    // runs after each one (the command line delivers its posted messages there).
    // A call made while a pass is running (a dialog's own event loop) returns at
    // once: the running pass takes what arrived meanwhile.
    void Pump(const std::function<void()>& afterEach = {});

    // While a Log waits for its lost device: readable when the device may be
    // back. The same descriptor for the session's lifetime, so a host polls it
    // always (a socket notifier, a poll() entry).
    int WatchDescriptor() const { return link_.WatchDescriptor(); }
    // Takes what made WatchDescriptor readable and lets the engine try the
    // device; afterEach as for Pump.
    void PumpDeviceWatch(const std::function<void()>& afterEach = {});

    void Close() { port_.Close(); }
    // The reader has read bytes that no pump has taken yet.
    bool ChunkPending() { return handoff_.ChunkPending(); }
    // How many; the reader keeps reading while the host is busy.
    std::size_t QueuedBytes() { return handoff_.QueuedBytes(); }

  private:
    std::function<void()> notify_;
    ChunkHandoff handoff_;
    SerialPort port_;
    SerialPortLink link_;
    Connection* engine_ = nullptr;
    bool pumping_ = false;
};

}  // namespace harvold
