#include "instrument_script.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <span>

namespace harvold::sim {

namespace {

enum class Field {
    Plot,
    RecNo,
    Day,
    Month,
    Hour,
    Minute,
    Channel,
    Value,
    SignCode,
    SignChar,
    InputG,
    InputH,
    Probe
};

// One fixed-width field of a record body; Value fields are decimal digits
// around center (in the field's last digit) within about +-spread.
struct FieldRow {
    Field kind;
    int width;
    int center = 0;
    int spread = 0;
};

constexpr int BodyLength(std::span<const FieldRow> rows) {
    int length = 0;
    for (const FieldRow& row : rows) {
        length += row.width;
    }
    return length;
}

constexpr FieldRow kKolva3Body[] = {
    {Field::Plot, 2},
    {Field::RecNo, 2},
    {Field::Day, 2},
    {Field::Month, 2},
    {Field::Hour, 2},
    {Field::Minute, 2},
    {Field::Value, 5, 3800, 300},  // CO2 Ref, tenths
    {Field::SignCode, 1},
    {Field::Value, 4, 150, 100},   // CO2 Diff
    {Field::Value, 4, 1200, 600},  // PAR
    {Field::Value, 3, 150, 50},    // mb Ref
    {Field::SignCode, 1},
    {Field::Value, 4, 120, 100},  // mb Diff
    {Field::Value, 3, 250, 30},   // Air Temp
    {Field::Value, 3, 45, 0},     // Leaf Area
    {Field::Value, 4, 300, 20},   // Flow
    {Field::Value, 4, 250, 100},  // Evap
    {Field::Value, 4, 300, 150},  // GS
    {Field::Value, 1, 5, 4},      // LTCal
    {Field::Value, 3, 260, 30},   // Leaf Temp
    {Field::SignCode, 1},
    {Field::Value, 3, 120, 80},   // PN
    {Field::Value, 4, 250, 100},  // Ci
};
static_assert(BodyLength(kKolva3Body) == 64);

// The VOQ sends its signs as characters; the last row (ATMP) is live only.
constexpr FieldRow kVoqBody[] = {
    {Field::Plot, 2},
    {Field::RecNo, 2},
    {Field::Day, 2},
    {Field::Month, 2},
    {Field::Hour, 2},
    {Field::Minute, 2},
    {Field::Value, 5, 3800, 300},  // CO2 Ref
    {Field::SignChar, 1},
    {Field::Value, 4, 150, 100},   // CO2 Diff
    {Field::Value, 4, 1200, 600},  // PAR
    {Field::Value, 3, 150, 50},    // mb Ref
    {Field::SignChar, 1},
    {Field::Value, 4, 120, 100},  // mb Diff
    {Field::Value, 3, 250, 30},   // Air Temp
    {Field::Value, 3, 45, 0},     // Leaf Area
    {Field::Value, 4, 300, 20},   // Flow
    {Field::Value, 4, 250, 100},  // Evap
    {Field::Value, 4, 300, 150},  // GS
    {Field::Value, 4, 260, 30},   // Leaf Temp
    {Field::SignChar, 1},
    {Field::Value, 3, 120, 80},   // PN
    {Field::Value, 4, 250, 100},  // C Int
    {Field::Value, 4, 1013, 8},   // ATMP
};
static_assert(BodyLength(std::span(kVoqBody).first(std::size(kVoqBody) - 1)) == 64);
static_assert(BodyLength(kVoqBody) == 68);

constexpr FieldRow kMab6Body[] = {
    {Field::Channel, 1},
    {Field::Value, 1, 1, 0},  // MAB ID
    {Field::RecNo, 4},
    {Field::Day, 2},
    {Field::Month, 2},
    {Field::Hour, 2},
    {Field::Minute, 2},
    {Field::Value, 5, 380, 40},  // CO2 Ref
    {Field::Value, 3, 150, 50},  // mb Ref
    {Field::SignCode, 1},
    {Field::Value, 3, 250, 30},  // AnT
    {Field::Value, 4, 2000, 1500},
    {Field::Value, 4, 2000, 1500},
    {Field::Value, 4, 2000, 1500},
    {Field::Value, 4, 2000, 1500},
    {Field::Value, 4, 2000, 1500},  // Inputs 1..5
    {Field::Value, 4, 1013, 8},     // ATMP
    {Field::Value, 2, 0, 0},        // ECode
};
static_assert(BodyLength(kMab6Body) == 52);

// Also the DYK-2 layout.
constexpr FieldRow kWid7Body[] = {
    {Field::Plot, 2},
    {Field::RecNo, 4},
    {Field::Day, 2},
    {Field::Month, 2},
    {Field::Hour, 2},
    {Field::Minute, 2},
    {Field::Value, 5, 380, 40},  // CO2 Ref
    {Field::Value, 3, 150, 50},  // mb Ref
    {Field::SignCode, 1},
    {Field::Value, 3, 250, 30},  // mbR Temp
    {Field::Value, 4, 2000, 1500},
    {Field::Value, 4, 2000, 1500},
    {Field::Value, 4, 2000, 1500},
    {Field::Value, 4, 2000, 1500},
    {Field::Value, 4, 2000, 1500},
    {Field::Value, 4, 2000, 1500},  // Inputs A..F
    {Field::InputG, 2},
    {Field::InputH, 2},
    {Field::Value, 4, 1013, 8},  // ATMP
    {Field::Probe, 2},
};
static_assert(BodyLength(kWid7Body) == 60);

struct ModelRow {
    std::span<const FieldRow> transferBody;
    std::span<const FieldRow> liveBody;
    const char* transferStart;
    const char* liveStart;
    const char* terminator;  // of every line in that model's direction
    const char* liveTerminator;
    const char* endMarker;
    const char* bannerName;  // null: no banner and no status lines
    bool diagnostics;
    char foreignChar;  // a character outside the model's set
};

// Rows in id order.
const ModelRow kModels[kInstrumentCount] = {
    {kKolva3Body, {}, "\n", "", "\r", "", "\nZ\r", nullptr, false, 'x'},
    {kMab6Body, kMab6Body, "R", "M", "\r", "\r", "Z\r", "MAB6", true, 'x'},
    {kWid7Body, kWid7Body, "R", "M", "\r", "\r", "Z\r", "WID7", true, 'x'},
    {std::span(kVoqBody).first(std::size(kVoqBody) - 1), kVoqBody, " ", " ", "\r", "\r", " Z\r",
     nullptr, false, 'x'},
    {{}, {}, "", "", "", "\r\n", "", "LUN3", false, '\x7f'},
    {kWid7Body, kWid7Body, "R", "M", "\r", "\r", "Z\r", "WID7", true, 'x'},
};

// Bytes no model sends: control characters other than CR and LF, and the
// upper half.
unsigned char NoiseByte(std::uint32_t random) {
    constexpr std::string_view kControls = "\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0b\x0c\x0e\x0f";
    const std::uint32_t pick = random % (kControls.size() + 128);
    return pick < kControls.size() ? static_cast<unsigned char>(kControls[pick])
                                   : static_cast<unsigned char>(0x80 + pick - kControls.size());
}

struct Stamp {
    unsigned day, month, hour, minute;
};

// The instrument's clock: 15 June 09:00 plus the given seconds.
Stamp StampAt(long seconds) {
    using namespace std::chrono;
    const sys_seconds start = sys_days{year{2026} / June / 15} + hours{9};
    const sys_seconds at = start + std::chrono::seconds{seconds};
    const sys_days day = floor<days>(at);
    const year_month_day date{day};
    const hh_mm_ss time{at - day};
    return {static_cast<unsigned>(date.day()), static_cast<unsigned>(date.month()),
            static_cast<unsigned>(time.hours().count()),
            static_cast<unsigned>(time.minutes().count())};
}

std::string Digits(long value, int width) {
    const long limit = static_cast<long>(std::pow(10, width)) - 1;
    char text[32];
    std::snprintf(text, sizeof text, "%0*ld", width, std::clamp(value, 0L, limit));
    return text;
}

}  // namespace

InstrumentScript::InstrumentScript(const Options& options)
    : options_(options), random_(options.seed) {
    const ModelRow& model = kModels[options_.model];
    if (!options_.live || !options_.statusLines || model.bannerName == nullptr) {
        return;
    }
    const std::string serial = std::to_string(1000 + options_.seed % 9000);
    // The LUN-3 sends serial number and version in one field.
    const std::string banner = std::string(" B,") + model.bannerName + "," + serial +
                               (options_.model == kLun3 ? " " : ",") + "5.01";
    // Warm-up lines carry the analyser temperature as it rises.
    for (const std::string& text :
         {banner, std::string(" W,32"), std::string(" W,39"), std::string(" W,46"),
          std::string(" I,3"), std::string(" Z,20")}) {
        queued_.push_back({StatusLine(text), false});
    }
}

std::optional<ScriptLine> InstrumentScript::Next() {
    if (!queued_.empty()) {
        ScriptLine line = std::move(queued_.front());
        queued_.pop_front();
        return line;
    }
    if (over_) {
        return std::nullopt;
    }
    const bool quiet = options_.fault == Fault::Silence || options_.fault == Fault::Unplug;
    if (quiet && recordsSent_ == options_.faultAfter) {
        over_ = true;
        return std::nullopt;
    }
    if (!options_.live && recordsSent_ == options_.dumpCount) {
        over_ = true;
        return ScriptLine{kModels[options_.model].endMarker, false};
    }
    if (options_.live && options_.count && recordsSent_ == *options_.count) {
        over_ = true;
        return std::nullopt;
    }
    ScriptLine line{RecordBytes(++recordsSent_), true};
    QueueStatusAfter(recordsSent_);
    return line;
}

std::string InstrumentScript::RecordBytes(long number) {
    const ModelRow& model = kModels[options_.model];
    std::string text = options_.live ? model.liveStart : model.transferStart;
    text += options_.model == kLun3 ? Lun3Record() : Body(number);
    if (number == options_.faultAfter + 1) {
        if (options_.fault == Fault::Length) {
            text += '5';
        } else if (options_.fault == Fault::Char) {
            text[text.size() / 2] = model.foreignChar;
        }
    }
    return text + (options_.live ? model.liveTerminator : model.terminator);
}

std::string InstrumentScript::Body(long number) {
    const ModelRow& model = kModels[options_.model];
    const long seconds = options_.live
                             ? std::lround(static_cast<double>(number - 1) * options_.everySeconds)
                             : (number - 1) * 60;
    const Stamp stamp = StampAt(seconds);
    int probe = ProbeFor(number);
    if (options_.fault == Fault::NoPorometer && number == options_.faultAfter + 1) {
        probe = 1;
    }
    std::string body;
    for (const FieldRow& row : options_.live ? model.liveBody : model.transferBody) {
        switch (row.kind) {
            case Field::Plot:
                body += Digits(1, row.width);
                break;
            case Field::RecNo:
                body += Digits(number, row.width);
                break;
            case Field::Day:
                body += Digits(stamp.day, row.width);
                break;
            case Field::Month:
                body += Digits(stamp.month, row.width);
                break;
            case Field::Hour:
                body += Digits(stamp.hour, row.width);
                break;
            case Field::Minute:
                body += Digits(stamp.minute, row.width);
                break;
            case Field::Channel:
                body += Digits((number - 1) % 4 + 1, row.width);
                break;
            case Field::Value:
                body += Digits(ValueNear(row.center, row.spread), row.width);
                break;
            case Field::SignCode:
                body += random_() % 10 < 3 ? '1' : '0';
                break;
            case Field::SignChar:
                body += random_() % 10 < 3 ? '-' : '+';
                break;
            // Probe 11 reads Input G as a scale ("10" multiplies Input E by ten).
            case Field::InputG:
                body += probe == 11 ? (random_() % 2 ? "10" : "05") : Digits(random_() % 100, 2);
                break;
            // Probes 8 and 11 read Input H as the sign code of Input F.
            case Field::InputH:
                body += probe == 8 || probe == 11 ? (random_() % 2 ? "01" : "00")
                                                  : Digits(random_() % 100, 2);
                break;
            case Field::Probe:
                body += Digits(probe, row.width);
                break;
        }
    }
    return body;
}

// "M" and twelve space-separated values, 72 characters in all.
std::string InstrumentScript::Lun3Record() {
    struct Lun3Value {
        int center, spread;
        bool tenths;
    };
    static constexpr Lun3Value kValues[] = {
        {40000, 1500, false}, {38000, 1500, false}, {380, 30, false},  // CO2 zero, measured, conc.
        {250, 20, true},      {152, 30, true},      {214, 40, true},   // analyser T, mb, RHT
        {2000, 1500, false},  {2000, 1500, false},  {2000, 1500, false},
        {2000, 1500, false},  {2000, 1500, false},  // mVolt 1..5
        {1013, 5, false},                           // ATMP
    };
    std::string text = "M";
    for (const Lun3Value& value : kValues) {
        const long number = std::clamp(ValueNear(value.center, value.spread), 0L, 99999L);
        const std::string field =
            value.tenths ? std::to_string(number / 10) + "." + std::to_string(number % 10)
                         : std::to_string(number);
        text += text.size() > 1 ? " " : "";
        text += std::string(5 - std::min<size_t>(field.size(), 5), ' ') + field;
    }
    return text;
}

std::string InstrumentScript::StatusLine(const std::string& text) const {
    return text + kModels[options_.model].liveTerminator;
}

// Diagnostics every tenth record, an error report after the seventh and a new
// zeroing every 25th.
void InstrumentScript::QueueStatusAfter(long number) {
    if (number == options_.faultAfter && options_.fault == Fault::Garbage) {
        queued_.push_back({Garbage(), false});
    }
    const ModelRow& model = kModels[options_.model];
    const bool lastRecord = options_.count && number == *options_.count;
    if (!options_.live || !options_.statusLines || model.bannerName == nullptr || lastRecord) {
        return;
    }
    if (model.diagnostics && number % 10 == 0) {
        std::string line = " D," + std::to_string(ValueNear(40000, 1000)) + "," +
                           std::to_string(ValueNear(38000, 1000)) + "," +
                           std::to_string(ValueNear(250, 20)) + "," +
                           std::to_string(ValueNear(2000, 300));
        const long rht = ValueNear(214, 40);
        line += "," + std::to_string(rht / 10) + "." + std::to_string(rht % 10);
        for (int input = 0; input < 5; ++input) {
            line += "," + std::to_string(ValueNear(2000, 1500));
        }
        line += "," + std::to_string(ValueNear(1013, 5));
        queued_.push_back({StatusLine(line), false});
    }
    if (number == 7) {
        queued_.push_back({StatusLine(" E," + std::to_string(1 + random_() % 6)), false});
    }
    if (number % 25 == 0) {
        queued_.push_back({StatusLine(" Z,20"), false});
    }
}

int InstrumentScript::ProbeFor(long number) const {
    if (options_.probes.empty()) {
        return 0;
    }
    const auto turn = static_cast<size_t>((number - 1) / options_.probeRun);
    return options_.probes[turn % options_.probes.size()];
}

// A slow wave plus noise, so that a live chart shows something that moves.
long InstrumentScript::ValueNear(int center, int spread) {
    const double noise = static_cast<double>(random_()) / 4294967295.0 * 2.0 - 1.0;
    const double wave = std::sin(static_cast<double>(recordsSent_) * 2.0 * std::numbers::pi / 40.0);
    return std::lround(center + spread * (0.6 * wave + 0.4 * noise));
}

std::string InstrumentScript::Garbage() {
    std::string noise;
    for (long i = 0; i < options_.garbageBytes; ++i) {
        noise += static_cast<char>(NoiseByte(random_()));
    }
    return noise;
}

}  // namespace harvold::sim
