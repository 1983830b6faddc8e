#include "instrument_script.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <span>

#include "instrument/instrument_traits.h"
#include "instrument/record_formats.h"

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
    // WID-7 fields whose meaning follows the probe type; see kProbedWalks.
    Probed,
    InputG,
    InputH,
    Probe
};

// What a signed field puts in front of its digits: a code ('0' plus, '1'
// minus) or the sign character itself. Every reading in the bands below is
// positive.
enum class Sign { None, Code, Char };

// One fixed-width field of a record body; `width` counts the digits only.
struct FieldRow {
    Field kind;
    int width;
    Walk walk = {};
    Sign sign = Sign::None;
    int probed = 0;  // Probed fields: 0 mb Ref, 1 mbR Temp, 2..7 Inputs A..F
};

constexpr int BodyLength(std::span<const FieldRow> rows) {
    int length = 0;
    for (const FieldRow& row : rows) {
        length += row.width + (row.sign == Sign::None ? 0 : 1);
    }
    return length;
}

constexpr FieldRow Value(int width, Walk walk, Sign sign = Sign::None) {
    return {Field::Value, width, walk, sign};
}

constexpr FieldRow Probed(int field, int width, Sign sign = Sign::None) {
    return {Field::Probed, width, {}, sign, field};
}

// Readings of a leaf chamber in a greenhouse. The comments give the value as
// converted.
constexpr Walk kCo2Tenths{3500, 4500, 15};  // 350.0-450.0 ppm
constexpr Walk kCo2{350, 450, 1.5};
constexpr Walk kCo2Diff{80, 300, 3};  // +8.0-30.0 ppm
constexpr Walk kPar{400, 1600, 25};
constexpr Walk kVapourMb{90, 200, 2};  // 9.0-20.0 mb
constexpr Walk kMbDiff{100, 400, 4};   // +1.00-4.00 mb
constexpr Walk kTempTenths{200, 320, 2};
constexpr Walk kLeafTempTenths{200, 330, 2};
constexpr Walk kEvap{150, 500, 5};  // 1.50-5.00
constexpr Walk kGs{150, 600, 8};
constexpr Walk kPn{40, 200, 3};  // +4.0-20.0
constexpr Walk kCi{200, 320, 3};
constexpr Walk kAtmp{1005, 1020, 0.3};
constexpr Walk kMillivolts[] = {
    {3000, 5000, 40}, {5000, 7000, 40}, {1500, 3500, 40}, {6000, 8000, 40}, {2500, 4500, 40}};

constexpr FieldRow kKolva3Body[] = {
    {Field::Plot, 2},
    {Field::RecNo, 2},
    {Field::Day, 2},
    {Field::Month, 2},
    {Field::Hour, 2},
    {Field::Minute, 2},
    Value(5, kCo2Tenths),
    Value(4, kCo2Diff, Sign::Code),
    Value(4, kPar),
    Value(3, kVapourMb),
    Value(4, kMbDiff, Sign::Code),
    Value(3, kTempTenths),    // Air Temp
    Value(3, {45, 45, 0}),    // Leaf Area, 4.5
    Value(4, {290, 310, 1}),  // Flow
    Value(4, kEvap),
    Value(4, kGs),
    Value(1, {5, 5, 0}),  // LTCal
    Value(3, kLeafTempTenths),
    Value(3, kPn, Sign::Code),
    Value(4, kCi),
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
    Value(5, kCo2Tenths),
    Value(4, kCo2Diff, Sign::Char),
    Value(4, kPar),
    Value(3, kVapourMb),
    Value(4, kMbDiff, Sign::Char),
    Value(3, kTempTenths),    // Air Temp
    Value(3, {45, 45, 0}),    // Leaf Area, 4.5
    Value(4, {290, 310, 1}),  // Flow
    Value(4, kEvap),
    Value(4, kGs),
    Value(4, kLeafTempTenths),
    Value(3, kPn, Sign::Char),
    Value(4, kCi),
    Value(4, kAtmp),
};
static_assert(BodyLength(std::span(kVoqBody).first(std::size(kVoqBody) - 1)) == 64);
static_assert(BodyLength(kVoqBody) == 68);

constexpr FieldRow kMab6Body[] = {
    {Field::Channel, 1},      Value(1, {1, 1, 0}),  // MAB ID
    {Field::RecNo, 4},        {Field::Day, 2},
    {Field::Month, 2},        {Field::Hour, 2},
    {Field::Minute, 2},       Value(5, kCo2),
    Value(3, kVapourMb),      Value(3, kTempTenths, Sign::Code),  // AnT
    Value(4, kMillivolts[0]), Value(4, kMillivolts[1]),
    Value(4, kMillivolts[2]), Value(4, kMillivolts[3]),
    Value(4, kMillivolts[4]), Value(4, kAtmp),
    Value(2, {0, 0, 0}),  // ECode
};
static_assert(BodyLength(kMab6Body) == 52);

// Also the DYK-2 layout.
constexpr FieldRow kWid7Body[] = {
    {Field::Plot, 2},   {Field::RecNo, 4},  {Field::Day, 2},
    {Field::Month, 2},  {Field::Hour, 2},   {Field::Minute, 2},
    Value(5, kCo2),     Probed(0, 3),       Probed(1, 3, Sign::Code),
    Probed(2, 4),       Probed(3, 4),       Probed(4, 4),
    Probed(5, 4),       Probed(6, 4),       Probed(7, 4),
    {Field::InputG, 2}, {Field::InputH, 2}, Value(4, kAtmp),
    {Field::Probe, 2},
};
static_assert(BodyLength(kWid7Body) == 60);

// WID-7 probe types 0..11; other types match only kAnyProbe.
struct ProbeSet {
    std::uint32_t bits;
    bool any;

    bool Contains(int probe) const {
        return any || (probe >= 0 && probe < 32 && (bits >> probe) & 1u);
    }
};

constexpr ProbeSet kAnyProbe{0, true};

constexpr ProbeSet Probes(std::initializer_list<int> probes) {
    ProbeSet set{0, false};
    for (int probe : probes) {
        set.bits |= std::uint32_t{1} << probe;
    }
    return set;
}

struct ProbedRow {
    // Only in a DYK-2 porometer record, whose fields hold the porometer's own
    // readings.
    bool porometer;
    ProbeSet probes;
    int field;
    Walk walk;
};

// The first matching row decides; an input the probe does not use reads zero.
// Input decimals follow the probe type too (Input B with probe 1 is "055.3",
// with probe 10 "0055"), and so do the display's axes, which these bands fit.
constexpr ProbedRow kProbedWalks[] = {
    {true, kAnyProbe, 0, {20, 60, 1}},    // Evap 2.0-6.0
    {true, kAnyProbe, 3, {100, 160, 2}},  // mb In 10.0-16.0
    {true, kAnyProbe, 5, {180, 260, 2}},  // mb Out 18.0-26.0
    {false, kAnyProbe, 0, kVapourMb},     // mb Ref
    {false, kAnyProbe, 1, kTempTenths},   // mbR Temp
    {false, Probes({0}), 2, kMillivolts[0]},
    {false, Probes({6}), 2, {400, 1200, 15}},  // mV
    {false, Probes({5}), 2, {600, 1600, 20}},  // LUX
    {false, Probes({9}), 2, {2070, 2100, 1}},  // O2 20.70-21.00 %
    {false, Probes({11}), 2, {200, 900, 15}},  // PAR under the soil chamber's smaller axis
    {false, Probes({2, 3, 4, 7, 8, 10}), 2, kPar},
    {false, Probes({0}), 3, kMillivolts[1]},
    {false, Probes({1, 2, 3, 7, 8, 9}), 3, {400, 800, 6}},  // %RH 40.0-80.0
    {false, Probes({10}), 3, {40, 80, 1}},                  // %RH, whole
    {false, Probes({11}), 3, {600, 1400, 15}},              // Evap
    {false, Probes({0}), 4, kMillivolts[2]},
    {false, Probes({1, 2, 3, 7, 8, 9, 11}), 4, kTempTenths},
    {false, Probes({10}), 4, {20, 32, 0.3}},  // T, whole
    {false, Probes({0}), 5, kMillivolts[3]},
    {false, Probes({7}), 5, {550, 850, 6}},  // %RH Out 55.0-85.0
    {false, Probes({8}), 5, {20, 60, 1}},    // Delta C, ppm
    {false, Probes({11}), 5, {30, 70, 1}},   // CO2 An
    {false, Probes({0}), 6, kMillivolts[4]},
    {false, Probes({7}), 6, {1500, 2200, 10}},   // Flow 150.0-220.0
    {false, Probes({8}), 6, {1500, 3000, 20}},   // Time
    {false, Probes({11}), 6, {4000, 6000, 40}},  // Flow, ten times this with Input G "10"
    {false, Probes({7}), 7, {200, 700, 8}},      // GS
    {false, Probes({8, 11}), 7, {150, 600, 8}},  // Soil R. +1.50-6.00
};

constexpr Walk kUnused{0, 0, 0};

const Walk& ProbedWalk(int field, int probe, bool porometer) {
    for (const ProbedRow& row : kProbedWalks) {
        if (row.field == field && (porometer || !row.porometer) && row.probes.Contains(probe)) {
            return row.walk;
        }
    }
    return kUnused;
}

// Probe 11 reads Input G as the scale of Input E. Probes 8 and 11 read Input H
// as the sign code of Input F, and "00" (plus) suits the others too.
constexpr int kScaledInputEProbe = 11;

// The "D" line: CO2 zero and measured A/D counts, analyser temperature times
// ten, RH A/D count, RHT in tenths, five inputs in mV and ATMP.
constexpr Walk kDiagnosticsWalks[] = {
    {39000, 41000, 30}, {37000, 39000, 30}, kTempTenths,    {1700, 2300, 20},
    kTempTenths,        kMillivolts[0],     kMillivolts[1], kMillivolts[2],
    kMillivolts[3],     kMillivolts[4],     kAtmp,
};
constexpr bool kDiagnosticsTenths[std::size(kDiagnosticsWalks)] = {false, false, false, false,
                                                                   true};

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
    const ModelRow& model = kModels[ModelIndex(options_.model)];
    if (!options_.live || !options_.statusLines || model.bannerName == nullptr) {
        return;
    }
    const std::string serial = std::to_string(1000 + options_.seed % 9000);
    const std::string banner = std::string(" B,") + model.bannerName + "," + serial +
                               (TraitsOf(options_.model).bannerJoinsVersion ? " " : ",") + "5.01";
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
    const bool quiet = options_.fault == Fault::Silence || options_.fault == Fault::Unplug ||
                       options_.fault == Fault::Replug;
    if (quiet && !faultDone_ && recordsSent_ == options_.faultAfter) {
        over_ = true;
        return std::nullopt;
    }
    if (!options_.live && recordsSent_ == options_.dumpCount) {
        over_ = true;
        return ScriptLine{kModels[ModelIndex(options_.model)].endMarker, false};
    }
    if (options_.live && options_.count && recordsSent_ == *options_.count) {
        over_ = true;
        return std::nullopt;
    }
    ScriptLine line{RecordBytes(++recordsSent_), true};
    QueueStatusAfter(recordsSent_);
    return line;
}

void InstrumentScript::ResumeAfterFault() {
    if (faultDone_ || recordsSent_ != options_.faultAfter) {
        return;
    }
    faultDone_ = true;
    over_ = false;
}

std::string InstrumentScript::RecordBytes(long number) {
    const ModelRow& model = kModels[ModelIndex(options_.model)];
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
    const ModelRow& model = kModels[ModelIndex(options_.model)];
    const long seconds = options_.live
                             ? std::lround(static_cast<double>(number - 1) * options_.everySeconds)
                             : (number - 1) * 60;
    const Stamp stamp = StampAt(seconds);
    int probe = ProbeFor(number);
    if (options_.fault == Fault::NoPorometer && number == options_.faultAfter + 1) {
        probe = 1;
    }
    const bool porometer =
        IsPorometer(options_.model) && probe == TraitsOf(options_.model).porometerProbe;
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
            case Field::Probed: {
                const Walk& walk =
                    row.kind == Field::Value ? row.walk : ProbedWalk(row.probed, probe, porometer);
                if (row.sign == Sign::Code) {
                    body += '0';
                } else if (row.sign == Sign::Char) {
                    body += '+';
                }
                body += Digits(Walked(walk), row.width);
                break;
            }
            case Field::InputG:
                body += probe == kScaledInputEProbe ? "10" : "00";
                break;
            case Field::InputH:
                body += "00";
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
        Walk walk;
        bool tenths;
    };
    static constexpr Lun3Value kValues[] = {
        {{39000, 41000, 30}, false},  // CO2 zero
        {{37000, 39000, 30}, false},  // CO2 measured
        {kCo2, false},
        {{240, 300, 2}, true},  // analyser T
        {kVapourMb, true},
        {kTempTenths, true},  // RHT
        {kMillivolts[0], false},
        {kMillivolts[1], false},
        {kMillivolts[2], false},
        {kMillivolts[3], false},
        {kMillivolts[4], false},
        {kAtmp, false},
    };
    std::string text = "M";
    for (const Lun3Value& value : kValues) {
        const long number = std::clamp(Walked(value.walk), 0L, 99999L);
        const std::string field =
            value.tenths ? std::to_string(number / 10) + "." + std::to_string(number % 10)
                         : std::to_string(number);
        text += text.size() > 1 ? " " : "";
        text += std::string(5 - std::min<size_t>(field.size(), 5), ' ') + field;
    }
    return text;
}

std::string InstrumentScript::StatusLine(const std::string& text) const {
    return text + kModels[ModelIndex(options_.model)].liveTerminator;
}

// Diagnostics every tenth record, an error report after the seventh and a new
// zeroing every 25th.
void InstrumentScript::QueueStatusAfter(long number) {
    if (number == options_.faultAfter && options_.fault == Fault::Garbage) {
        queued_.push_back({Garbage(), false});
    }
    const ModelRow& model = kModels[ModelIndex(options_.model)];
    const bool lastRecord = options_.count && number == *options_.count;
    if (!options_.live || !options_.statusLines || model.bannerName == nullptr || lastRecord) {
        return;
    }
    if (model.diagnostics && number % 10 == 0) {
        std::string line = " D";
        for (size_t i = 0; i < std::size(kDiagnosticsWalks); ++i) {
            const long value = Walked(kDiagnosticsWalks[i]);
            line += "," + (kDiagnosticsTenths[i]
                               ? std::to_string(value / 10) + "." + std::to_string(value % 10)
                               : std::to_string(value));
        }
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

// Uniform in [-1, 1], computed from the generator's output alone so that every
// standard library gives the same bytes for a seed.
double InstrumentScript::Unit() {
    return static_cast<double>(random_()) / 4294967295.0 * 2.0 - 1.0;
}

long InstrumentScript::Walked(const Walk& walk) {
    const auto [at, fresh] = readings_.try_emplace(&walk, 0.0);
    double& reading = at->second;
    const double low = walk.low;
    const double high = walk.high;
    if (fresh) {
        reading = low + (high - low) * (0.5 + 0.25 * Unit());
    } else {
        reading += walk.step * Unit();
        // Turned back at the edges, as far as it would have gone past them.
        reading = reading > high ? 2 * high - reading : reading < low ? 2 * low - reading : reading;
        reading = std::clamp(reading, low, high);
    }
    return std::lround(reading);
}

std::string InstrumentScript::Garbage() {
    std::string noise;
    for (long i = 0; i < options_.garbageBytes; ++i) {
        noise += static_cast<char>(NoiseByte(random_()));
    }
    return noise;
}

}  // namespace harvold::sim
