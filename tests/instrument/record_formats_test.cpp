/*
 * ConvertRecord is tested as it turns one received line for a model and direction into
 * tab-separated text. With the text it returns a probe number, any block markers, flags and a
 * ConnectionResult, and it keeps the previous probe in the RecordContext between calls. Helpers
 * build a WID-7 body whose probe parts can be replaced and split converted text back into fields.
 * The tests cover the fixed layouts with their decimals and signs, the start and length checks
 * made before conversion, the framing lengths from RecordLineLength, DYK-2 block fencing, LUN-3
 * free text stamped by a clock, and the helper texts for raw lines, diagnostics and error codes.
 * Probe-change and fencing results depend on the record before, so those tests reuse one
 * RecordContext across calls.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "instrument/record_formats.h"

namespace harvold {
namespace {

// A WID-7 body whose probe-dependent parts can be replaced: Input G at 50-51,
// Input H at 52-53 and the probe type at 58-59.
std::string Wid7Body(std::string_view probe = "01", std::string_view inputG = "16",
                     std::string_view inputH = "17") {
    // The fifteen fixed fields make 50 characters, and the appends below bring the body to 60.
    // With its 'R' or 'M' start that is the 61-character line the WID-7 framing expects.
    std::string body =
        "01"
        "0412"
        "23"
        "11"
        "14"
        "05"
        "00385"
        "085"
        "0215"
        "0123"
        "0456"
        "0789"
        "1011"
        "1213"
        "1415";
    // The append order fixes the offsets named above, and the defaults give the probe-01 record of
    // the example test.
    body.append(inputG).append(inputH).append("1013").append(probe);
    return body;
}

std::vector<std::string> SplitTabs(const std::string& text) {
    // Starting with one empty field means text without tabs gives one field, and n tabs give n + 1
    // fields, empty ones included.
    std::vector<std::string> fields(1);
    for (char c : text) {
        if (c == '\t') {
            fields.emplace_back();
        } else {
            fields.back() += c;
        }
    }
    return fields;
}

// Fields mb Ref to Input F: the ones that take decimals and signs.
std::string ValueFields(const std::string& converted) {
    const std::vector<std::string> fields = SplitTabs(converted);
    std::string joined;
    // Indexes 7 through 14 are eight fields. The size check makes a short record yield fewer
    // fields instead of reading past the end.
    for (size_t i = 7; i <= 14 && i < fields.size(); ++i) {
        joined += (i > 7 ? "|" : "") + fields[i];
    }
    return joined;
}

// Each call builds a fresh RecordContext with no clock and no previous probe. Tests that need
// state across records call ConvertRecord directly.
ConvertedRecord Convert(InstrumentType instrument, ConnectionMode mode, std::string_view line,
                        char decimalChar = '.') {
    RecordContext context;
    context.mode = mode;
    context.decimalChar = decimalChar;
    return ConvertRecord(instrument, line, context);
}

TEST(ConvertRecord, Wid7ExampleRecord) {
    // Traced from Wid7Body: 085 becomes 08.5, and 0215 becomes +21.5 with its first digit 0 read
    // as plus. The probe-01 rules add decimals to Inputs B and C, so 0456 becomes 045.6 and 0789
    // becomes 078.9.
    const std::string expected =
        "01\t0412\t23\t11\t14\t05\t00385\t08.5\t+21.5\t0123\t045.6\t078.9\t1011\t1213\t1415\t16\t"
        "17\t1013\t01";
    // Both directions use the same layout, and only the start character differs: R for transfer, M
    // for log.
    for (ConnectionMode mode : {ConnectionMode::Transfer, ConnectionMode::Log}) {
        const std::string start = mode == ConnectionMode::Transfer ? "R" : "M";
        const ConvertedRecord record = Convert(kWid7, mode, start + Wid7Body());
        EXPECT_EQ(record.result, ConnectionResult::Success);
        EXPECT_FALSE(record.endMarker);
        EXPECT_EQ(record.text, expected);
        EXPECT_EQ(record.probe, 1);
    }
}

TEST(ConvertRecord, Wid7ProbeTypeRules) {
    struct Case {
        const char* probeText;
        const char* inputG;
        const char* inputH;
        char decimalChar;
        int probe;
        const char* values;  // mb Ref | mbR Temp | Input A .. Input F
    };
    // Traced rows: probe 07 adds decimals to Inputs B to E, so 1011 becomes 101.1, and probe 09
    // also gives Input A one, making 01.23. Probe 11 leaves B without a decimal, ends Input E in
    // .0 (12130.0 when G is 10, 1213.0 when G is 05) and gives F two decimals signed by Input H.
    // In that sign rule 00 means plus, 01 means minus and anything else a space. Probe 08 applies
    // only that sign rule to F, and probe 10 adds nothing.
    const Case cases[] = {
        {"01", "16", "17", '.', 1, "08.5|+21.5|0123|045.6|078.9|1011|1213|1415"},
        {"01", "16", "17", ',', 1, "08,5|+21,5|0123|045,6|078,9|1011|1213|1415"},
        {"07", "16", "17", '.', 7, "08.5|+21.5|0123|045.6|078.9|101.1|121.3|1415"},
        {"09", "16", "17", '.', 9, "08.5|+21.5|01.23|045.6|078.9|1011|1213|1415"},
        {"11", "10", "17", '.', 11, "08.5|+21.5|0123|0456|078.9|1011|12130.0| 14.15"},
        {"11", "05", "00", '.', 11, "08.5|+21.5|0123|0456|078.9|1011|1213.0|+14.15"},
        {"11", "10", "01", ',', 11, "08,5|+21,5|0123|0456|078,9|1011|12130,0|-14,15"},
        {"08", "16", "01", '.', 8, "08.5|+21.5|0123|045.6|078.9|1011|1213|-14.15"},
        {"08", "16", "00", '.', 8, "08.5|+21.5|0123|045.6|078.9|1011|1213|+14.15"},
        {"08", "16", "17", '.', 8, "08.5|+21.5|0123|045.6|078.9|1011|1213| 14.15"},
        {"10", "16", "17", '.', 10, "08.5|+21.5|0123|0456|0789|1011|1213|1415"},
        // Unreadable or out-of-range probe types count as 0: no optional decimals.
        {"-5", "16", "17", '.', 0, "08.5|+21.5|0123|0456|0789|1011|1213|1415"},
        {" 5", "16", "17", '.', 5, "08.5|+21.5|0123|0456|0789|1011|1213|1415"},
        {"+7", "16", "17", '.', 7, "08.5|+21.5|0123|045.6|078.9|101.1|121.3|1415"},
        {"7 ", "16", "17", '.', 0, "08.5|+21.5|0123|0456|0789|1011|1213|1415"},
        {"  ", "16", "17", '.', 0, "08.5|+21.5|0123|0456|0789|1011|1213|1415"},
        {"99", "16", "17", '.', 99, "08.5|+21.5|0123|0456|0789|1011|1213|1415"},
    };
    // A leading space or plus is accepted in the probe number. A trailing space, blanks or a
    // negative value read as 0, and 99 is kept as 99 but adds no decimals.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "probe '" << c.probeText << "' " << c.decimalChar);
        const ConvertedRecord record =
            Convert(kWid7, ConnectionMode::Log, "M" + Wid7Body(c.probeText, c.inputG, c.inputH),
                    c.decimalChar);
        ASSERT_EQ(record.result, ConnectionResult::Success);
        EXPECT_EQ(record.probe, c.probe);
        EXPECT_EQ(ValueFields(record.text), c.values);
        // The last field keeps the probe text as received, even when it was read as 0.
        EXPECT_EQ(SplitTabs(record.text).back(), c.probeText);
    }
}

TEST(ConvertRecord, FixedLayouts) {
    struct Case {
        const char* name;
        InstrumentType instrument;
        ConnectionMode mode;
        std::string line;
        char decimalChar;
        const char* expected;
    };
    // This is a 64-character KOLVA-3 body, and the leading newline makes it the 65-character line.
    // A leading 1 in a signed field means minus and 0 means plus, so 10123 becomes -012.3 and
    // 00456 becomes +04.56.
    const std::string kolva3 =
        "01"
        "02"
        "03"
        "04"
        "05"
        "06"
        "03501"
        "10123"
        "1500"
        "123"
        "00456"
        "251"
        "100"
        "0300"
        "0123"
        "0456"
        "1"
        "262"
        "1105"
        "0250";
    // This is a 52-character MAB-6 body, so the 'R' start makes 53. Index 22 holds the '%' that
    // mabWithSign replaces with the sign code of the 21.5 field.
    const std::string mab6 =
        "1"
        "2"
        "0412"
        "23"
        "11"
        "14"
        "05"
        "00385"
        "085"
        "%215"
        "0001"
        "0002"
        "0003"
        "0004"
        "0005"
        "1013"
        "03";
    // The values match the KOLVA-3 body but carry literal + and - signs in 64 characters. A
    // leading space makes the 65-character transfer line, and the log line adds a four-digit field
    // to reach 69.
    const std::string voq =
        "01"
        "02"
        "03"
        "04"
        "05"
        "06"
        "03501"
        "-0123"
        "1500"
        "123"
        "+0456"
        "251"
        "100"
        "0300"
        "0123"
        "0456"
        "+262"
        "-105"
        "0250";
    // This returns a transfer line; the log case swaps its 'R' for an 'M'.
    auto mabWithSign = [&](char sign) {
        std::string body = mab6;
        body[22] = sign;
        return "R" + body;
    };
    // For the MAB-6, sign code 1 gives minus and 0 gives plus. Another code, here 7, is copied in
    // place of the sign, giving 721.5.
    const Case cases[] = {
        {"KOLVA-3", kKolva3, ConnectionMode::Transfer, "\n" + kolva3, '.',
         "01\t02\t03\t04\t05\t06\t0350.1\t-012.3\t1500\t12.3\t+04.56\t25.1\t10.0\t0300\t01.23\t"
         "0456\t1\t26.2\t-10.5\t0250"},
        {"KOLVA-3 comma", kKolva3, ConnectionMode::Transfer, "\n" + kolva3, ',',
         "01\t02\t03\t04\t05\t06\t0350,1\t-012,3\t1500\t12,3\t+04,56\t25,1\t10,0\t0300\t01,23\t"
         "0456\t1\t26,2\t-10,5\t0250"},
        {"MAB-6 sign 1", kMab6, ConnectionMode::Transfer, mabWithSign('1'), '.',
         "1\t2\t0412\t23\t11\t14\t05\t00385\t08.5\t-21.5\t0001\t0002\t0003\t0004\t0005\t1013\t03"},
        {"MAB-6 sign 0", kMab6, ConnectionMode::Log, "M" + mabWithSign('0').substr(1), '.',
         "1\t2\t0412\t23\t11\t14\t05\t00385\t08.5\t+21.5\t0001\t0002\t0003\t0004\t0005\t1013\t03"},
        {"MAB-6 other sign code", kMab6, ConnectionMode::Transfer, mabWithSign('7'), '.',
         "1\t2\t0412\t23\t11\t14\t05\t00385\t08.5\t721.5\t0001\t0002\t0003\t0004\t0005\t1013\t03"},
        {"VOQ transfer", kVoq, ConnectionMode::Transfer, " " + voq, '.',
         "01\t02\t03\t04\t05\t06\t0350.1\t-012.3\t1500\t12.3\t+04.56\t25.1\t10.0\t0300\t01.23\t"
         "0456\t+26.2\t-10.5\t0250"},
        {"VOQ log", kVoq, ConnectionMode::Log, " " + voq + "1013", ',',
         "01\t02\t03\t04\t05\t06\t0350,1\t-012,3\t1500\t12,3\t+04,56\t25,1\t10,0\t0300\t01,23\t"
         "0456\t+26,2\t-10,5\t0250\t1013"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ConvertedRecord record = Convert(c.instrument, c.mode, c.line, c.decimalChar);
        EXPECT_EQ(record.result, ConnectionResult::Success);
        EXPECT_EQ(record.text, c.expected);
        // None of these fixed layouts carries a probe, so each reports kNoProbe.
        EXPECT_EQ(record.probe, kNoProbe);
    }
}

TEST(ConvertRecord, ChecksBeforeConversion) {
    // The run of digits is cut to any length, so each case states exactly how long its line is.
    const std::string digits(70, '5');
    auto n = [&](size_t count) { return digits.substr(0, count); };
    struct Case {
        const char* name;
        InstrumentType instrument;
        ConnectionMode mode;
        std::string line;
        ConnectionResult result;
        bool endMarker;
        bool passedUnchanged;  // else converted, or "Z" for the end marker
    };
    // The end marker differs by model. KOLVA-3 and VOQ need their start character before the Z,
    // WID-7 and DYK-2 take a bare Z, and MAB-6 takes Z or RZ. Lines that only begin with Z are not
    // end markers: MAB-6 Z12 and RZ12 pass through unchanged, and a full-length WID-7 Z line is
    // converted as a record. In log a missing 'M' is accepted, but VOQ still needs its space.
    const Case cases[] = {
        {"KOLVA-3 end", kKolva3, ConnectionMode::Transfer, "\nZ", ConnectionResult::Success, true,
         false},
        {"KOLVA-3 short", kKolva3, ConnectionMode::Transfer, "\n" + n(63),
         ConnectionResult::WrongLength, false, true},
        {"KOLVA-3 no LF", kKolva3, ConnectionMode::Transfer, n(64), ConnectionResult::WrongFormat,
         false, true},
        {"KOLVA-3 bare Z", kKolva3, ConnectionMode::Transfer, "Z", ConnectionResult::WrongFormat,
         false, true},
        {"KOLVA-3 empty", kKolva3, ConnectionMode::Transfer, "", ConnectionResult::WrongFormat,
         false, true},
        {"MAB-6 Z", kMab6, ConnectionMode::Transfer, "Z", ConnectionResult::Success, true, true},
        {"MAB-6 RZ", kMab6, ConnectionMode::Transfer, "RZ", ConnectionResult::Success, true, false},
        {"MAB-6 Z-line of record length", kMab6, ConnectionMode::Transfer, "Z" + n(52),
         ConnectionResult::Success, false, true},
        {"MAB-6 Z-line", kMab6, ConnectionMode::Transfer, "Z12", ConnectionResult::Success, false,
         true},
        {"MAB-6 RZ-body", kMab6, ConnectionMode::Transfer, "RZ12", ConnectionResult::Success, false,
         true},
        {"MAB-6 no start", kMab6, ConnectionMode::Transfer, "X" + n(52),
         ConnectionResult::WrongFormat, false, true},
        {"MAB-6 short", kMab6, ConnectionMode::Transfer, "R" + n(51), ConnectionResult::WrongLength,
         false, true},
        {"MAB-6 log 56", kMab6, ConnectionMode::Log, "M" + n(56), ConnectionResult::WrongLength,
         false, true},
        {"MAB-6 log without M", kMab6, ConnectionMode::Log, n(52), ConnectionResult::Success, false,
         false},
        {"WID-7 Z", kWid7, ConnectionMode::Transfer, "Z", ConnectionResult::Success, true, false},
        {"WID-7 ZZ", kWid7, ConnectionMode::Transfer, "ZZ", ConnectionResult::Success, false, true},
        {"WID-7 Z-line of record length", kWid7, ConnectionMode::Transfer, "Z" + n(59),
         ConnectionResult::Success, false, false},
        {"WID-7 short", kWid7, ConnectionMode::Transfer, "R" + n(59), ConnectionResult::WrongLength,
         false, true},
        {"WID-7 log line in transfer", kWid7, ConnectionMode::Transfer, "M" + n(60),
         ConnectionResult::WrongFormat, false, true},
        {"WID-7 log", kWid7, ConnectionMode::Log, "M" + n(60), ConnectionResult::Success, false,
         false},
        {"WID-7 log without M", kWid7, ConnectionMode::Log, n(60), ConnectionResult::Success, false,
         false},
        {"WID-7 log long", kWid7, ConnectionMode::Log, "M" + n(61), ConnectionResult::WrongLength,
         false, true},
        {"WID-7 log Z", kWid7, ConnectionMode::Log, "Z", ConnectionResult::WrongLength, false,
         true},
        {"WID-7 log empty", kWid7, ConnectionMode::Log, "", ConnectionResult::WrongLength, false,
         true},
        {"DYK-2 Z", kDyk2, ConnectionMode::Transfer, "Z", ConnectionResult::Success, true, false},
        {"DYK-2 short", kDyk2, ConnectionMode::Transfer, "R" + n(61), ConnectionResult::WrongLength,
         false, true},
        {"VOQ end", kVoq, ConnectionMode::Transfer, " Z", ConnectionResult::Success, true, false},
        {"VOQ short", kVoq, ConnectionMode::Transfer, " " + n(63), ConnectionResult::WrongLength,
         false, true},
        {"VOQ bare Z", kVoq, ConnectionMode::Transfer, "Z", ConnectionResult::WrongFormat, false,
         true},
        {"VOQ log 64", kVoq, ConnectionMode::Log, " " + n(64), ConnectionResult::WrongLength, false,
         true},
        {"VOQ log Z", kVoq, ConnectionMode::Log, " Z", ConnectionResult::WrongLength, false, true},
        {"VOQ log no space", kVoq, ConnectionMode::Log, n(69), ConnectionResult::WrongFormat, false,
         true},
        {"LUN-3 transfer", kLun3, ConnectionMode::Transfer, "1,2", ConnectionResult::NoHandler,
         false, true},
        {"LUN-3 without clock", kLun3, ConnectionMode::Log, "1,2", ConnectionResult::NoHandler,
         false, true},
        {"unknown instrument", static_cast<InstrumentType>(6), ConnectionMode::Transfer,
         "R" + n(60), ConnectionResult::NoHandler, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Convert sets no clock, which is why the LUN-3 log case reports NoHandler while the
        // clocked test below succeeds.
        const ConvertedRecord record = Convert(c.instrument, c.mode, c.line);
        EXPECT_EQ(record.result, c.result);
        EXPECT_EQ(record.endMarker, c.endMarker);
        // Failed checks and some end markers leave the line as received. A converted record must
        // differ from the line and hold at least one tab.
        if (c.passedUnchanged) {
            EXPECT_EQ(record.text, c.line);
        } else if (c.endMarker) {
            EXPECT_EQ(record.text, "Z");
        } else {
            EXPECT_NE(record.text, c.line);
            EXPECT_NE(record.text.find('\t'), std::string::npos);
        }
    }
}

// The receivers frame records by these lengths; a line one shorter or longer
// than them must fail the conversion, so framing and layout agree.
TEST(RecordLineLength, FramesWhatTheLayoutConverts) {
    struct Case {
        InstrumentType instrument;
        ConnectionMode mode;
        char start;
        size_t length;
    };
    const Case cases[] = {
        {kKolva3, ConnectionMode::Transfer, '\n', 65}, {kMab6, ConnectionMode::Transfer, 'R', 53},
        {kMab6, ConnectionMode::Log, 'M', 53},         {kWid7, ConnectionMode::Transfer, 'R', 61},
        {kWid7, ConnectionMode::Log, 'M', 61},         {kVoq, ConnectionMode::Transfer, ' ', 65},
        {kVoq, ConnectionMode::Log, ' ', 69},          {kDyk2, ConnectionMode::Transfer, 'R', 61},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(InstrumentName(c.instrument) + (c.mode == ConnectionMode::Log ? " log" : ""));
        const size_t length = RecordLineLength(c.instrument, c.mode);
        EXPECT_EQ(length, c.length);
        // One below and one above the framing length must give WrongLength, and the exact length
        // must not. Other results, such as a format error, still count as fitting.
        for (const size_t size : {length - 1, length, length + 1}) {
            RecordContext context;
            context.mode = c.mode;
            // The start character plus size - 1 copies of '1' gives a line of exactly size
            // characters.
            const std::string line = c.start + std::string(size - 1, '1');
            const bool fits =
                ConvertRecord(c.instrument, line, context).result != ConnectionResult::WrongLength;
            EXPECT_EQ(fits, size == length) << size;
        }
    }
    // The LUN-3 sends free text: no fixed length, and no transfer at all.
    EXPECT_EQ(RecordLineLength(kLun3, ConnectionMode::Log), 0u);
    EXPECT_EQ(RecordLineLength(kLun3, ConnectionMode::Transfer), 0u);
}

TEST(ConvertRecord, AnyBytesInAFullLengthBodyAreCopied) {
    std::string body = Wid7Body();
    // body[3] falls inside field 1, body[26] starts field 9 (Input A), and body[58] is the first
    // probe character.
    body[3] = '\0';
    body[26] = '\x80';
    body[58] = '\xff';
    const ConvertedRecord record = Convert(kWid7, ConnectionMode::Log, "M" + body);
    EXPECT_EQ(record.result, ConnectionResult::Success);
    // The 0xFF byte makes the probe field unreadable, so the probe reads as 0 and no optional
    // decimals apply.
    EXPECT_EQ(record.probe, 0);
    const std::vector<std::string> fields = SplitTabs(record.text);
    // Nineteen fields shows that no inserted byte was taken as a separator.
    ASSERT_EQ(fields.size(), 19u);
    EXPECT_EQ(fields[1], std::string("0\0"
                                     "12",
                                     4));
    EXPECT_EQ(fields[9],
              "\x80"
              "123");
    EXPECT_EQ(fields[18],
              "\xff"
              "1");
}

TEST(ConvertRecord, Dyk2TransferFencesWid7Records) {
    RecordContext context;
    std::string data;
    for (const char* probe : {"07", "01", "01", "07"}) {
        // A default RecordContext is used, and this test relies on it being in transfer mode.
        const ConvertedRecord record = ConvertRecord(kDyk2, "R" + Wid7Body(probe), context);
        ASSERT_EQ(record.result, ConnectionResult::Success);
        // Each output line shows the markers returned with a record, then that record's first
        // field and the probe it was sent with.
        data += record.markers + record.text.substr(0, 2) + "/" + probe + "\r\n";
    }
    // Probe 07 records pass bare. The first record of another probe brings the Start marker and
    // the WID-7 column line, and the next probe-07 record brings the End marker.
    EXPECT_EQ(data,
              "01/07\r\n"
              ";WID7Data=Start\r\n"
              ";Plot\tRecNo\tDay\tMonth\tHour\tMin\tCO2 Ref\tmb Ref\tmbR Temp\tInput A\tInput "
              "B\tInput C\tInput D\tInput E\tInput F\tInput G\tInput H\tATMP\tProbe Type\r\n"
              "01/01\r\n"
              "01/01\r\n"
              ";WID7Data=End\r\n"
              "01/07\r\n");
    // The run ends on a porometer record, so by the rule in the next tests no block end is still
    // due.
    EXPECT_EQ(context.previousProbe, kPorometerProbe);
}

TEST(ConvertRecord, Dyk2TransferStartsABlockWithoutAPorometerRecordFirst) {
    RecordContext context;
    const ConvertedRecord record = ConvertRecord(kDyk2, "R" + Wid7Body("03"), context);
    EXPECT_EQ(record.result, ConnectionResult::Success);
    // A first record from another probe opens a block at once, with no porometer record before it.
    EXPECT_EQ(record.markers.rfind(";WID7Data=Start\r\n;Plot\t", 0), 0u);
    EXPECT_EQ(context.previousProbe, 3);
}

TEST(ConvertRecord, EmptyDyk2TransferWritesNoMarkerAndLeavesNoProbe) {
    RecordContext context;
    // An end marker as the very first line returns no markers at all.
    const ConvertedRecord record = ConvertRecord(kDyk2, "Z", context);
    EXPECT_TRUE(record.endMarker);
    EXPECT_TRUE(record.markers.empty());
    // The block end before the trailer is due because no porometer record came last.
    EXPECT_EQ(context.previousProbe, kNoProbe);
}

TEST(ConvertRecord, Dyk2LogWithoutPorometer) {
    RecordContext context;
    context.mode = ConnectionMode::Log;
    const std::string porometer = "M" + Wid7Body("07");
    const ConvertedRecord first = ConvertRecord(kDyk2, porometer, context);
    ASSERT_EQ(first.result, ConnectionResult::Success);
    EXPECT_TRUE(first.markers.empty());

    const std::string wid7 = "M" + Wid7Body("01");
    // In log the DYK-2 does not fence. A record of another probe after a porometer one is refused
    // as PorometerMissing, returned unchanged and flagged as another instrument's, and
    // previousProbe stays on the porometer.
    const ConvertedRecord record = ConvertRecord(kDyk2, wid7, context);
    EXPECT_EQ(record.result, ConnectionResult::PorometerMissing);
    EXPECT_TRUE(record.wrongInstrument);
    EXPECT_EQ(record.text, wid7);
    EXPECT_EQ(context.previousProbe, kPorometerProbe);
    EXPECT_TRUE(record.markers.empty());
}

TEST(ConvertRecord, Wid7ProbeChangeIsReportedInLogOnly) {
    struct Step {
        const char* probe;
        bool changedInLog;
    };
    // The first record counts as a change, a repeat does not, and 01 to 07 to -5 are changes.
    // Since -5 reads as 0, the 00 after it is a repeat.
    const Step steps[] = {{"01", true}, {"01", false}, {"07", true}, {"-5", true}, {"00", false}};
    for (ConnectionMode mode : {ConnectionMode::Transfer, ConnectionMode::Log}) {
        RecordContext context;
        context.mode = mode;
        const std::string start = mode == ConnectionMode::Transfer ? "R" : "M";
        for (const Step& step : steps) {
            const ConvertedRecord record =
                ConvertRecord(kWid7, start + Wid7Body(step.probe), context);
            EXPECT_EQ(record.probeChanged, mode == ConnectionMode::Log && step.changedInLog)
                << step.probe;
            // The context keeps each record's probe in both directions, even though only log
            // reports changes.
            EXPECT_EQ(context.previousProbe, record.probe);
        }
    }
}

TEST(ConvertRecord, Lun3LinesArePreparedWithTheClock) {
    const FakeClock clock({2026, 12, 5, 14, 30, 7});
    RecordContext context;
    context.mode = ConnectionMode::Log;
    context.clock = &clock;
    const ConvertedRecord record = ConvertRecord(kLun3, "M 1,2  3", context);
    EXPECT_EQ(record.result, ConnectionResult::Success);
    // The clock is written as day, month, hour, minute and second, two digits each, ahead of the
    // values. The space-separated 1,2 and 3 become fields, with the comma kept inside the value.
    EXPECT_EQ(record.text, "05\t12\t14\t30\t07\t1,2\t3");
}

TEST(PrepareLun3, ValuesBecomeTabSeparatedAfterTheTime) {
    const FakeClock clock({2026, 1, 2, 3, 4, 5});
    const std::string stamp = "02\t01\t03\t04\t05\t";
    struct Case {
        std::string line;
        std::string values;
    };
    // In the M form, runs of spaces separate values only once, and '?', '#', CR and LF leave
    // nothing. NUL and 0xE9 pass through as they are.
    const Case cases[] = {
        {"M 0412  0385 ?  21.5 #", "0412\t0385\t21.5"},
        {"\n\nM 1,5   2\r", "1,5\t2"},
        {"M?#", ""},
        {"", ""},
        {"   ", ""},
        {std::string("a\0b  \xe9", 6), std::string("a\0b\t\xe9", 5)},
        // Without an 'M' the values are comma-separated; empty ones keep their column.
        {" 350, 351,352,25.1,,21.4,1,2,3,4,5,1013",
         "350\t351\t352\t25.1\t\t21.4\t1\t2\t3\t4\t5\t1013"},
        {"\n1 ,#2", "1\t2"},
        {",", "\t"},
    };
    for (const Case& c : cases) {
        // Each result is the stamp followed by the values, so even an empty or blank line gets the
        // stamp with its trailing tab.
        EXPECT_EQ(PrepareLun3(c.line, clock), stamp + c.values) << c.line;
    }
}

TEST(PrepareLun3, BothFormsFillTheSeventeenColumns) {
    const FakeClock clock({2026, 1, 2, 3, 4, 5});
    for (const char* line : {"1,2,3,4,5,6,7,8,9,10,11,12", "M 1 2 3 4 5 6 7 8 9 10 11 12 ?"}) {
        const std::string record = PrepareLun3(line, clock);
        // Both forms give 16 tabs: five stamp fields plus twelve values make seventeen columns.
        EXPECT_EQ(std::count(record.begin(), record.end(), '\t'), 16) << line;
    }
}

TEST(StripRaw, RemovesTheFirstTerminatorCharacters) {
    struct Case {
        InstrumentType instrument;
        std::string line;
        std::string raw;
    };
    // KOLVA-3 and VOQ lose their first LF and their first CR. WID-7, LUN-3 and the unknown id keep
    // the LF and lose only the first CR. Later terminators stay, as "\n\n 1\r\r" shows.
    const Case cases[] = {
        {kKolva3, "\n0123\r", "0123"},
        {kVoq, " Z\r\n", " Z"},
        {kVoq, "\n\n 1\r\r", "\n 1\r"},
        {kWid7, "R0123\r", "R0123"},
        {kWid7, "\nM01\r", "\nM01"},
        {kMab6, "a\rb\r", "ab\r"},
        {kDyk2, "RZ", "RZ"},
        {kLun3, "1,2\r\n", "1,2\n"},
        {static_cast<InstrumentType>(6), "\nR\r", "\nR"},
        {kKolva3, "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(StripRaw(c.instrument, c.line), c.raw) << ToInt(c.instrument);
    }
}

TEST(StatusTexts, DiagnosticsLine) {
    // The leading LF and CR and the ' D,' prefix go, and the commas become tabs. With CR before LF
    // an empty first field remains, giving "\t1".
    EXPECT_EQ(DiagnosticsDisplayText("\n\r D,1,2,3.5"), "1\t2\t3.5");
    EXPECT_EQ(DiagnosticsDisplayText(" D,1,2,3,4,5,6,7,8,9,10,11"),
              "1\t2\t3\t4\t5\t6\t7\t8\t9\t10\t11");
    EXPECT_EQ(DiagnosticsDisplayText("\r\n D,1"), "\t1");
    EXPECT_EQ(DiagnosticsDisplayText(" D"), "");
    EXPECT_EQ(DiagnosticsDisplayText(""), "");
}

TEST(StatusTexts, ErrorLine) {
    struct Case {
        InstrumentType instrument;
        const char* field;
        const char* text;
    };
    // A known code, even after a leading space or plus, gets the model's text with the code in
    // brackets. An unlisted code up to 1000 becomes Unknown EC, and MAB-6 has no text for 6. Codes
    // above 1000, negatives, trailing spaces, letters, overflowing digits and a LUN-3 code are all
    // returned as given.
    const Case cases[] = {
        {kWid7, "6", "Battery too Low [6]"},
        {kMab6, "6", "Unknown EC [6]"},
        {kWid7, " 3", "Analyser T. too Low [3]"},
        {kDyk2, "+0", "OK [0]"},
        {kWid7, "1000", "Unknown EC [1000]"},
        {kWid7, "1001", "1001"},
        {kWid7, "-1", "-1"},
        {kWid7, "3 ", "3 "},
        {kWid7, "12x", "12x"},
        {kWid7, "", ""},
        {kWid7, "99999999999999999999", "99999999999999999999"},
        {kLun3, "3", "3"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ErrorDisplayText(c.instrument, c.field), c.text) << c.field;
    }
}

}  // namespace
}  // namespace harvold
