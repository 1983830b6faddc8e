// Holds a serial device open with SerialPort for a while and consumes what
// arrives, the way the command-line loop does; bench/idle_port.sh measures it.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "serial/chunk_handoff.h"
#include "serial/serial_port.h"

// Exit codes: 2 for wrong usage, 1 when the device cannot be opened, 0 after the wait.
int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: idle_port_probe DEVICE SECONDS\n");
        return 2;
    }
    harvold::ChunkHandoff handoff;
    harvold::SerialPort port(handoff);
    port.SetLineSpeed(harvold::kWid7);
    port.SetPort(1, argv[1]);
    const harvold::PortOpenResult opened = port.Open();
    if (opened.status != harvold::PortOpenResult::Status::Opened) {
        std::fprintf(stderr, "%s\n", harvold::OpenFailureDetail(argv[1], opened.error).c_str());
        return 1;
    }
    // The deadline is now plus SECONDS. A non-numeric argument gives 0 seconds through atoi.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(std::atoi(argv[2]));
    long bytes = 0;
    long chunks = 0;
    // The loop stops once WaitUntil yields no event. Only Chunk events are counted; other kinds
    // are taken and ignored.
    while (const auto event = handoff.WaitUntil(until)) {
        if (event->kind == harvold::ChunkHandoff::Event::Kind::Chunk) {
            bytes += static_cast<long>(event->data.size());
            ++chunks;
        }
    }
    port.Close();
    std::printf("received %ld bytes in %ld chunks\n", bytes, chunks);
    return 0;
}
