/*
 * Checks the control states EnableTable returns, both against fixed rows and against each model's
 * supported directions, and checks conversion between UTF-8 and Windows-1252 text. Pattern turns a
 * ControlStates into one character per control, so a whole row compares as a single string.
 */
#include "connection/enable_table.h"

#include <gtest/gtest.h>

#include "common/text_encoding.h"

namespace harvold {
namespace {

// Rows: the controls in enum order, then Capture; "-" = not decided.
std::string Pattern(const ControlStates& states) {
    std::string pattern;
    for (const std::optional<bool>& enabled : states.enabled) {
        // Undecided gives '-', otherwise '1' or '0'. For example, idle kKolva3 in transfer mode
        // reads 100000110001: Transfer, Prefs, TStart and Capture are enabled.
        pattern += !enabled ? '-' : *enabled ? '1' : '0';
    }
    return pattern;
}

TEST(EnableTable, ByModelAndState) {
    struct Case {
        InstrumentType instrument;
        bool idle;
        ConnectionMode mode;
        LoggingOption option;
        // Transfer Log Stop Record Pause Comment Prefs TStart TStop LStart LStop Capture
        const char* pattern;
    };
    // While running, Stop and the stop menu of the current mode are on, and for kLun3 and kWid7
    // Record, Pause and Comment are on unless the option is ViewOnly. The cast value 7 and
    // kNoInstrument decide only Capture, on for the idle one and off for the running one.
    const Case cases[] = {
        {kKolva3, true, ConnectionMode::Transfer, LoggingOption::ViewOnly, "100000110001"},
        {kKolva3, false, ConnectionMode::Transfer, LoggingOption::CaptureAll, "001000001000"},
        {kLun3, true, ConnectionMode::Log, LoggingOption::ViewOnly, "010000100101"},
        {kLun3, false, ConnectionMode::Log, LoggingOption::ManualLogging, "001111000010"},
        {kLun3, false, ConnectionMode::Log, LoggingOption::ViewOnly, "001000000010"},
        {kWid7, true, ConnectionMode::Log, LoggingOption::AutoLogging, "110000110101"},
        {kWid7, false, ConnectionMode::Log, LoggingOption::AutoLogging, "001111000010"},
        {kWid7, false, ConnectionMode::Transfer, LoggingOption::AutoLogging, "001111001000"},
        {kVoq, false, ConnectionMode::Transfer, LoggingOption::ViewOnly, "001000001000"},
        {static_cast<InstrumentType>(7), true, ConnectionMode::Transfer, LoggingOption::ViewOnly,
         "-----------1"},
        {kNoInstrument, false, ConnectionMode::Transfer, LoggingOption::ViewOnly, "-----------0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(ToInt(c.instrument));
        EXPECT_EQ(Pattern(EnableTable(c.instrument, c.idle, c.mode, c.option)), c.pattern);
    }
}

// Every model's buttons and menu items follow the directions its catalogue row
// supports, so a model that only transfers never gets the Log commands.
TEST(EnableTable, FollowsTheDirectionsOfEachModel) {
    // For every model the idle start controls follow SupportsTransfer and SupportsLog, and while
    // running Stop is always on and Record follows SupportsLog.
    for (const InstrumentType id : kAllInstruments) {
        SCOPED_TRACE(InstrumentName(id));
        const bool transfer = SupportsTransfer(id);
        const bool log = SupportsLog(id);
        const ControlStates idle =
            EnableTable(id, true, ConnectionMode::Transfer, LoggingOption::AutoLogging);
        EXPECT_EQ(idle.Get(Control::TransferButton), transfer);
        EXPECT_EQ(idle.Get(Control::TransferStartMenu), transfer);
        EXPECT_EQ(idle.Get(Control::LogButton), log);
        EXPECT_EQ(idle.Get(Control::LogStartMenu), log);
        for (const ConnectionMode mode : {ConnectionMode::Transfer, ConnectionMode::Log}) {
            const ControlStates running = EnableTable(id, false, mode, LoggingOption::AutoLogging);
            EXPECT_EQ(running.Get(Control::StopButton), true);
            EXPECT_EQ(running.Get(Control::RecordButton), log);
            // A model with both directions enables only the stop menu of the mode it runs in,
            // while a model with one direction enables its own stop menu in either mode.
            EXPECT_EQ(running.Get(Control::TransferStopMenu),
                      transfer && (!log || mode == ConnectionMode::Transfer));
            EXPECT_EQ(running.Get(Control::LogStopMenu),
                      log && (!transfer || mode == ConnectionMode::Log));
        }
    }
}

TEST(TextEncoding, Utf8ToWindows1252) {
    struct Case {
        std::string utf8;
        std::string cp1252;
    };
    // Covers plain text and control characters passing through, characters that have a
    // Windows-1252 form, characters without one, and malformed input, each of the last two turned
    // into the '?' marks the expected text shows.
    const Case cases[] = {
        {"plain \t\r\n", "plain \t\r\n"},
        {"\xC2\xB0 \xC3\xBC \xC3\xBF", "\xB0 \xFC \xFF"},
        {"\xE2\x82\xAC \xE2\x80\x9C\xE2\x80\x9D \xC5\xB8", "\x80 \x93\x94 \x9F"},
        {"\xE2\x98\x83 \xF0\x9F\x98\x80 \xC2\x81", "? ? ?"},
        {"bad \xFF \xC3 \xE2\x82", "bad ? ? ??"},
        {"\xC0\xAF \xED\xA0\x80", "?? ???"},  // overlong form, surrogate
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Utf8ToWindows1252(c.utf8), c.cp1252) << c.utf8;
    }
    // The literal is split after \xB0 so that the hex escape ends there; otherwise the following C
    // would be read as another hex digit.
    EXPECT_EQ(Windows1252ToUtf8("Warm Up [23 \xB0"
                                "C] \x80\x81"),
              "Warm Up [23 \xC2\xB0"
              "C] \xE2\x82\xAC\xEF\xBF\xBD");
}

}  // namespace
}  // namespace harvold
