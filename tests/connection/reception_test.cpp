/*
 * Checks the reception helpers the connection applies to bytes and lines from an instrument.
 * CheckCharacters judges a buffer against a character set chosen by model and direction.
 * Resynchronise trims a buffer so that it starts where a line can begin. ClassifyLogLine sorts one
 * logged line into a kind and its text, using the framing FindLogFraming returns for a model.
 * CounterText builds the record counter text. Each test runs a table of inputs and expected
 * outputs through one helper.
 */
#include "connection/reception.h"

#include <gtest/gtest.h>

namespace harvold {
namespace {

TEST(CharacterCheck, SetsByModelAndDirection) {
    struct Case {
        InstrumentType instrument;
        ConnectionMode mode;
        std::string buffer;
        ConnectionResult result;
    };
    // The same byte 'A' is accepted or reported differently depending on model and direction. The
    // last two cases hold the same bytes in a different order, showing that the earliest foreign
    // byte sets the result.
    const Case cases[] = {
        {kWid7, ConnectionMode::Transfer, "R0123456789\r\nZ", ConnectionResult::Success},
        {kWid7, ConnectionMode::Transfer, "R01a", ConnectionResult::InvalidCharacters},
        {kWid7, ConnectionMode::Transfer, "R0.5", ConnectionResult::TransmittingCurrentData},
        {kWid7, ConnectionMode::Log, "M 12,+-.BDEGIMW\r\n", ConnectionResult::Success},
        {kWid7, ConnectionMode::Log, "M12R", ConnectionResult::TransmittingRecords},
        {kWid7, ConnectionMode::Log, "A", ConnectionResult::InvalidCharacters},
        {kMab6, ConnectionMode::Log, "A", ConnectionResult::Success},
        {kMab6, ConnectionMode::Transfer, "A", ConnectionResult::TransmittingCurrentData},
        {kDyk2, ConnectionMode::Log, "R", ConnectionResult::TransmittingRecords},
        {kKolva3, ConnectionMode::Transfer, "\n0123\rZ", ConnectionResult::Success},
        {kKolva3, ConnectionMode::Transfer, "R", ConnectionResult::InvalidCharacters},
        {kVoq, ConnectionMode::Transfer, " +-Z09\r", ConnectionResult::Success},
        {kVoq, ConnectionMode::Log, "\n", ConnectionResult::InvalidCharacters},
        {kLun3, ConnectionMode::Log, " ~M?#,\r\n", ConnectionResult::Success},
        {kLun3, ConnectionMode::Log, "\t", ConnectionResult::InvalidCharacters},
        {kLun3, ConnectionMode::Log, "\x80", ConnectionResult::InvalidCharacters},
        // The first byte outside the set decides.
        {kWid7, ConnectionMode::Transfer, ".x", ConnectionResult::TransmittingCurrentData},
        {kWid7, ConnectionMode::Transfer, "x.", ConnectionResult::InvalidCharacters},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(InstrumentName(c.instrument) + " " + c.buffer);
        EXPECT_EQ(CheckCharacters(c.instrument, c.mode, c.buffer), c.result);
    }
}

TEST(Resynchronise, DropsOnlyWhatCannotBeALine) {
    struct Case {
        char start;
        NoRecordStart rule;
        std::string before;
        std::string after;
    };
    // A buffer holding the start character loses only the bytes before it, unless a CR sits right
    // before it, as in the second case, where the front is a finished line and is kept. Without
    // the start character the rule decides: KeepIfFirstIsZ keeps a buffer beginning with Z,
    // KeepIfAnyZ keeps any buffer containing a Z, and Discard empties it.
    const Case cases[] = {
        {'R', NoRecordStart::KeepIfFirstIsZ, "12R34", "R34"},
        {'R', NoRecordStart::KeepIfFirstIsZ, "12\rR34", "12\rR34"},  // a line ends right before
        {'R', NoRecordStart::KeepIfFirstIsZ, "1\r2R34", "R34"},
        {'R', NoRecordStart::KeepIfFirstIsZ, "R34", "R34"},
        {'R', NoRecordStart::KeepIfFirstIsZ, "Z\r", "Z\r"},
        {'R', NoRecordStart::KeepIfFirstIsZ, "1Z\r", ""},
        {'R', NoRecordStart::KeepIfAnyZ, "1Z\r", "1Z\r"},
        {'R', NoRecordStart::KeepIfAnyZ, "12\r", ""},
        {'\n', NoRecordStart::Discard, "Z\r", ""},
        {' ', NoRecordStart::Discard, "12 Z\r", " Z\r"},
    };
    for (const Case& c : cases) {
        std::string buffer = c.before;
        Resynchronise(c.start, c.rule, buffer);
        EXPECT_EQ(buffer, c.after) << c.before;
    }
}

TEST(EndMarker, ZBeforeCrOrAtTheEnd) {
    EXPECT_TRUE(HoldsEndMarker("R12\rZ\r"));
    EXPECT_TRUE(HoldsEndMarker("R12\rZ"));
    EXPECT_TRUE(HoldsEndMarker("Z1"));
    EXPECT_FALSE(HoldsEndMarker("Z1\r"));
    EXPECT_FALSE(HoldsEndMarker("R12\r"));
}

TEST(LogClassifier, LinesOfEveryModel) {
    struct Case {
        InstrumentType instrument;
        std::string line;
        int kind;
        std::string text;
    };
    // M plus 60 digits is the 61-character WID-7 record; one byte more, or the M moved to the end,
    // is refused. MAB-6 takes 53 or 57 characters but not 55. LUN-3 takes M plus 71 or 75 spaces,
    // and a 74-character line only when it begins "M?", since M plus 73 spaces is refused.
    const std::string wid7Record = "M" + std::string(60, '1');
    // Marker lines need the leading space and a letter, and their values come back joined by tabs.
    // A D line takes one or eleven values but not two, and a W line takes exactly one. A WID-7
    // "E,0" becomes "OK [0]", while a LUN-3 error text passes through. A LUN-3 B line accepts a
    // space or a comma before the version.
    const Case cases[] = {
        {kWid7, "", 11, ""},
        {kWid7, "123", 11, ""},
        {kWid7, wid7Record, 1001, ""},
        {kDyk2, wid7Record, 1005, ""},
        {kWid7, wid7Record + "1", -1, ""},
        {kWid7, "1" + wid7Record.substr(1) + "M", -1, ""},
        {kMab6, "M" + std::string(52, '1'), 1002, ""},
        {kMab6, "M" + std::string(56, '1'), 1002, ""},
        {kMab6, "M" + std::string(54, '1'), -1, ""},
        {kWid7, " W,23", 6, "23"},
        {kWid7, "\n\r I,5", 7, "5"},
        {kWid7, " Z,1,2,3,4,5,6,7,8,9,10,11", 9, "1"},
        {kWid7, " E,0", 8, "OK [0]"},
        {kWid7, " D,1,2,3,4,5,6,7,8,9,10,11", 10, "1\t2\t3\t4\t5\t6\t7\t8\t9\t10\t11"},
        {kWid7, " D,1", 10, "1"},
        {kWid7, " D,1,2", -1, ""},
        {kWid7, " W,1,2", -1, ""},
        {kWid7, "W,23", -1, ""},
        {kWid7, " ,23", -1, ""},
        {kWid7, " B,WID7,1234,5.01", 2, "WID7\t1234\t5.01"},
        {kDyk2, " B,WID7,1234,5.01", 4, "WID7\t1234\t5.01"},
        {kMab6, " B,MAB6,77,1.0", 3, "MAB6\t77\t1.0"},
        {kMab6, " B,WID7,1234,5.01", -1, ""},
        {kWid7, " B,WID7,1234", -1, ""},
        {kLun3, " B,LUN3,1234 5.01", 1, "LUN3\t1234\t5.01"},
        {kLun3, " B,LUN3, 5.01", -1, ""},
        {kLun3, " B,LUN3,1234,5.01", 1, "LUN3\t1234\t5.01"},
        {kLun3, "", 11, ""},
        {kLun3, "1,2,3,4,5,6,7,8,9,10,11,12", 1000, ""},
        {kLun3, ",2,3,4,5,6,7,8,9,10,11,12", -1, ""},
        {kLun3, " W,20", 6, "20"},
        {kLun3, " E,Lamp failure", 8, "Lamp failure"},
        {kLun3, "M" + std::string(71, ' '), 1000, ""},
        {kLun3, "M" + std::string(75, ' '), 1000, ""},
        {kLun3, "M?" + std::string(72, ' '), 1000, ""},
        {kLun3, "M" + std::string(73, ' '), -1, ""},
        {kLun3, "\nM" + std::string(71, ' '), 1000, ""},
        {kVoq, " 123", 1004, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(InstrumentName(c.instrument) + " [" + c.line + "]");
        // The framing pointer is dereferenced without a check, so every instrument in the table
        // must have one.
        const ClassifiedLine classified = ClassifyLogLine(*FindLogFraming(c.instrument), c.line);
        // Kinds are compared as integers; -1 marks a line the classifier refused, and such lines
        // come back with empty text.
        EXPECT_EQ(ToInt(classified.kind), c.kind);
        EXPECT_EQ(classified.text, c.text);
    }
    // A LUN-3 record loses the line feed in front of it.
    EXPECT_EQ(ClassifyLogLine(*FindLogFraming(kLun3), "\nM" + std::string(71, ' ')).line,
              "M" + std::string(71, ' '));
}

TEST(LogClassifier, CounterText) {
    // The bracketed "index of total" part appears only when the flag is set and the index is
    // nonzero; with index 0 the text is the plain count.
    EXPECT_EQ(CounterText(4, false, 2, 5), "4 Record(s)");
    EXPECT_EQ(CounterText(4, true, 0, 5), "4 Record(s)");
    EXPECT_EQ(CounterText(4, true, 2, 5), "4 Record(s) [2 of 5]");
}

}  // namespace
}  // namespace harvold
