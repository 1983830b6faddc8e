/*
 * These tests pin the fixed facts the instrument catalogue gives for each model: display names,
 * the stored integer of each id, line speed, supported directions, exact message texts, and the
 * fallbacks for ids outside the six known ones. The messages for connection result codes are
 * checked here as well. Each test walks a table of cases and compares it with the catalogue, so a
 * changed entry shows up as the one case that differs.
 */
#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <utility>

#include "instrument/connection_result.h"
#include "instrument/instrument_catalogue.h"

namespace harvold {
namespace {

// InstrumentNames is ordered by ModelIndex, so the entry at each id's index must equal what
// InstrumentName returns for that id.
TEST(InstrumentCatalogue, NamesFollowIdsNotResourceOrder) {
    const std::vector<std::string> expected = {"KOLVA-3", "MAB-6", "WID-7",
                                               "VOQ",     "LUN-3", "DYK-2"};
    EXPECT_EQ(InstrumentNames(), expected);
    for (const InstrumentType id : kAllInstruments) {
        EXPECT_EQ(InstrumentName(id), expected[ModelIndex(id)]);
    }
}

// The numbers are what settings and data files store.
TEST(InstrumentCatalogue, StoredNumbers) {
    // The numbers 0 to 5 map to the six models and come back unchanged through ToInt. Every other
    // value tried, including negatives and the int maximum, maps to no instrument.
    const std::pair<int, std::optional<InstrumentType>> cases[] = {
        {0, kKolva3},         {1, kMab6},
        {2, kWid7},           {3, kVoq},
        {4, kLun3},           {5, kDyk2},
        {6, std::nullopt},    {-1, std::nullopt},
        {-100, std::nullopt}, {std::numeric_limits<int>::max(), std::nullopt},
    };
    for (const auto& [number, id] : cases) {
        // Streaming the number names the failing row in the test output.
        EXPECT_EQ(InstrumentFromNumber(number), id) << number;
        if (id) {
            EXPECT_EQ(ToInt(*id), number);
        }
    }
}

TEST(InstrumentCatalogue, PerModelFacts) {
    // There is one row per model: baud rate, whether Transfer and Log are offered, and the
    // direction DirectionOnApply returns, with nullopt for models that return none.
    struct Case {
        InstrumentType id;
        int speed;
        bool transfer;
        bool log;
        std::optional<ConnectionMode> direction;
    };
    const Case cases[] = {
        {kKolva3, 1200, true, false, ConnectionMode::Transfer},
        {kMab6, 9600, true, true, std::nullopt},
        {kWid7, 9600, true, true, std::nullopt},
        {kVoq, 4800, true, true, ConnectionMode::Transfer},
        {kLun3, 9600, false, true, ConnectionMode::Log},
        {kDyk2, 9600, true, true, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(ToInt(c.id));
        EXPECT_EQ(LineSpeed(c.id), c.speed);
        EXPECT_EQ(SupportsTransfer(c.id), c.transfer);
        EXPECT_EQ(SupportsLog(c.id), c.log);
        EXPECT_EQ(DirectionOnApply(c.id), c.direction);
    }
}

TEST(InstrumentCatalogue, UnknownIds) {
    // 6 is one past the last model and -1 is below the first, so both take the fallback of each
    // lookup below.
    for (int number : {6, -1}) {
        const auto id = static_cast<InstrumentType>(number);
        EXPECT_FALSE(IsKnownInstrument(id));
        EXPECT_EQ(InstrumentName(id), "UNKNOWN Instrument");
        // An unknown id still gets a 9600 line speed.
        EXPECT_EQ(LineSpeed(id), 9600);
        EXPECT_EQ(InstructionText(id), "Error in Transfer Mode");
        // The fallback ready line ignores the name passed in and shows the raw number in brackets.
        EXPECT_EQ(ReadyLine(id, InstrumentName(id), 1),
                  "\r\nUnknown Instrument [" + std::to_string(number) + "]");
        EXPECT_EQ(ConnectPrompt(id, ConnectionMode::Transfer), "Transfer/Log Mode Error");
        EXPECT_EQ(ConnectPrompt(id, ConnectionMode::Log), "Transfer/Log Mode Error");
        EXPECT_FALSE(DirectionOnApply(id).has_value());
    }
}

// The texts are compared byte for byte, CRLF breaks and tabs included, down to the double space
// after KOLVA-3 in its restart line.
TEST(InstrumentCatalogue, MessagesAreExact) {
    EXPECT_EQ(IdleInstructionMessage(kVoq, "VOQ", 2),
              "To Transfer\r\n\tEnsure that VOQ is in Dump Menu ...\r\n\r\nTo Log\r\n\tEnsure "
              "that VOQ is in Record Mode\r\n\r\n\r\nReady to connect to VOQ on ComPort "
              "2\r\n\r\n\tSelect Transfer or Log to begin.");
    EXPECT_EQ(IdleInstructionMessage(kKolva3, "KOLVA-3", 1),
              "Restart KOLVA-3  with RS232 cable removed\r\nConnect cable when in <DMP> "
              "menu.\r\n\r\nReady to connect to KOLVA-3 on ComPort 1\r\n\r\n\tSelect Transfer "
              "to begin.");
    // A model that only logs offers only Log in its ready line.
    EXPECT_EQ(ReadyLine(kLun3, "LUN-3", 9),
              "\r\nReady to connect to LUN-3 on ComPort 9\r\n\r\n\tSelect Log to begin.");
    EXPECT_EQ(ConnectionOpenMessage(kWid7, "WID-7", 3, ConnectionMode::Log),
              "Com Port 3 opened....\r\nAwaiting WID-7 data....\r\n\r\nOn WID-7 enter Record Mode");
    // Asking for a direction a model lacks gives a refusal that names it. This matches the
    // PerModelFacts table, where KOLVA-3 cannot log and LUN-3 cannot transfer.
    EXPECT_EQ(ConnectPrompt(kKolva3, ConnectionMode::Log), "Cannot log KOLVA-3 Data.");
    EXPECT_EQ(ConnectPrompt(kLun3, ConnectionMode::Transfer), "Cannot Transfer from LUN-3.");
}

// The numbers are fixed: messages and the command line's exit report show them.
TEST(ConnectionResultTest, MessagesByCode) {
    // Raw ints are cast so that codes with no enumerator can be tried too.
    const auto message = [](int code) {
        return ResultMessage(static_cast<ConnectionResult>(code));
    };
    EXPECT_EQ(message(0), "Transfer Successful.");
    EXPECT_EQ(message(4), "Canceled by user.");
    EXPECT_EQ(message(52), "Unable to generate next Capture File Name");
    EXPECT_EQ(message(53), "Connection to the instrument lost.");
    EXPECT_EQ(message(100), "Programming Error. No Handler!");
    // Gaps between the defined codes, values just past either end and a negative code all give the
    // generic text.
    for (int code : {9, 49, 55, 99, 101, -1}) {
        EXPECT_EQ(message(code), "Unknown Error");
    }
}

}  // namespace
}  // namespace harvold
