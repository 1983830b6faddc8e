/*
 * Turns a StationStatus into Prometheus text-exposition gauges, reads such text back, and
 * summarises it on one line for a person. FormatStatusFile and ParseStatusFile share the Metric
 * constants and kStates, so every name written is the name matched on reading. Every sample
 * carries the escaped port and output labels. The state is three samples, with the current one set
 * to 1. WriteStatusFile renders the text into a file beside the target and renames it over the
 * target.
 */
#include "station_status.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>

#include "common/file_io.h"
#include "common/text_escape.h"
#include "common/text_format.h"

namespace harvold::tools {
namespace {

// The order in which the three state samples are written and in which ParseStatusFile tests their
// labels.
constexpr StationState kStates[] = {StationState::Logging, StationState::Waiting,
                                    StationState::Stopped};

// A label value in the exposition format: backslash, double quote and line
// feed escaped.
std::string EscapeLabel(const std::string& value) {
    // ParseSample undoes this. For example a"b becomes a\"b, and a line feed becomes backslash-n.
    std::string out;
    for (const char c : value) {
        if (c == '\\' || c == '"') {
            out += '\\';
            out += c;
        } else if (c == '\n') {
            out += "\\n";
        } else {
            out += c;
        }
    }
    return out;
}

struct Metric {
    const char* name;
    const char* help;
};

// Written as three samples by FormatStatusFile itself rather than through AddMetric, because each
// sample needs an extra state label.
constexpr Metric kState = {"harvold_station_state",
                           "1 for the station's state: logging, waiting (for the instrument to "
                           "come back) or stopped."};
constexpr Metric kRecords = {"harvold_station_records", "Records kept in this run, in all files."};
constexpr Metric kFiles = {"harvold_station_files", "Data files written in this run."};
constexpr Metric kLastRecord = {"harvold_station_last_record_timestamp_seconds",
                                "Unix time of the last record kept."};
constexpr Metric kSinceRecord = {"harvold_station_seconds_since_last_record",
                                 "Seconds from the last record kept to this file's update."};
constexpr Metric kReconnects = {"harvold_station_reconnects",
                                "Times the instrument came back after its connection was lost."};
constexpr Metric kErrors = {"harvold_station_errors",
                            "Error reports of the instrument and connection failures."};
constexpr Metric kFree = {"harvold_station_data_disk_free_bytes",
                          "Free bytes on the file system of the data file."};
constexpr Metric kUpdated = {"harvold_station_updated_timestamp_seconds",
                             "Unix time of this file's update."};

// %.17g prints enough digits for the double to read back unchanged, and whole values print bare,
// so 1234 gives "1234".
void AddMetric(std::string& text, const Metric& metric, const std::string& labels, double value) {
    text += FormatText("# HELP %s %s\n# TYPE %s gauge\n", metric.name, metric.help, metric.name);
    text += FormatText("%s{%s} %.17g\n", metric.name, labels.c_str(), value);
}

// One sample line: the metric's name, its labels and its value.
struct Sample {
    std::string name;
    std::map<std::string, std::string> labels;
    double value = 0;
};

std::optional<Sample> ParseSample(const std::string& line) {
    Sample sample;
    // The name ends at the first '{' or space, and a line starting with either is rejected. In "x
    // 5" the value text keeps its leading space, which strtod skips.
    size_t at = line.find_first_of("{ ");
    if (at == std::string::npos || at == 0) {
        return std::nullopt;
    }
    sample.name = line.substr(0, at);
    if (line[at] == '{') {
        ++at;
        while (at < line.size() && line[at] != '}') {
            // The key is everything from `at` up to '="'. Labels may be separated by a comma or
            // run straight on.
            const size_t equals = line.find("=\"", at);
            if (equals == std::string::npos) {
                return std::nullopt;
            }
            const std::string key = line.substr(at, equals - at);
            std::string value;
            at = equals + 2;
            // A backslash followed by 'n' yields a line feed, and any other escaped character is
            // taken as itself, mirroring EscapeLabel.
            for (; at < line.size() && line[at] != '"'; ++at) {
                if (line[at] == '\\' && at + 1 < line.size()) {
                    ++at;
                    value += line[at] == 'n' ? '\n' : line[at];
                } else {
                    value += line[at];
                }
            }
            // An unterminated quoted value makes the whole line unreadable.
            if (at >= line.size()) {
                return std::nullopt;
            }
            ++at;  // the closing quote
            if (at < line.size() && line[at] == ',') {
                ++at;
            }
            sample.labels[key] = value;
        }
        // Labels with no closing brace are rejected.
        if (at >= line.size()) {
            return std::nullopt;
        }
        ++at;  // the closing brace
    }
    const std::string number = line.substr(at);
    char* end = nullptr;
    // Only the leading number is checked, so "x{} 5 1700" reads 5. Text that strtod reads as NaN
    // or infinity is rejected.
    sample.value = std::strtod(number.c_str(), &end);
    if (end == number.c_str() || !std::isfinite(sample.value)) {
        return std::nullopt;
    }
    return sample;
}

// Truncates. For example 119 gives "119s", 120 gives "2min", 7199 gives "119min" and 7200 gives
// "2h". Negative input stays in seconds.
std::string Ago(std::int64_t seconds) {
    if (seconds < 120) {
        return FormatText("%llds", static_cast<long long>(seconds));
    }
    if (seconds < 7200) {
        return FormatText("%lldmin", static_cast<long long>(seconds / 60));
    }
    return FormatText("%lldh", static_cast<long long>(seconds / 3600));
}

// Decimal units. For example 999 gives "999 B" and 1500000 gives "1.5 MB". Anything from 1e15 up
// stays in TB, so 2e15 gives "2000.0 TB".
std::string Bytes(std::uint64_t bytes) {
    constexpr const char* kUnits[] = {"B", "KB", "MB", "GB", "TB"};
    double value = static_cast<double>(bytes);
    size_t unit = 0;
    while (value >= 1000 && unit + 1 < std::size(kUnits)) {
        value /= 1000;
        ++unit;
    }
    return FormatText(unit == 0 ? "%.0f %s" : "%.1f %s", value, kUnits[unit]);
}

}  // namespace

const char* StateWord(StationState state) {
    switch (state) {
        case StationState::Logging:
            return "logging";
        case StationState::Waiting:
            return "waiting";
        case StationState::Stopped:
            return "stopped";
    }
    // Reached only for a value outside the three enumerators.
    return "stopped";
}

std::string FormatStatusFile(const StationStatus& status) {
    const std::string labels =
        "port=\"" + EscapeLabel(status.port) + "\",output=\"" + EscapeLabel(status.output) + "\"";
    std::string text =
        FormatText("# HELP %s %s\n# TYPE %s gauge\n", kState.name, kState.help, kState.name);
    for (const StationState state : kStates) {
        text += FormatText("%s{%s,state=\"%s\"} %d\n", kState.name, labels.c_str(),
                           StateWord(state), state == status.state ? 1 : 0);
    }
    AddMetric(text, kRecords, labels, static_cast<double>(status.records));
    AddMetric(text, kFiles, labels, static_cast<double>(status.files));
    // With no record yet, both record-time metrics are left out, so ParseStatusFile leaves
    // lastRecordTime empty. For example an update at 1000 and a last record at 940 give 60.
    if (status.lastRecordTime) {
        AddMetric(text, kLastRecord, labels, static_cast<double>(*status.lastRecordTime));
        AddMetric(text, kSinceRecord, labels,
                  static_cast<double>(status.updatedTime - *status.lastRecordTime));
    }
    AddMetric(text, kReconnects, labels, static_cast<double>(status.reconnects));
    AddMetric(text, kErrors, labels, static_cast<double>(status.errors));
    // Omitted when unreadable, which keeps bytesFree empty after reading back.
    if (status.bytesFree) {
        AddMetric(text, kFree, labels, static_cast<double>(*status.bytesFree));
    }
    AddMetric(text, kUpdated, labels, static_cast<double>(status.updatedTime));
    return text;
}

std::optional<StationStatus> ParseStatusFile(const std::string& text) {
    StationStatus status;
    bool any = false;
    bool stateSeen = false;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        // This skips HELP and TYPE lines along with blank ones.
        if (line.empty() || line[0] == '#') {
            continue;
        }
        const std::optional<Sample> sample = ParseSample(line);
        // A sample from any other metric family makes the whole text unreadable. Unlisted
        // harvold_station_ names, such as the seconds-since metric, pass and are ignored.
        if (!sample || !sample->name.starts_with("harvold_station_")) {
            return std::nullopt;
        }
        any = true;
        // Each sample can set these, so the last sample carrying the label decides.
        status.port = sample->labels.count("port") != 0 ? sample->labels.at("port") : status.port;
        status.output =
            sample->labels.count("output") != 0 ? sample->labels.at("output") : status.output;
        // Truncated toward zero.
        const auto whole = static_cast<std::int64_t>(sample->value);
        if (sample->name == kState.name) {
            for (const StationState state : kStates) {
                // Only a sample with value 1 and a state label that matches sets the state. If
                // several match, the later one in the text wins.
                if (sample->value == 1 && sample->labels.count("state") != 0 &&
                    sample->labels.at("state") == StateWord(state)) {
                    status.state = state;
                    stateSeen = true;
                }
            }
        } else if (sample->name == kRecords.name) {
            status.records = whole;
        } else if (sample->name == kFiles.name) {
            status.files = whole;
        } else if (sample->name == kLastRecord.name) {
            status.lastRecordTime = whole;
        } else if (sample->name == kReconnects.name) {
            status.reconnects = whole;
        } else if (sample->name == kErrors.name) {
            status.errors = whole;
        } else if (sample->name == kFree.name) {
            status.bytesFree = static_cast<std::uint64_t>(sample->value);
        } else if (sample->name == kUpdated.name) {
            status.updatedTime = whole;
        }
    }
    // Text with comments only, or with no sample at 1 for the state, is not a status file.
    if (!any || !stateSeen) {
        return std::nullopt;
    }
    return status;
}

std::string DescribeStation(const StationStatus& status, std::int64_t now) {
    // The labels come from a file: nothing in them may act on a terminal.
    std::string line = (status.port.empty() ? std::string("?") : EscapeControls(status.port)) +
                       "  " + StateWord(status.state) + "  " + std::to_string(status.records) +
                       " records";
    // A single file is not mentioned.
    if (status.files > 1) {
        line += " in " + std::to_string(status.files) + " files";
    }
    line += status.lastRecordTime ? ", last " + Ago(now - *status.lastRecordTime) + " ago"
                                  : ", none yet";
    // The counts are printed in full, with no unit scaling.
    line += FormatText(", %lld reconnects, %lld errors", status.reconnects, status.errors);
    if (status.bytesFree) {
        line += ", " + Bytes(*status.bytesFree) + " free";
    }
    line += ", updated " + Ago(now - status.updatedTime) + " ago";
    if (!status.output.empty()) {
        line += "  " + EscapeControls(status.output);
    }
    return line;
}

std::optional<std::string> WriteStatusFile(const std::string& path, const StationStatus& status) {
    std::string tempPath;
    // Fills tempPath with the name of the file it created. errno is read at once, before other
    // calls can change it.
    const FileDescriptor file(CreateFileBeside(path, tempPath));
    if (!file.Valid()) {
        return "cannot create a file beside " + path + ": " + ErrorText(errno);
    }
    // Each later step runs only while `error` is zero, so the first failure is the one reported.
    // fsync comes before rename so that the renamed file already holds its contents.
    int error = WriteAll(file.Get(), FormatStatusFile(status));
    if (error == 0 && ::fchmod(file.Get(), 0644) != 0) {
        error = errno;
    }
    if (error == 0 && ::fsync(file.Get()) != 0) {
        error = errno;
    }
    if (error == 0 && ::rename(tempPath.c_str(), path.c_str()) != 0) {
        error = errno;
    }
    // On any failure the temporary file is removed and `path` keeps its old contents, since the
    // rename is the last step.
    if (error != 0) {
        ::unlink(tempPath.c_str());
        return "cannot write " + path + ": " + ErrorText(error);
    }
    return std::nullopt;
}

std::optional<std::uint64_t> FreeBytesAt(const std::string& path) {
    // For example "data.csv" gives ".", "/data.csv" gives "/" and "/var/log/x.csv" gives
    // "/var/log".
    const size_t slash = path.rfind('/');
    const std::string directory =
        slash == std::string::npos ? std::string(".") : (slash == 0 ? "/" : path.substr(0, slash));
    struct statvfs info {};
    if (::statvfs(directory.c_str(), &info) != 0) {
        return std::nullopt;
    }
    // Blocks available to unprivileged users, times the fragment size. For example 1000 blocks of
    // 4096 bytes give 4096000.
    return static_cast<std::uint64_t>(info.f_bavail) * info.f_frsize;
}

}  // namespace harvold::tools
