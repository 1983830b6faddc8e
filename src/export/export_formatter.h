#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "datafile/line_classifier.h"
#include "datafile/record_fields.h"
#include "datafile/record_year.h"
#include "instrument/export_layout.h"
#include "instrument/instrument_catalogue.h"

// Rewrites record and column header lines of a data file for spreadsheets: one
// date/time column, optional year, optional drop of fields G and H, and other
// separators.

namespace harvold {

struct ExportSettings;

inline constexpr int kDateTimeDdmm = 1;
inline constexpr int kDateTimeMmdd = 2;
inline constexpr int kDateTimeDefault = 4;
inline constexpr int kDateTimeNotExported = 8;
// One "YYYY-MM-DD hh:mm:ss" column; needs a year (PC or file).
inline constexpr int kDateTimeIso = 16;

inline constexpr int kDropFieldsGH = 2;

inline constexpr int kFormatterReset = 10;
inline constexpr int kFormatterOk = 100;
inline constexpr int kFormatterBadFieldCount = 1007;

struct ExportOptions {
    int dateTimeFlags = kDateTimeDdmm;
    int seedYear = kSeedYearFile;
    char fieldSepChar = '\t';
    char decimalChar = '.';
    int dropFlags = kDropFieldsGH;
    int modifyFormat = 0;

    static ExportOptions From(const ExportSettings& settings);
};

class ExportRecordFormatter {
  public:
    // Bytes that must be readable after a line that SplitAt takes as it is.
    static constexpr size_t kFieldPadding = 16;

    // Cuts the line at every tab and checks the field count for the layout of
    // the instrument; returns the number of fields.
    int Split(std::string_view line, InstrumentType instrument, int blockState);
    // Split for a line whose tabs are known: `tabs` are their offsets, in
    // order, and are used where they stand. With kFieldPadding readable bytes
    // after the line (whatever they hold), the line is used where it stands
    // too; else it is copied. What is used in place must stay until the line
    // is formatted.
    int SplitAt(std::string_view line, std::span<const std::uint32_t> tabs, size_t readableAfter,
                InstrumentType instrument, int blockState);
    // Split for a column line that is one of `columnsOf`'s (the reader's
    // ColumnsOf): it is formatted, as Columns, only where the block's records
    // have that model's layout.
    int SplitColumns(std::string_view line, InstrumentType instrument, int blockState,
                     InstrumentType columnsOf);
    // Takes a line of a Diagnostics block (or its column line without the
    // ';'): it is written whole, without a date column, with the separator
    // rules alone, since its fields are not those of a record.
    void KeepAsIs(std::string_view line);

    // Appends the output line of the line last split to `out`. False, with
    // nothing appended, when the layout does not format this kind or this line.
    bool Format(FileLineKind kind, const ExportOptions& options, std::string& out);
    // Format without "Change File Format" (options.modifyFormat is not
    // looked at): writes the line at `at`, which has FormattedRoom() bytes,
    // and returns its end; nullptr where Format returns false.
    char* FormatInto(FileLineKind kind, const ExportOptions& options, char* at);
    // Room for FormatInto: every field at most once with one separator after
    // it, the date, and kFieldPadding bytes that a field copy may overwrite.
    size_t FormattedRoom() const { return 2 * lineSize_ + 48 + kFieldPadding; }

    // Sets the year written with dates; month counting starts over.
    void SetYearSeed(int year);

    int State() const { return state_; }
    int Layout() const { return layout_; }
    int Year() const { return yearCounter_.year; }
    size_t FieldCount() const { return fieldCount_; }
    // A field of the line last split; empty past its last field.
    std::string_view Field(size_t index) const {
        if (index >= fieldCount_) {
            return std::string_view();
        }
        const size_t start = index == 0 ? 0 : tabs_[index - 1] + 1;
        const size_t end = index < tabs_.size() ? tabs_[index] : lineSize_;
        return std::string_view(text_ + start, end - start);
    }

  private:
    // Copies the line, with kFieldPadding bytes after it; returns the copy.
    const char* Hold(std::string_view line);
    int TakeLayout(InstrumentType instrument, int blockState);
    bool LineFormatted(FileLineKind kind) const;
    // The year written with the record last split, after its month is counted.
    int NextYear(const ExportOptions& options);

    // The line last split (at text_, in line_ or where it stands) and the
    // offsets of its tabs.
    std::string line_;
    const char* text_ = nullptr;
    size_t lineSize_ = 0;
    std::span<const std::uint32_t> tabs_;
    std::vector<std::uint32_t> ownTabs_;  // those Split found
    size_t fieldCount_ = 0;
    // The field counts of the instrument and block last split.
    FieldCountNeed need_{static_cast<InstrumentType>(-100), 0, 0};
    InstrumentType needInstrument_ = static_cast<InstrumentType>(-100);
    int needBlock_ = 0;
    const ExportLayout* needRow_ = nullptr;
    int state_ = kFormatterReset;
    int layout_ = -100;
    // The layout of the line last split; null where it has none (and for a
    // line kept as it is).
    const ExportLayout* layoutRow_ = nullptr;
    // The model whose column line the line last split is; kNoInstrument for
    // a record.
    InstrumentType columnsOf_ = kNoInstrument;
    RecordYearCounter yearCounter_;
};

// Why these options cannot export, for the user; empty when they can.
std::string OptionsRefusal(const ExportOptions& options);

// True when the export writes commas between fields.
bool CommaSeparated(const ExportOptions& options);

// The output name for a source: its final ".dat" replaced by ".csv" when the
// output is comma-separated (so a spreadsheet splits it right), else ".tab".
// A path without ".dat" maps to itself (and so is refused as output); a path
// with ".dat" elsewhere than at its end maps to an empty path.
std::string OutputPathFor(const std::string& sourcePath, const ExportOptions& options);

}  // namespace harvold
