#include "export/export_formatter.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <limits>

#include "export/line_classifier.h"
#include "settings/export_settings.h"

namespace harvold {

namespace {

constexpr int kNoField = -1;  // the record carries no seconds: "00" is written
constexpr int kToLastField = -1;

struct LayoutRow {
    std::array<int, 5> dateFields;  // day, month, hour, minute, second
    std::array<int, 3> leadingFields;
    int leadingCount;
    int trailingFirst;
    int trailingLast;  // kToLastField: up to the last field of the line
    bool dropsGH;      // fields 15 and 16 are Input G and Input H
    bool checksProbe;  // field 18 is the probe type, 0..11
    std::array<int, 3> headerKinds;
};

constexpr int kNoKind = 0;

constexpr std::array<LayoutRow, 6> kLayouts{{
    // 0 KOLVA-3
    {{2, 3, 4, 5, kNoField},
     {0, 1, 0},
     2,
     6,
     19,
     false,
     false,
     {kKindKolva3Columns, kNoKind, kNoKind}},
    // 1 MAB-6
    {{3, 4, 5, 6, kNoField},
     {0, 1, 2},
     3,
     7,
     16,
     false,
     false,
     {kKindMab6Columns, kKindMab6LogColumns, kKindSecondsColumns}},
    // 2 WID-7, also a DYK-2 inside a WID7Data block
    {{2, 3, 4, 5, kNoField},
     {0, 1, 0},
     2,
     6,
     18,
     true,
     true,
     {kKindWid7Columns, kKindWid7LogColumns, kNoKind}},
    // 3 VOQ
    {{2, 3, 4, 5, kNoField},
     {0, 1, 0},
     2,
     6,
     kToLastField,
     false,
     false,
     {kKindVoqColumns, kKindVoqLogColumns, kNoKind}},
    // 4 LUN-3
    {{0, 1, 2, 3, 4},
     {0, 0, 0},
     0,
     5,
     16,
     false,
     false,
     {kKindLun3Columns, kKindSecondsColumns, kNoKind}},
    // 5 DYK-2
    {{2, 3, 4, 5, kNoField},
     {0, 1, 0},
     2,
     6,
     18,
     true,
     false,
     {kKindDyk2Columns, kKindDyk2LogColumns, kNoKind}},
}};

constexpr size_t kAnyCount = std::numeric_limits<size_t>::max();

struct FieldCountRule {
    InstrumentType instrument;
    int layout;
    size_t minFields;
    size_t maxFields;
};

// The MAB-6 takes any count; its missing fields read as empty, so its
// diagnostics records (11 fields) export too.
constexpr std::array<FieldCountRule, 6> kFieldCounts{{
    {kKolva3, 0, 20, 20},
    {kMab6, 1, 0, kAnyCount},
    {kWid7, 2, 19, 19},
    {kVoq, 3, 19, 20},
    {kLun3, 4, 17, 17},
    {kDyk2, 5, 19, 19},
}};
constexpr int kWid7Layout = 2;
constexpr int kDropFirst = 15;
constexpr int kDropLast = 16;
constexpr int kProbeField = 18;
constexpr long kMaxProbe = 11;
constexpr long kMaxMonth = 12;

// Leading blanks, an optional sign and digits; anything else reads as 0.
long ReadNumber(std::string_view text) {
    size_t at = 0;
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) {
        ++at;
    }
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        negative = text[at] == '-';
        ++at;
    }
    long value = 0;
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
        value = std::min(value * 10 + (text[at] - '0'), 1'000'000'000L);
    }
    return negative ? -value : value;
}

enum class DateOrder { None, DayMonth, MonthDay };

// The header gets its "Date" column exactly when the records get a date, so
// the columns always line up; 0 (date/time switched back on before a layout
// was chosen) writes the default layout.
DateOrder DateOrderOf(int dateTimeFlags) {
    if ((dateTimeFlags & kDateTimeNotExported) != 0) {
        return DateOrder::None;
    }
    switch (dateTimeFlags) {
        case 0:
        case kDateTimeDdmm:
        case kDateTimeDefault:
            return DateOrder::DayMonth;
        case kDateTimeMmdd:
            return DateOrder::MonthDay;
        default:
            return DateOrder::None;
    }
}

void Replace(std::string& text, char from, char to) {
    std::replace(text.begin(), text.end(), from, to);
}

}  // namespace

ExportOptions ExportOptions::From(const ExportSettings& settings) {
    ExportOptions options;
    options.dateTimeFlags = settings.dateTimeFlags;
    options.seedYear = settings.seedYear;
    const bool separatorsValid = settings.fieldSeparator >= 0 && settings.fieldSeparator <= 1 &&
                                 settings.decSep >= 0 && settings.decSep <= 1 &&
                                 !(settings.fieldSeparator == 1 && settings.decSep == 0);
    if (!separatorsValid) {
        options.fieldSepChar = '\t';
        options.decimalChar = '.';
        options.dropFlags = 0;
        options.modifyFormat = 0;
        return options;
    }
    options.fieldSepChar = settings.fieldSeparator == 1 ? ',' : '\t';
    options.decimalChar = settings.decSep == 0 ? ',' : '.';
    options.dropFlags = settings.dropFieldsGH == 1 ? kDropFieldsGH : 0;
    options.modifyFormat = settings.modifyFormat;
    return options;
}

int ExportRecordFormatter::Split(std::string_view line, InstrumentType instrument, int blockState) {
    line_.assign(line);
    fields_.clear();
    state_ = kFormatterReset;
    layout_ = -100;
    if (!line_.empty()) {
        std::string_view rest = line_;
        for (;;) {
            const size_t tab = rest.find('\t');
            fields_.push_back(rest.substr(0, tab));
            if (tab == std::string_view::npos) {
                break;
            }
            rest.remove_prefix(tab + 1);
        }
    }
    for (const FieldCountRule& rule : kFieldCounts) {
        if (rule.instrument != instrument) {
            continue;
        }
        const bool wid7Block = instrument == kDyk2 && blockState == kBlockWid7Data;
        const FieldCountRule& applied = wid7Block ? kFieldCounts[kWid7] : rule;
        layout_ = applied.layout;
        const bool countFits =
            fields_.size() >= applied.minFields && fields_.size() <= applied.maxFields;
        state_ = countFits ? kFormatterOk : kFormatterBadFieldCount;
        break;
    }
    return static_cast<int>(fields_.size());
}

bool ExportRecordFormatter::LineFormatted(int kind) const {
    if (layout_ < 0 || layout_ >= static_cast<int>(kLayouts.size())) {
        return false;
    }
    const LayoutRow& layout = kLayouts[static_cast<size_t>(layout_)];
    if (kind != kKindRecord && std::find(layout.headerKinds.begin(), layout.headerKinds.end(),
                                         kind) == layout.headerKinds.end()) {
        return false;
    }
    if (layout.checksProbe) {
        const long probe = ReadNumber(Field(kProbeField));
        return probe >= 0 && probe <= kMaxProbe;
    }
    return true;
}

void ExportRecordFormatter::AppendYear(const ExportOptions& options, std::string& out) {
    if (options.seedYear == kSeedYearNone) {
        return;
    }
    const LayoutRow& layout = kLayouts[static_cast<size_t>(layout_)];
    const long month = ReadNumber(Field(static_cast<size_t>(layout.dateFields[1])));
    // A line without a real month (a diagnostics line in a MAB-6 file) must
    // not move the year of the records after it.
    if (month >= 1 && month <= kMaxMonth) {
        if (lastMonth_ > 0 && month < lastMonth_) {
            ++year_;
        }
        lastMonth_ = static_cast<int>(month);
    }
    char digits[16];
    const auto [end, error] = std::to_chars(digits, digits + sizeof digits, year_);
    out += '/';
    if (error == std::errc()) {
        out.append(digits, end);
    }
}

void ExportRecordFormatter::AppendDateTime(const ExportOptions& options, std::string& out) {
    const DateOrder order = DateOrderOf(options.dateTimeFlags);
    if (order == DateOrder::None) {
        return;
    }
    const LayoutRow& layout = kLayouts[static_cast<size_t>(layout_)];
    const auto field = [&](int index) { return Field(static_cast<size_t>(index)); };
    const std::string_view day = field(layout.dateFields[0]);
    const std::string_view month = field(layout.dateFields[1]);
    out += order == DateOrder::DayMonth ? day : month;
    out += '/';
    out += order == DateOrder::DayMonth ? month : day;
    AppendYear(options, out);
    out += ' ';
    out += field(layout.dateFields[2]);
    out += ':';
    out += field(layout.dateFields[3]);
    out += ':';
    out += layout.dateFields[4] == kNoField ? std::string_view("00") : field(layout.dateFields[4]);
    out += '\t';
}

bool ExportRecordFormatter::Format(int kind, const ExportOptions& options, std::string& out) {
    out.clear();
    if (!LineFormatted(kind)) {
        return false;
    }
    const LayoutRow& layout = kLayouts[static_cast<size_t>(layout_)];
    if (kind == kKindRecord) {
        AppendDateTime(options, out);
    } else if (DateOrderOf(options.dateTimeFlags) != DateOrder::None) {
        out += "Date\t";
    }
    for (int i = 0; i < layout.leadingCount; ++i) {
        out += Field(static_cast<size_t>(layout.leadingFields[static_cast<size_t>(i)]));
        out += '\t';
    }
    const size_t trailingStart = out.size();
    const bool dropGH = layout.dropsGH && (options.dropFlags & kDropFieldsGH) != 0;
    const int last = layout.trailingLast == kToLastField ? static_cast<int>(fields_.size()) - 1
                                                         : layout.trailingLast;
    for (int i = layout.trailingFirst; i <= last; ++i) {
        if (dropGH && i >= kDropFirst && i <= kDropLast) {
            continue;
        }
        out += Field(static_cast<size_t>(i));
        out += '\t';
    }
    while (out.size() > trailingStart && out.back() == '\t') {
        out.pop_back();
    }
    if (options.modifyFormat == 1) {
        if (out.find(',', 1) == std::string::npos) {
            Replace(out, '.', options.decimalChar);
        } else if (options.decimalChar != ',') {
            Replace(out, ',', options.decimalChar);
        }
        Replace(out, '\t', options.fieldSepChar);
    }
    return true;
}

void ExportRecordFormatter::SetYearSeed(int year) {
    year_ = year;
    lastMonth_ = 0;
}

std::string OutputPathFor(const std::string& sourcePath) {
    constexpr std::string_view kSource = ".dat";
    const size_t at = sourcePath.rfind(kSource);
    if (at == std::string::npos) {
        return sourcePath;
    }
    if (at + kSource.size() != sourcePath.size()) {
        return std::string();
    }
    return sourcePath.substr(0, at) + ".tab";
}

}  // namespace harvold
