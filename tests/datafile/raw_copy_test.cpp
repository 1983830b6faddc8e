/*
 * Tests the raw-copy naming helpers. `RawCopyHeader` gives the first line of a raw copy for each
 * model and direction. `ContinuationStamp` formats a clock time, and `MakeStampedName` puts a
 * stamp before a file's extension under a length limit. `NextContinuationNames` combines these for
 * the data file and the optional raw copy. It reports bad or too-long names with messages, and it
 * refuses, without a message, a stamped name that already exists on disk.
 */
#include "datafile/raw_copy.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "support/temp_dir.h"

namespace harvold {
namespace {

using test::TempDir;

// Some model and direction pairs have no raw-copy header and give one of two fallback texts
// instead. A value outside the named models (`6`) gets the "Invalid" one. Every header ends in CR
// LF.
TEST(RawCopyTest, HeaderOfEveryModelAndDirection) {
    struct Case {
        InstrumentType instrument;
        ConnectionMode mode;
        const char* header;
    };
    const Case cases[] = {
        {kKolva3, ConnectionMode::Transfer, ";KOLVA-3 Raw Data\r\n"},
        {kKolva3, ConnectionMode::Log, "Unknown / Invalid Header Type\r\n"},
        {kMab6, ConnectionMode::Log, ";MAB-6 Raw Data\r\n"},
        {kWid7, ConnectionMode::Transfer, ";WID-7 Raw Data\r\n"},
        {kVoq, ConnectionMode::Log, ";VOQ Raw Data\r\n"},
        {kLun3, ConnectionMode::Transfer, "Unknown Header Type\r\n"},
        {kLun3, ConnectionMode::Log, ";LUN-3 Raw Data\r\n"},
        {kDyk2, ConnectionMode::Transfer, ";DYK-2 Raw Data\r\n"},
        {static_cast<InstrumentType>(6), ConnectionMode::Log, "Unknown / Invalid Header Type\r\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RawCopyHeader(c.instrument, c.mode), c.header);
    }
}

TEST(RawCopyTest, StampIsDayMonthYearAndTime) {
    // The stamp is `@` + day, month, four-digit year, `_` + hour, minute, second. Milliseconds are
    // dropped; in the second case 999 does not round 59 up to the next second.
    EXPECT_EQ(ContinuationStamp(FakeClock({2026, 12, 5, 14, 30, 7, 0})), "@05122026_143007");
    EXPECT_EQ(ContinuationStamp(FakeClock({2027, 1, 9, 0, 0, 59, 999})), "@09012027_000059");
}

// The chosen name must end in exactly the given extension, case-sensitive. The extension must also
// be the last one and have a non-empty stem before it. The stamp goes between the stem and the
// extension: 240 + 16 + 4 = 260 characters is accepted, while a path one character longer is
// `TooLong`.
TEST(RawCopyTest, StampedNames) {
    const std::string stamp = "@05122026_143007";
    const std::string longest = "/" + std::string(239, 'n') + ".dat";  // 244 + 16 = 260
    struct Case {
        std::string chosen;
        const char* extension;
        StampedNameStatus status;
        std::string name;
    };
    const Case cases[] = {
        {"/data/run.dat", ".dat", StampedNameStatus::Ok, "/data/run@05122026_143007.dat"},
        {"/data/run.org", ".org", StampedNameStatus::Ok, "/data/run@05122026_143007.org"},
        {"x.dat", ".dat", StampedNameStatus::Ok, "x@05122026_143007.dat"},
        {"/data/run.DAT", ".dat", StampedNameStatus::InvalidName, ""},
        {"/data/run.dat.bak", ".dat", StampedNameStatus::InvalidName, ""},
        {".dat", ".dat", StampedNameStatus::InvalidName, ""},
        {"", ".dat", StampedNameStatus::InvalidName, ""},
        {"/data/run.dat", ".org", StampedNameStatus::InvalidName, ""},
        {longest, ".dat", StampedNameStatus::Ok, longest.substr(0, 240) + stamp + ".dat"},
        {"/" + longest, ".dat", StampedNameStatus::TooLong, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chosen);
        // A refused name comes back with an empty `name`.
        const StampedName stamped = MakeStampedName(c.chosen, c.extension, stamp);
        EXPECT_EQ(stamped.status, c.status);
        EXPECT_EQ(stamped.name, c.name);
    }
    // Checked after the loop, so the length the cases rely on is confirmed even when a case fails.
    ASSERT_EQ(longest.size(), 244u);
}

TEST(RawCopyTest, ContinuationNamesAndTheirFailures) {
    TempDir dir;
    const FakeClock clock({2026, 12, 5, 14, 30, 7, 0});
    const std::string data = dir.File("run.dat");
    const std::string raw = dir.File("run.org");
    const std::string nextData = dir.File("run@05122026_143007.dat");
    const std::string nextRaw = dir.File("run@05122026_143007.org");
    // 245 characters; stamped, that makes 261, one over the 260 that `StampedNames` accepts.
    const std::string tooLong = "/" + std::string(240, 'n') + ".dat";

    struct Case {
        const char* what;
        std::string chosenData;
        std::string chosenRaw;
        bool ok;
        const char* message;
        std::string dataPath;
        std::string rawPath;
    };
    // Problems with the data name give the bare message, and the same problems with the raw-copy
    // name add `" (org)"`. On failure both paths are empty. An empty raw-copy name succeeds and
    // leaves `rawPath` empty.
    const Case cases[] = {
        {"both", data, raw, true, "", nextData, nextRaw},
        {"no raw copy", data, "", true, "", nextData, ""},
        {"upper-case extension", dir.File("run.DAT"), raw, false, "Invalid Capture filename", "",
         ""},
        {"long data name", tooLong, raw, false, "Length of filename to long", "", ""},
        {"raw name", data, dir.File("run.txt"), false, "Invalid Capture filename (org)", "", ""},
        {"long raw name", data, "/" + std::string(240, 'n') + ".org", false,
         "Length of filename to long (org)", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ContinuationNames next = NextContinuationNames(c.chosenData, c.chosenRaw, clock);
        EXPECT_EQ(next.ok, c.ok);
        EXPECT_EQ(next.message, c.message);
        EXPECT_EQ(next.dataPath, c.dataPath);
        EXPECT_EQ(next.rawPath, c.rawPath);
    }
}

// A stamped name that already exists is refused with an empty message, which tells it apart from
// the invalid-name failures above.
TEST(RawCopyTest, AnExistingFileOfTheNewNameIsNeverReused) {
    TempDir dir;
    const FakeClock clock({2026, 12, 5, 14, 30, 7, 0});
    const std::string data = dir.File("run.dat");
    const std::string raw = dir.File("run.org");

    // Without a raw copy its name is not looked at.
    { std::ofstream(dir.File("run@05122026_143007.org")) << "x"; }
    EXPECT_TRUE(NextContinuationNames(data, "", clock).ok);

    const ContinuationNames rawExists = NextContinuationNames(data, raw, clock);
    EXPECT_FALSE(rawExists.ok);
    EXPECT_EQ(rawExists.message, "");

    // A second continuation within the same second.
    { std::ofstream(dir.File("run@05122026_143007.dat")) << "x"; }
    // Only the data name is looked at here, so this refusal comes from the existing data file
    // alone.
    const ContinuationNames dataExists = NextContinuationNames(data, "", clock);
    EXPECT_FALSE(dataExists.ok);
    EXPECT_EQ(dataExists.message, "");
    EXPECT_EQ(dataExists.dataPath, "");
}

}  // namespace
}  // namespace harvold
