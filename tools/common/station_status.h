#pragma once

#include <cstdint>
#include <optional>
#include <string>

// The state of a logging station as harvold-cli keeps it in its status file:
// the Prometheus text exposition format, which a node exporter's textfile
// collector (or anything that reads that format) picks up, so that a lab
// watches its stations with the monitoring it has. harvold-cli status reads the
// same files back for a person.

namespace harvold::tools {

enum class StationState { Logging, Waiting, Stopped };

struct StationStatus {
    StationState state = StationState::Logging;
    std::string port;    // the device or COM port, as given
    std::string output;  // the data file the run started with
    long long records = 0;
    long long files = 0;
    // Unix time of the last record kept, and of this status.
    std::optional<std::int64_t> lastRecordTime;
    std::int64_t updatedTime = 0;
    long long reconnects = 0;
    long long errors = 0;
    // Free bytes on the data file's file system; none when it cannot be read.
    std::optional<std::uint64_t> bytesFree;
};

// "logging", "waiting", "stopped".
const char* StateWord(StationState state);

// The whole file: HELP and TYPE lines and one sample per metric, each labelled
// with the port and the output file.
std::string FormatStatusFile(const StationStatus& status);
// Reads a file FormatStatusFile wrote; nullopt when it is not one.
std::optional<StationStatus> ParseStatusFile(const std::string& text);
// One line for a person: port, state, records, how long ago the last one came,
// reconnects, errors, free space; `now` in Unix time.
std::string DescribeStation(const StationStatus& status, std::int64_t now);

// Replaces path atomically (a temporary file beside it, synced, renamed over
// it): a reader sees the old file or the new one, never a part. nullopt on
// success; otherwise what failed, with the path and the system's reason.
std::optional<std::string> WriteStatusFile(const std::string& path, const StationStatus& status);

// Free bytes for unprivileged users on the file system that holds path.
std::optional<std::uint64_t> FreeBytesAt(const std::string& path);

}  // namespace harvold::tools
