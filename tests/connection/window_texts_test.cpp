/*
 * Checks the two text builders behind the connection window. WindowTitle words the title from a
 * ConnectionState and whether a run is active. AppendCaptureTail keeps an escaped, wrapped tail of
 * captured bytes. Each case compares the whole resulting string.
 */
#include "connection/window_texts.h"

#include <gtest/gtest.h>

namespace harvold {
namespace {

TEST(WindowTextsTest, TitleSaysWhatIsHappening) {
    struct Case {
        const char* name;
        ConnectionMode mode;
        LoggingOption option;
        bool running;
        bool capture;
        const char* title;
        bool waiting = false;
    };
    // Only the file name of datPath appears, never its folder. A raw capture names the port but
    // not the instrument, and a run waiting for its device adds the data file unless it is view
    // only.
    const Case cases[] = {
        {"idle after a log", ConnectionMode::Log, LoggingOption::AutoLogging, false, false,
         "WID-7 on Com 3 \u2014 Harvold"},
        {"transfer", ConnectionMode::Transfer, LoggingOption::ViewOnly, true, false,
         "Transfer from WID-7 \u2014 Harvold"},
        {"logging", ConnectionMode::Log, LoggingOption::ManualLogging, true, false,
         "Logging WID-7 to run1.dat \u2014 Harvold"},
        {"capture all", ConnectionMode::Log, LoggingOption::CaptureAll, true, false,
         "Logging WID-7 to run1.dat \u2014 Harvold"},
        {"view only", ConnectionMode::Log, LoggingOption::ViewOnly, true, false,
         "Viewing WID-7 on Com 3 \u2014 Harvold"},
        {"raw capture", ConnectionMode::Transfer, LoggingOption::ViewOnly, false, true,
         "Capturing from Com 3 \u2014 Harvold"},
        {"log waiting for its device", ConnectionMode::Log, LoggingOption::AutoLogging, true, false,
         "Waiting for WID-7 on Com 3, logging to run1.dat \u2014 Harvold", true},
        {"view only waiting", ConnectionMode::Log, LoggingOption::ViewOnly, true, false,
         "Waiting for WID-7 on Com 3 \u2014 Harvold", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ConnectionState state;
        state.instrument = kWid7;
        state.comPort = 3;
        state.mode = c.mode;
        state.loggingOption = c.option;
        state.captureMode = c.capture;
        state.waitingForDevice = c.waiting;
        state.datPath = "/home/ann/field data/run1.dat";
        EXPECT_EQ(WindowTitle(state, c.running), c.title);
    }
}

TEST(WindowTextsTest, CaptureTailEscapesAndKeepsTheLastLines) {
    struct Case {
        const char* name;
        std::vector<std::string> chunks;
        int maxLines;
        int lineLength;
        std::string tail;
    };
    // Whether a CR breaks the line depends on the next byte, even when that byte comes in a later
    // chunk: "c\r" then "\n" gives one break after both escapes, while "d\re" breaks between CR
    // and e. The unfinished last line counts towards maxLines, so five lines with a limit of 3
    // keep 3, 4 and 5. When wrapping, seven characters plus the four-character escape would pass
    // 8, so the whole escape moves to the next line.
    const Case cases[] = {
        {"bytes arrive one or two at a time", {"4", "00", ".", "5\t", "1"}, 3, 40, "400.5\\t1"},
        {"line ends break the text",
         {"a\r\nb", "c\r", "\n", "d\re\n"},
         4,
         40,
         "a\\r\\n\nbc\\r\\n\nd\\r\ne\\n\n"},
        {"NUL, control and high bytes", {std::string("\0\x01\xB0\\", 4)}, 3, 40, "#\\x01\\xB0\\\\"},
        {"only the last lines stay", {"1\n2\n3\n4\n5"}, 3, 40, "3\\n\n4\\n\n5"},
        // A long line wraps, and an escape is never cut in two.
        {"wrapping", {"abcdefg\x01"}, 3, 8, "abcdefg\n\\x01"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string tail;
        for (const std::string& chunk : c.chunks) {
            AppendCaptureTail(tail, chunk, c.maxLines, c.lineLength);
        }
        EXPECT_EQ(tail, c.tail);
    }
}

}  // namespace
}  // namespace harvold
