/*
 * Checks the static lookups of VariableCatalogue against tables of cases: slot labels by
 * instrument, probe and slot in short and long form, instrument and probe names, error-code texts,
 * the Diagnostics column labels and the default traces for each instrument and probe. Each table
 * row holds the inputs and the expected answer, and one loop checks every row, so a new case is
 * just a new row. Inputs out of range are rows too: an instrument cast from 6, negative or too
 * large probes, slots and indexes. For these the expected answers are empty labels, "Error",
 * "Unknown EC", "Bad Index", "Bad Mode" or kNoVariable.
 */
#include <gtest/gtest.h>

#include "instrument/variable_catalogue.h"

namespace harvold {
namespace {

using Catalogue = VariableCatalogue;

// Each case is asked twice, with false for the short label and true for the long one. An empty
// expected string is the answer where the slot has no label for that instrument and probe, as with
// slot 15 of kWid7 or slot 1 of kMab6.
TEST(VariableCatalogue, SlotLabels) {
    struct Case {
        InstrumentType instrument;
        int probe;
        int slot;
        const char* shortLabel;
        const char* longLabel;
    };
    const Case cases[] = {
        // Probe 11 renames the WID-7 humidity slots; every other probe keeps them.
        {kWid7, 11, 2, "Hr", "Ref mb"},
        {kWid7, 3, 2, "Hr", "H2O Ref."},
        {kWid7, 57, 2, "Hr", "H2O Ref."},
        {kWid7, 11, 5, "Ha", "AN mb"},
        {kWid7, 1, 5, "RHT", "RHT"},
        {kWid7, 0, 6, "mV1", "mVolt 1"},
        {kWid7, 6, 6, "mV1", "mVolt 1"},
        {kWid7, 9, 6, "O2%", "% O2"},
        {kWid7, 10, 6, "PAR", "PAR"},
        {kWid7, 1, 6, "", ""},
        {kWid7, 7, 7, "%RHi", "%RH In"},
        {kWid7, 11, 7, "E", "Evap"},
        {kWid7, 4, 8, "", ""},
        {kWid7, 8, 10, "DT", "Time"},
        {kWid7, 11, 11, "SR", "Soil R."},
        {kWid7, -1, 0, "Cr", "CO2 Ref."},
        {kWid7, 99, 14, "ATMP", "ATMP"},
        {kWid7, 0, 15, "", ""},
        // The probe type is ignored by the other instruments.
        {kKolva3, 11, 1, "Cd", "CO2 Diff."},
        {kVoq, 0, 12, "Ci", "Ci"},
        {kKolva3, 0, 13, "", ""},
        {kVoq, 0, 15, "EC", "ECode"},
        {kMab6, 11, 6, "mv A", "mVolt A"},
        {kMab6, 0, 1, "", ""},
        {kLun3, 0, 1, "CO2M", "Meas. CO2"},
        {kLun3, 0, 15, "", ""},
        {kDyk2, 11, 2, "E", "Evap"},
        {kDyk2, 7, 8, "Tl", "Leaf Temp."},
        {kDyk2, 7, 15, "", ""},
        {kKolva3, 0, -1, "", ""},
        {kKolva3, 0, 16, "", ""},
        {static_cast<InstrumentType>(6), 0, 0, "", ""},
        {kNoInstrument, 0, 14, "", ""},
    };
    for (const Case& c : cases) {
        // The rows are alike, so the trace tags each failure with instrument/probe/slot, for
        // example "5/11/2" for a kWid7 row if that instrument converts to 5.
        SCOPED_TRACE(testing::Message() << ToInt(c.instrument) << "/" << c.probe << "/" << c.slot);
        EXPECT_EQ(Catalogue::SlotLabel(c.instrument, c.probe, c.slot, false), c.shortLabel);
        EXPECT_EQ(Catalogue::SlotLabel(c.instrument, c.probe, c.slot, true), c.longLabel);
    }
}

// ProbeName is checked inside its range (0, 7, 11) and just outside it on both sides (12 and -1),
// where both ends give "Error".
TEST(VariableCatalogue, NamesAndTexts) {
    EXPECT_EQ(Catalogue::InstrumentName(kVoq), "VOQ");
    EXPECT_EQ(Catalogue::InstrumentName(static_cast<InstrumentType>(6)), "UNKNOWN Instrument");

    EXPECT_EQ(Catalogue::ProbeName(0), "IRGA");
    EXPECT_EQ(Catalogue::ProbeName(7), "DYK");
    EXPECT_EQ(Catalogue::ProbeName(11), "MOB/ZIT");
    EXPECT_EQ(Catalogue::ProbeName(12), "Error");
    EXPECT_EQ(Catalogue::ProbeName(-1), "Error");

    struct ErrorCase {
        InstrumentType instrument;
        int code;
        const char* text;
    };
    // The text always ends with the code in brackets. Code 6 has its own text only for kWid7 among
    // the instruments tried here; kMab6 and kDyk2 fall back to "Unknown EC", as does kWid7 for 7
    // and -3.
    const ErrorCase errors[] = {
        {kWid7, 0, "OK [0]"},
        {kMab6, 5, "RHT too High (Risk Condensation) [5]"},
        {kWid7, 6, "Battery too Low [6]"},
        {kMab6, 6, "Unknown EC [6]"},
        {kDyk2, 6, "Unknown EC [6]"},
        {kWid7, 7, "Unknown EC [7]"},
        {kWid7, -3, "Unknown EC [-3]"},
    };
    for (const ErrorCase& c : errors) {
        EXPECT_EQ(Catalogue::ErrorCodeText(c.instrument, c.code), c.text) << c.code;
    }
}

// The three instruments share one Diagnostics layout: its labels, joined by tabs, must give
// exactly the column line that a Diagnostics block holds.
TEST(VariableCatalogue, DiagnosticsLabelsFormTheDiagnosticsColumnLine) {
    for (InstrumentType instrument : {kMab6, kWid7, kDyk2}) {
        std::string line;
        for (int i = 0; i < Catalogue::kDiagnosticsCount; ++i) {
            // A tab goes before every label but the first, so the joined line has no leading or
            // trailing tab.
            line += (i ? "\t" : "") + Catalogue::DiagnosticsLabel(instrument, i);
        }
        EXPECT_EQ(line, "CO2Z A/D\tCO2M A/D\tANT*10\tRH A/D\tRHT\tmvA\tmvB\tmvC\tmvD\tmvE\tATMP");
        // The line holds 11 labels, indexes 0 to 10, so 11 is the first index past the end and -1
        // the first before it.
        EXPECT_EQ(Catalogue::DiagnosticsLabel(instrument, 11), "Bad Index");
        EXPECT_EQ(Catalogue::DiagnosticsLabel(instrument, -1), "Bad Index");
    }
    // For instruments without that layout the answer is "Bad Mode" rather than a label; only index
    // 0 is tried here.
    for (InstrumentType instrument : {kKolva3, kVoq, kLun3, static_cast<InstrumentType>(6)}) {
        EXPECT_EQ(Catalogue::DiagnosticsLabel(instrument, 0), "Bad Mode");
    }
}

// DefaultTraces gives four variable slots, compared as a whole, with kNoVariable in each place
// that has no trace. Only kWid7 picks its set by probe; probes 12 and -1 keep just slot 0, and the
// instrument cast from 6 gets none at all.
TEST(VariableCatalogue, DefaultTraces) {
    constexpr int kNone = Catalogue::kNoVariable;
    struct Case {
        InstrumentType instrument;
        int probe;
        Catalogue::Traces traces;
    };
    const Case cases[] = {
        {kKolva3, 0, {0, 2, 11, 12}},
        {kVoq, 11, {0, 2, 11, 12}},
        {kMab6, 7, {0, 6, 7, 8}},
        {kLun3, 0, {2, 4, 1, 0}},
        {kDyk2, 1, {2, 11, 7, 9}},
        {kWid7, 0, {0, 2, 6, 7}},
        {kWid7, 1, {0, 7, 8, kNone}},
        {kWid7, 2, {0, 6, 7, 8}},
        {kWid7, 3, {0, 6, 7, 8}},
        {kWid7, 9, {0, 6, 7, 8}},
        {kWid7, 10, {0, 6, 7, 8}},
        {kWid7, 4, {0, 6, kNone, kNone}},
        {kWid7, 5, {0, 6, kNone, kNone}},
        {kWid7, 6, {0, 6, kNone, kNone}},
        {kWid7, 7, {0, 7, 9, 11}},
        {kWid7, 8, {0, 8, 9, 11}},
        {kWid7, 11, {0, 9, 10, 11}},
        {kWid7, 12, {0, kNone, kNone, kNone}},
        {kWid7, -1, {0, kNone, kNone, kNone}},
        {static_cast<InstrumentType>(6), 0, {kNone, kNone, kNone, kNone}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Catalogue::DefaultTraces(c.instrument, c.probe), c.traces)
            << ToInt(c.instrument) << "/" << c.probe;
    }
}

}  // namespace
}  // namespace harvold
