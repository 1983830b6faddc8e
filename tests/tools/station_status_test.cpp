/*
 * StationStatus goes through the status file and back: FormatStatusFile writes the Prometheus text
 * exposition format, ParseStatusFile reads it, and ExpectSame compares every field. Other cases
 * check that foreign or malformed text is refused. DescribeStation's one-line summary is checked
 * against a given current time. WriteStatusFile must replace an existing file or return a message
 * naming the path and the system error.
 */
#include "station_status.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>

#include "support/temp_dir.h"
#include "support/text_files.h"

namespace harvold::tools {
namespace {

StationStatus Sample() {
    StationStatus status;
    status.state = StationState::Waiting;
    // A quote, a backslash and a line feed exercise label escaping in the file and in the one-line
    // summary.
    status.port = "/dev/serial/by-id/usb-\"lab\"\\2\nx";
    status.output = "/data/run 1.dat";
    status.records = 123456;
    status.files = 7;
    status.lastRecordTime = 1'765'000'000;
    // Seventy-five seconds after the last record, which the file reports as
    // seconds_since_last_record 75.
    status.updatedTime = 1'765'000'075;
    status.reconnects = 3;
    status.errors = 2;
    // Shown as "12.3 GB free", so the summary counts decimal gigabytes to one place.
    status.bytesFree = 12'345'678'901ULL;
    return status;
}

void ExpectSame(const StationStatus& a, const StationStatus& b) {
    EXPECT_EQ(a.state, b.state);
    EXPECT_EQ(a.port, b.port);
    EXPECT_EQ(a.output, b.output);
    EXPECT_EQ(a.records, b.records);
    EXPECT_EQ(a.files, b.files);
    EXPECT_EQ(a.lastRecordTime, b.lastRecordTime);
    EXPECT_EQ(a.updatedTime, b.updatedTime);
    EXPECT_EQ(a.reconnects, b.reconnects);
    EXPECT_EQ(a.errors, b.errors);
    EXPECT_EQ(a.bytesFree, b.bytesFree);
}

TEST(StationStatusTest, FileIsTheExpositionFormatAndReadsBack) {
    const StationStatus status = Sample();
    const std::string text = FormatStatusFile(status);
    // Label values escape backslash, quote and line feed; one sample per
    // state, the current one 1.
    const std::string labels =
        R"(port="/dev/serial/by-id/usb-\"lab\"\\2\nx",output="/data/run 1.dat")";
    EXPECT_NE(text.find("harvold_station_state{" + labels +
                        R"(,state="waiting"} 1)"
                        "\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("harvold_station_state{" + labels +
                        R"(,state="logging"} 0)"
                        "\n"),
              std::string::npos);
    EXPECT_NE(text.find("harvold_station_data_disk_free_bytes{" + labels + "} 12345678901\n"),
              std::string::npos);
    EXPECT_NE(text.find("harvold_station_seconds_since_last_record{" + labels + "} 75\n"),
              std::string::npos);
    EXPECT_NE(text.find("# TYPE harvold_station_records gauge\n"), std::string::npos);
    for (const std::string& line : test::SplitLines(text)) {
        EXPECT_TRUE(line.starts_with("# HELP harvold_station_") ||
                    line.starts_with("# TYPE harvold_station_") ||
                    line.starts_with("harvold_station_"))
            << line;
    }
    const std::optional<StationStatus> back = ParseStatusFile(text);
    ASSERT_TRUE(back.has_value());
    ExpectSame(*back, status);

    // Nothing kept yet and no free space known: those metrics are left out.
    StationStatus fresh;
    // A default status is logging, with no last record time and no free space, and must still
    // parse back equal.
    fresh.port = "COM3";
    const std::string freshText = FormatStatusFile(fresh);
    EXPECT_EQ(freshText.find("last_record"), std::string::npos);
    EXPECT_EQ(freshText.find("free_bytes"), std::string::npos);
    ASSERT_TRUE(ParseStatusFile(freshText).has_value());
    ExpectSame(*ParseStatusFile(freshText), fresh);
}

TEST(StationStatusTest, OtherFilesAreRefused) {
    // Refused in turn: empty text, comments only, a foreign metric, an unclosed label value and a
    // sample that is not a number.
    for (const std::string text :
         {"", "# only comments\n", "node_load1 0.5\n", "harvold_station_records{port=\"x} 1\n",
          "harvold_station_records{port=\"x\"} many\n",
          // No state sample: not written by the program.
          "harvold_station_records{port=\"x\"} 1\n"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(ParseStatusFile(text).has_value());
    }
}

TEST(StationStatusTest, OneLineForAPerson) {
    // At 1'765'000'100 the sample gives "last 100s ago" and "updated 25s ago"; the line feed is
    // written as \x0a so the summary stays on one line.
    EXPECT_EQ(DescribeStation(Sample(), 1'765'000'100),
              "/dev/serial/by-id/usb-\"lab\"\\2\\x0ax  waiting  123456 records in 7 files, last "
              "100s ago, 3 reconnects, 2 errors, 12.3 GB free, updated 25s ago  /data/run 1.dat");
    StationStatus fresh;
    fresh.port = "COM3";
    fresh.updatedTime = 1000;
    // Three hours after the update reads "3h ago"; with no record yet it says "none yet", and
    // unknown free space is left out.
    EXPECT_EQ(DescribeStation(fresh, 1000 + 3 * 3600),
              "COM3  logging  0 records, none yet, 0 reconnects, 0 errors, updated 3h ago");
}

TEST(StationStatusTest, WriteReplacesTheFileOrSaysWhyNot) {
    test::TempDir temp;
    const std::string path = temp.Path() + "/station.prom";
    test::WriteFile(path, "old");
    // nullopt is success: the old content "old" must be wholly replaced by the formatted sample.
    ASSERT_EQ(WriteStatusFile(path, Sample()), std::nullopt);
    EXPECT_EQ(test::ReadFile(path), FormatStatusFile(Sample()));
    // No temporary file stays behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(temp.Path()),
                            std::filesystem::directory_iterator()),
              1);

    // A missing parent directory makes the write fail, and the message must carry both the path
    // and the system error text.
    const std::string missing = temp.Path() + "/no-such-dir/station.prom";
    const std::optional<std::string> failure = WriteStatusFile(missing, Sample());
    ASSERT_TRUE(failure.has_value());
    EXPECT_NE(failure->find(missing), std::string::npos) << *failure;
    EXPECT_NE(failure->find("No such file or directory"), std::string::npos) << *failure;
}

}  // namespace
}  // namespace harvold::tools
