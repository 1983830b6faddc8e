#include "export/export_formatter.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstdint>
#include <cstring>

#include "common/numbers.h"
#include "common/split_text.h"
#include "datafile/data_file_reader.h"
#include "datafile/line_classifier.h"
#include "datafile/record_fields.h"
#include "instrument/instrument_registry.h"
#include "settings/export_settings.h"

namespace harvold {

namespace {

constexpr int kNoField = kNoExportField;
constexpr int kToLastField = kToLastExportField;

// The layout of a Diagnostics block line: the line as it stands.
constexpr int kLayoutAsIs = 100;

constexpr int kDropFirst = 15;
constexpr int kDropLast = 16;
constexpr int kProbeField = 18;
constexpr long kMaxProbe = 11;

// Leading blanks, an optional sign and digits; anything else reads as 0.
long ReadNumber(std::string_view text) {
    // A month or a probe type: one or two digits, read here without the
    // general rules.
    const auto digit = [](char c) { return static_cast<unsigned>(c - '0'); };
    if (text.size() == 1 && digit(text[0]) <= 9) {
        return static_cast<long>(digit(text[0]));
    }
    if (text.size() == 2 && digit(text[0]) <= 9 && digit(text[1]) <= 9) {
        return static_cast<long>(digit(text[0])) * 10 + static_cast<long>(digit(text[1]));
    }
    return static_cast<long>(LeadingInteger(text, Blanks::SpacesAndTabs, 1'000'000'000));
}

constexpr size_t kFieldPadding = ExportRecordFormatter::kFieldPadding;
static_assert(kFieldPadding <= DataFileReader::kReadableAfterLine);
static_assert(kFieldPadding >= kTabScanSpare);

// Writes pieces into room made beforehand, so that a line costs no capacity
// check per piece.
class LineWriter {
  public:
    explicit LineWriter(char* at) : at_(at) {}
    void Put(std::string_view text) {
        if (text.empty()) {
            return;  // an empty view may have no data pointer
        }
        std::memcpy(at_, text.data(), text.size());
        at_ += text.size();
    }
    void Put(char c) { *at_++ = c; }
    // A field of the split line: kFieldPadding readable bytes follow every
    // field, and the room holds as many spare bytes.
    void PutField(std::string_view field) {
        if (field.empty()) {
            return;  // also a missing field, which has no bytes behind it
        }
        if (field.size() <= kFieldPadding) {
            std::memcpy(at_, field.data(), kFieldPadding);
            at_ += field.size();
        } else {
            Put(field);
        }
    }
    char* At() const { return at_; }
    void Unput() { --at_; }
    // Drops the tabs at the end of what was written after `from`.
    void TrimTabs(const char* from) {
        while (at_ > from && at_[-1] == '\t') {
            --at_;
        }
    }

  private:
    char* at_;
};

enum class DateOrder { None, DayMonth, MonthDay, Iso };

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
        case kDateTimeIso:
            return DateOrder::Iso;
        default:
            return DateOrder::None;
    }
}

void Replace(std::string& text, size_t from, char oldChar, char newChar) {
    std::replace(text.begin() + static_cast<std::ptrdiff_t>(from), text.end(), oldChar, newChar);
}

// Comma fields follow RFC 4180: a field holding a comma or a quote is quoted,
// its quotes doubled. `out` holds tab-separated fields from `start` on.
void JoinAsCsv(std::string& out, size_t start) {
    if (out.find_first_of(",\"", start) == std::string::npos) {
        Replace(out, start, '\t', ',');
        return;
    }
    std::string line;
    line.reserve(out.size() - start + 8);
    size_t from = start;
    for (;;) {
        const size_t tab = std::min(out.find('\t', from), out.size());
        const std::string_view field(out.data() + from, tab - from);
        if (field.find_first_of(",\"") == std::string_view::npos) {
            line += field;
        } else {
            line += '"';
            for (const char c : field) {
                line += c;
                if (c == '"') {
                    line += '"';
                }
            }
            line += '"';
        }
        if (tab == out.size()) {
            break;
        }
        line += ',';
        from = tab + 1;
    }
    out.replace(start, out.size() - start, line);
}

// "Change File Format": the separators of the line written from `start` on.
void ApplySeparators(std::string& out, size_t start, const ExportOptions& options) {
    if (options.modifyFormat != 1) {
        return;
    }
    if (out.find(',', start + 1) == std::string::npos) {
        Replace(out, start, '.', options.decimalChar);
    } else if (options.decimalChar != ',') {
        Replace(out, start, ',', options.decimalChar);
    }
    if (options.fieldSepChar == ',') {
        JoinAsCsv(out, start);
    } else {
        Replace(out, start, '\t', options.fieldSepChar);
    }
}

// What PutTrailingFields wrote last.
enum class Written { Nothing, EmptyLast, FieldLast };

// Writes fields first..last of a split line, each followed by a tab; the
// fields stand in one text with a tab between each two, so they are copied in
// one piece. Fields past the end of the line are left out: they are empty and
// stand last, where the tabs they would bring are taken off.
Written PutTrailingFields(LineWriter& line, const ExportRecordFormatter& fields, int first,
                          int last) {
    const int lastHeld = std::min(last, static_cast<int>(fields.FieldCount()) - 1);
    if (first > lastHeld) {
        return Written::Nothing;
    }
    const std::string_view from = fields.Field(static_cast<size_t>(first));
    const std::string_view to = fields.Field(static_cast<size_t>(lastHeld));
    line.Put(
        std::string_view(from.data(), static_cast<size_t>(to.data() + to.size() - from.data())));
    line.Put('\t');
    return to.empty() ? Written::EmptyLast : Written::FieldLast;
}

// A day, month or time field as two digits.
void PutTwoDigits(LineWriter& line, std::string_view field) {
    if (field.size() < 2) {
        line.Put('0');
    }
    line.Put(field.empty() ? std::string_view("0") : field);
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

const char* ExportRecordFormatter::Hold(std::string_view line) {
    // The padding lets a short field be copied as one fixed-size block.
    line_.assign(line);
    line_.append(kFieldPadding, '\0');
    return line_.data();
}

int ExportRecordFormatter::Split(std::string_view line, InstrumentType instrument, int blockState) {
    text_ = Hold(line);
    lineSize_ = line.size();
    // The held copy has kFieldPadding readable bytes after the line.
    const std::string_view held(text_, line.size());
    if (ownTabs_.size() < kTabScanSpare) {
        ownTabs_.resize(64 + kTabScanSpare);
    }
    size_t tabs = FindTabs(held, ownTabs_.data(), ownTabs_.size() - kTabScanSpare, kFieldPadding);
    if (tabs > ownTabs_.size() - kTabScanSpare) {
        ownTabs_.resize(tabs + kTabScanSpare);
        tabs = FindTabs(held, ownTabs_.data(), tabs, kFieldPadding);
    }
    tabs_ = std::span<const std::uint32_t>(ownTabs_.data(), tabs);
    fieldCount_ = line.empty() ? 0 : tabs + 1;
    return TakeLayout(instrument, blockState);
}

int ExportRecordFormatter::SplitAt(std::string_view line, std::span<const std::uint32_t> tabs,
                                   size_t readableAfter, InstrumentType instrument,
                                   int blockState) {
    text_ = readableAfter >= kFieldPadding ? line.data() : Hold(line);
    lineSize_ = line.size();
    tabs_ = tabs;
    fieldCount_ = line.empty() ? 0 : tabs.size() + 1;
    return TakeLayout(instrument, blockState);
}

int ExportRecordFormatter::TakeLayout(InstrumentType instrument, int blockState) {
    state_ = kFormatterReset;
    layout_ = -100;
    columnsOf_ = kNoInstrument;
    // The layout is looked up when the instrument or block changes, not per line.
    if (needInstrument_ != instrument || needBlock_ != blockState) {
        needInstrument_ = instrument;
        needBlock_ = blockState;
        needRow_ = nullptr;
        if (ProfileOf(instrument) != nullptr) {
            need_ = NeededFieldCount(instrument, blockState);
            const InstrumentProfile* layoutOf = ProfileOf(need_.layoutOf);
            needRow_ = layoutOf != nullptr ? layoutOf->exportLayout : nullptr;
        }
    }
    layoutRow_ = needRow_;
    if (layoutRow_ == nullptr) {
        return static_cast<int>(fieldCount_);
    }
    layout_ = ToInt(need_.layoutOf);
    const bool countFits = fieldCount_ >= need_.minFields && fieldCount_ <= need_.maxFields;
    state_ = countFits ? kFormatterOk : kFormatterBadFieldCount;
    return static_cast<int>(fieldCount_);
}

int ExportRecordFormatter::SplitColumns(std::string_view line, InstrumentType instrument,
                                        int blockState, InstrumentType columnsOf) {
    const int count = Split(line, instrument, blockState);
    columnsOf_ = columnsOf;
    return count;
}

void ExportRecordFormatter::KeepAsIs(std::string_view line) {
    line_.assign(line);
    lineSize_ = line.size();
    tabs_ = {};
    fieldCount_ = 0;
    state_ = kFormatterOk;
    layout_ = kLayoutAsIs;
    layoutRow_ = nullptr;
}

bool ExportRecordFormatter::LineFormatted(FileLineKind kind) const {
    if (layoutRow_ == nullptr) {
        return false;
    }
    const ExportLayout& layout = *layoutRow_;
    // A column line is formatted like the records of its own model only.
    if (kind != FileLineKind::Record &&
        (kind != FileLineKind::Columns || columnsOf_ != need_.layoutOf)) {
        return false;
    }
    if (layout.checksProbe) {
        const long probe = ReadNumber(Field(kProbeField));
        return probe >= 0 && probe <= kMaxProbe;
    }
    return true;
}

int ExportRecordFormatter::NextYear(const ExportOptions& options) {
    const ExportLayout& layout = *layoutRow_;
    const long month = ReadNumber(Field(static_cast<size_t>(layout.dateFields[1])));
    if (options.seedYear == kSeedYearNone) {
        return yearCounter_.year;
    }
    return yearCounter_.Count(month);
}

bool ExportRecordFormatter::Format(FileLineKind kind, const ExportOptions& options,
                                   std::string& out) {
    const size_t start = out.size();
    out.resize(start + FormattedRoom());
    const char* const end = FormatInto(kind, options, out.data() + start);
    out.resize(end == nullptr ? start : static_cast<size_t>(end - out.data()));
    if (end != nullptr) {
        ApplySeparators(out, start, options);
    }
    return end != nullptr;
}

char* ExportRecordFormatter::FormatInto(FileLineKind kind, const ExportOptions& options, char* at) {
    if (layout_ == kLayoutAsIs) {
        if (!line_.empty()) {
            std::memcpy(at, line_.data(), line_.size());
        }
        return at + line_.size();
    }
    if (!LineFormatted(kind)) {
        return nullptr;
    }
    const ExportLayout& layout = *layoutRow_;
    const auto field = [&](int index) { return Field(static_cast<size_t>(index)); };
    LineWriter line(at);
    const DateOrder order = DateOrderOf(options.dateTimeFlags);
    if (kind == FileLineKind::Record && order == DateOrder::Iso) {
        char digits[16];
        const int year = NextYear(options);
        line.Put(std::string_view(
            digits,
            static_cast<size_t>(std::to_chars(digits, digits + sizeof digits, year).ptr - digits)));
        line.Put('-');
        PutTwoDigits(line, field(layout.dateFields[1]));
        line.Put('-');
        PutTwoDigits(line, field(layout.dateFields[0]));
        line.Put(' ');
        PutTwoDigits(line, field(layout.dateFields[2]));
        line.Put(':');
        PutTwoDigits(line, field(layout.dateFields[3]));
        line.Put(':');
        PutTwoDigits(line, layout.dateFields[4] == kNoField ? std::string_view("00")
                                                            : field(layout.dateFields[4]));
        line.Put('\t');
    } else if (kind == FileLineKind::Record && order != DateOrder::None) {
        const bool dayFirst = order == DateOrder::DayMonth;
        line.PutField(field(layout.dateFields[dayFirst ? 0 : 1]));
        line.Put('/');
        line.PutField(field(layout.dateFields[dayFirst ? 1 : 0]));
        if (options.seedYear != kSeedYearNone) {
            char digits[16];
            const int year = NextYear(options);
            line.Put('/');
            line.Put(std::string_view(
                digits, static_cast<size_t>(
                            std::to_chars(digits, digits + sizeof digits, year).ptr - digits)));
        }
        line.Put(' ');
        line.PutField(field(layout.dateFields[2]));
        line.Put(':');
        line.PutField(field(layout.dateFields[3]));
        line.Put(':');
        line.Put(layout.dateFields[4] == kNoField ? std::string_view("00")
                                                  : field(layout.dateFields[4]));
        line.Put('\t');
    } else if (kind != FileLineKind::Record && order != DateOrder::None) {
        line.Put("Date\t");
    }
    for (int i = 0; i < layout.leadingCount; ++i) {
        line.PutField(field(layout.leadingFields[static_cast<size_t>(i)]));
        line.Put('\t');
    }
    const char* const trailingStart = line.At();
    const bool dropGH = layout.dropsGH && (options.dropFlags & kDropFieldsGH) != 0;
    const int last = layout.trailingLast == kToLastField ? static_cast<int>(fieldCount_) - 1
                                                         : layout.trailingLast;
    Written written = Written::Nothing;
    if (dropGH) {
        written =
            PutTrailingFields(line, *this, layout.trailingFirst, std::min(last, kDropFirst - 1));
        const Written after = PutTrailingFields(line, *this, kDropLast + 1, last);
        written = after == Written::Nothing ? written : after;
    } else {
        written = PutTrailingFields(line, *this, layout.trailingFirst, last);
    }
    if (written == Written::FieldLast) {
        // The one tab after a field: known without reading back what was
        // just written.
        line.Unput();
    } else {
        line.TrimTabs(trailingStart);
    }
    return line.At();
}

void ExportRecordFormatter::SetYearSeed(int year) {
    yearCounter_ = RecordYearCounter{year, 0};
}

std::string OptionsRefusal(const ExportOptions& options) {
    if (DateOrderOf(options.dateTimeFlags) == DateOrder::Iso && options.seedYear == kSeedYearNone) {
        return "An ISO 8601 date needs a year: take it from the PC time or from the file time.";
    }
    return std::string();
}

bool CommaSeparated(const ExportOptions& options) {
    return options.modifyFormat == 1 && options.fieldSepChar == ',';
}

std::string OutputPathFor(const std::string& sourcePath, const ExportOptions& options) {
    constexpr std::string_view kSource = ".dat";
    const size_t at = sourcePath.rfind(kSource);
    if (at == std::string::npos) {
        return sourcePath;
    }
    if (at + kSource.size() != sourcePath.size()) {
        return std::string();
    }
    return sourcePath.substr(0, at) + (CommaSeparated(options) ? ".csv" : ".tab");
}

}  // namespace harvold
