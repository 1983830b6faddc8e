#pragma once

#include <fcntl.h>
#include <stdlib.h>

#include <array>
#include <chrono>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "common/file_io.h"
#include "serial/chunk_handoff.h"
#include "serial/serial_port.h"

namespace harvold {

inline void PrintTo(const PortOpenResult& result, std::ostream* out) {
    constexpr const char* kNames[] = {"Opened", "AlreadyOpen", "Failed"};
    *out << kNames[static_cast<int>(result.status)] << " (errno " << result.error << ")";
}

}  // namespace harvold

namespace harvold::test {

inline const PortOpenResult kOpened{PortOpenResult::Status::Opened, 0};
inline const PortOpenResult kAlreadyOpen{PortOpenResult::Status::AlreadyOpen, 0};

// A pseudo-terminal pair: the test plays the instrument on the master side and
// SerialPort opens the slave path.
struct PtyPair {
    FileDescriptor master;
    std::string slavePath;

    PtyPair() {
        master.Reset(posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC));
        std::array<char, 128> name{};
        if (master.Valid() && grantpt(master.Get()) == 0 && unlockpt(master.Get()) == 0 &&
            ptsname_r(master.Get(), name.data(), name.size()) == 0) {
            slavePath = name.data();
        }
    }
};

// What a consumer took from a ChunkHandoff, in order.
struct Received {
    std::vector<std::string> chunks;
    std::string bytes;
    int lost = 0;
    int lostError = -1;
    int overruns = 0;
    bool chunkAfterLoss = false;
};

// Takes events until `done` holds; gives up after 20 s so that a fault shows
// as a failed expectation instead of a hung test.
inline Received Collect(ChunkHandoff& handoff, const std::function<bool(const Received&)>& done,
                        Received received = {}) {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done(received)) {
        const bool delivered = handoff.DeliverNext(
            giveUp, {[&](std::string_view data) {
                         received.chunkAfterLoss =
                             received.chunkAfterLoss || received.lost > 0 || received.overruns > 0;
                         received.chunks.emplace_back(data);
                         received.bytes.append(data);
                     },
                     [&](int error) {
                         ++received.lost;
                         received.lostError = error;
                     },
                     [&] { ++received.overruns; }});
        if (!delivered) {
            break;
        }
    }
    return received;
}

}  // namespace harvold::test
