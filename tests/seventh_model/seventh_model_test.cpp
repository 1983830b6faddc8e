#include <gtest/gtest.h>

#include <array>
#include <string>

#include "connection/engine_fixture.h"
#include "graph/record_slots.h"
#include "instrument/instrument_registry.h"

// A model no file of the program knows, registered here only: a 40-digit
// instrument that can transfer and log. It runs through the engine and the
// storing step like the built-in models.

namespace harvold::testing {
namespace {

constexpr InstrumentType kTesk9 = static_cast<InstrumentType>(6);

constexpr std::array<Field, 10> kTeskFields = {{
    {0, 1},            // Plot
    {2, 5},            // RecNo
    {6, 7},            // Day
    {8, 9},            // Month
    {10, 11},          // Hour
    {12, 13},          // Min
    {14, 18, 17},      // Gas
    {20, 23, 21, 19},  // Temp, with a sign code
    {24, 29},          // Light
    {30, 39, 35},      // Pressure
}};
constexpr RecordLayout kTransferLayout{'R', MissingStart::ZLineIsBody, true, true, 40, kTeskFields};
constexpr RecordLayout kLogLayout{'M',        MissingStart::WholeLineIsBody, false, false, 40,
                                  kTeskFields};
constexpr std::array<SlotRule, 4> kTeskSlots = {{SlotFrom(0, 6, 99999), SlotFrom(1, 7, 999),
                                                 PositiveSlotFrom(2, 8, 999999),
                                                 SlotFrom(3, 9, 999999)}};
constexpr SlotMap kTeskSlotMap{ConnectionMode::Transfer, kCountedHeader, false, kTeskSlots};
constexpr std::string_view kColumns =
    ";Plot\tRecNo\tDay\tMonth\tHour\tMin\tGas\tTemp\tLight\tPressure\r\n";

InstrumentProfile Tesk9() {
    InstrumentProfile p;
    p.id = kTesk9;
    p.name = "TESK-9";
    p.transfer = true;
    p.log = true;
    p.instruction = "Put TESK-9 on line";
    p.readyLine = "\r\nReady for %s on port %d";
    p.transferPrompt = "On TESK-9 press Send...";
    p.logPrompt = "On TESK-9 press Live...";
    p.traits.transferFields = 10;
    p.traits.logFields = 10;
    p.transferLayout = &kTransferLayout;
    p.logLayout = &kLogLayout;
    p.characters = {"\r\nZ", " +,-.BDEIMWZ", "R", false};
    p.transferFraming =
        TransferFraming{kNoInstrument, 'R', NoRecordStart::KeepIfFirstIsZ, false, true};
    LogFraming log;
    log.terminator = "\r";
    log.recordKind = LineKind::Mab6Record;
    log.tailLimit = 64;
    p.logFraming = log;
    p.slotMap = &kTeskSlotMap;
    p.liveSlotMap = &kTeskSlotMap;
    p.transferColumns = kColumns;
    p.logColumns = kColumns;
    return p;
}

class SeventhModelTest : public EngineTest {
  protected:
    static void SetUpTestSuite() { ASSERT_EQ(RegisterProfile(Tesk9()), ""); }
};

const std::string kBody1 = "0100122311140512345002570030000001013250";
const std::string kBody2 = "0200132311140612346102570031000001013260";
const std::string kLine1 = "01\t0012\t23\t11\t14\t05\t1234.5\t+02.57\t003000\t000101.3250";
const std::string kLine2 = "02\t0013\t23\t11\t14\t06\t1234.6\t-02.57\t003100\t000101.3260";

TEST_F(SeventhModelTest, IsListedAndNamedLikeABuiltInModel) {
    EXPECT_EQ(InstrumentNames().back(), "TESK-9");
    EXPECT_EQ(InstrumentFromNumber(6), kTesk9);
    EXPECT_EQ(ConnectionOpenMessage(kTesk9, "TESK-9", 3, ConnectionMode::Log),
              "Com Port 3 opened....\r\nAwaiting TESK-9 data....\r\n\r\nOn TESK-9 press Live...");
}

TEST_F(SeventhModelTest, TransferIsFramedConvertedAndStored) {
    Apply(kTesk9, true);
    StartTransfer();
    ASSERT_TRUE(engine->Connected());
    Feed("R" + kBody1 + "\rR" + kBody2 + "\rZ\r", 7);

    EXPECT_FALSE(engine->Connected());
    EXPECT_EQ(Dat(), ";TESK-9 Data\r\n;SoftwareVersion=1.05\r\n" + std::string(kColumns) + kLine1 +
                         "\r\n" + kLine2 + "\r\n;Received 2 record(s)\r\n");
    EXPECT_EQ(Org(), ";TESK-9 Raw Data\r\nR" + kBody1 + "\r\nR" + kBody2 +
                         "\r\nZ\r\n;Received 2 record(s)\r\n");
    ASSERT_EQ(host.records.size(), 2u);
    EXPECT_EQ(host.records[1], (RecordCall{kTesk9, kLine2, 0, 1}));
}

TEST_F(SeventhModelTest, CaptureAllLogIsFramedConvertedAndStored) {
    Apply(kTesk9);
    StartLog(LoggingOption::CaptureAll);
    ASSERT_TRUE(engine->Connected());
    // A status line between the records is shown, not stored.
    Feed("M" + kBody1 + "\r W,05\rM" + kBody2 + "\r");
    Stop();

    EXPECT_EQ(Dat(), ";Logged TESK-9 Data\r\n;SoftwareVersion=1.05\r\n" + std::string(kColumns) +
                         kLine1 + "\r\n" + kLine2 + "\r\n;Logging Stopped after 2 record(s)\r\n");
    ASSERT_EQ(host.records.size(), 2u);
    EXPECT_EQ(host.records[0].line, kLine1);

    // The display reads the record's values through the model's slot map.
    RecordValues values;
    ASSERT_TRUE(ParseRecordLine(kTesk9, 1, kLine2, false, values));
    EXPECT_EQ(values.recordNo, 13);
    EXPECT_EQ(values.minute, 6);
    EXPECT_EQ(values.values[0], 1234.6f);
    EXPECT_EQ(values.values[1], -2.57f);
    EXPECT_EQ(values.values[3], 101.326f);
}

}  // namespace
}  // namespace harvold::testing
