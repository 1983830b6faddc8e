/*
 * Tests ExportDialogModel by driving its handlers against a FakeHost that records every message,
 * question and progress text and answers each yes/no question with a preset value. Before each
 * test a stored [EXPORT] settings file is written into a temporary directory, and the model is
 * built on that path with a fixed clock and the kWid7 instrument. OnInitDialog must succeed before
 * the other handlers are used. The handlers change Settings() and View(): OnFileOpen takes the
 * source from ChooseDataFile, OnExport asks the host and then starts the export on its own thread,
 * and WaitForExport lets a test read the result the host was shown. OnClose writes the settings
 * back to the file.
 */
#include "export/export_dialog_model.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "export_test_util.h"

namespace harvold {
namespace {

using test::ReadFile;
using test::TempDir;
using test::WriteFile;

// Records what the model sends to the host so that tests can check it afterwards; every vector
// grows in call order, so back() is the latest item.
class FakeHost final : public ExportDialogHost {
  public:
    void ShowMessage(const std::string& text, MessageIcon icon) override {
        messages.push_back(text);
        icons.push_back(icon);
    }
    // Each question is kept, and the same preset answer is returned every time; the answer is true
    // unless a test sets it.
    bool AskYesNo(const std::string& question) override {
        questions.push_back(question);
        return answer;
    }
    // An empty chosenFile makes ChooseDataFile return no file, as when the user picks nothing.
    std::optional<std::string> ChooseDataFile() override { return chosenFile; }
    void ShowProgressText(std::string_view text) override { progress.emplace_back(text); }
    // Holds only the latest call, so it is true while an export runs and false once the model
    // stops watching it.
    void WatchExport(bool running) override { watching = running; }
    void Refresh() override { ++refreshes; }

    std::vector<std::string> messages;
    std::vector<MessageIcon> icons;
    std::vector<std::string> questions;
    std::vector<std::string> progress;
    std::optional<std::string> chosenFile;
    bool answer = true;
    bool watching = false;
    int refreshes = 0;
};

// DateTime=2 is the second entry of the date values {1, 2, 4, 16}, so it is shown as selection 1.
// SeedYear=0 selects "From PC Time", DecSep=0 selects the comma, FieldSeparator=0 selects the tab,
// and WIDDYK_FieldsGH=1 checks the drop box. ClosingWritesOnlyChanges compares the file to these
// exact bytes.
const char* const kStoredSettings =
    "[EXPORT]\r\nDateTime=2\r\nSeedYear=0\r\nModifyFormat=1\r\nDecSep=0\r\nFieldSeparator=0\r\n"
    "WIDDYK_FieldsGH=1\r\n";

class ExportDialogModelTest : public testing::Test {
  protected:
    // The members, the model included, are built before SetUp runs, so the model must read the
    // file later, in OnInitDialog; MissingSettingsFile relies on that.
    void SetUp() override { WriteFile(iniPath, kStoredSettings); }

    TempDir dir;
    // dir must be declared before iniPath, and iniPath, host and clock before model, because each
    // initialiser uses the ones above it.
    std::string iniPath = dir.File("Harvold.ini");
    FakeHost host;
    FakeClock clock{LocalDateTime{2006, 6, 1, 12, 0, 0, 0}};
    ExportDialogModel model{host, clock, kWid7, iniPath};
};

// Every list shows its labels, its selection and whether it is enabled, and a freshly loaded model
// is not dirty.
TEST_F(ExportDialogModelTest, OpeningShowsTheStoredSettings) {
    ASSERT_TRUE(model.OnInitDialog());
    const ExportDialogView& view = model.View();
    EXPECT_EQ(view.dateTimeFormat.items,
              (std::vector<std::string>{"DDMMYY", "MMDDYY", "Default", "ISO 8601 (YYYY-MM-DD)"}));
    EXPECT_EQ(view.dateTimeValues, (std::vector<int>{1, 2, 4, 16}));
    EXPECT_EQ(view.dateTimeFormat.selection, 1);
    EXPECT_TRUE(view.exportDateTime);
    EXPECT_TRUE(view.dateTimeFormat.enabled);
    EXPECT_EQ(view.yearBasedOn.items,
              (std::vector<std::string>{"From PC Time", "From File Time", "Don't add Year"}));
    EXPECT_EQ(view.yearBasedOn.selection, 0);
    EXPECT_TRUE(view.changeFileFormat);
    EXPECT_EQ(view.decimalSeparator.items, (std::vector<std::string>{"comma ','", "dot '.'"}));
    EXPECT_EQ(view.decimalSeparator.selection, 0);
    EXPECT_TRUE(view.decimalSeparator.enabled);
    EXPECT_EQ(view.fieldSeparator.items,
              (std::vector<std::string>{"tab   ['.tab']", "comma ['.csv']"}));
    EXPECT_TRUE(view.fieldSeparator.enabled);
    EXPECT_TRUE(view.dropFieldsGH);
    EXPECT_FALSE(model.Settings().dirty);
}

// Seed 2 relabels the date formats without a year and marks ISO as needing one. The chosen index
// survives both relabelings, and any change leaves the settings dirty.
TEST_F(ExportDialogModelTest, DontAddYearRelabelsAndKeepsTheChoice) {
    ASSERT_TRUE(model.OnInitDialog());
    model.OnYearBasedOnChanged(2);
    EXPECT_EQ(model.View().dateTimeFormat.items,
              (std::vector<std::string>{"DDMM", "MMDD", "Default", "ISO 8601 (needs a year)"}));
    EXPECT_EQ(model.View().dateTimeFormat.selection, 1);
    EXPECT_EQ(model.Settings().seedYear, 2);
    model.OnYearBasedOnChanged(1);
    EXPECT_EQ(model.View().dateTimeFormat.items,
              (std::vector<std::string>{"DDMMYY", "MMDDYY", "Default", "ISO 8601 (YYYY-MM-DD)"}));
    EXPECT_EQ(model.View().dateTimeFormat.selection, 1);
    EXPECT_TRUE(model.Settings().dirty);
}

// A comma field separator forces the dot decimal and locks the decimal list, since both separators
// cannot be commas.
TEST_F(ExportDialogModelTest, CommaFieldsSwitchTheDecimalSeparatorToDot) {
    ASSERT_TRUE(model.OnInitDialog());
    model.OnFieldSeparatorChanged(1);
    EXPECT_EQ(model.Settings().fieldSeparator, 1);
    EXPECT_EQ(model.Settings().decSep, 1);
    EXPECT_EQ(model.View().decimalSeparator.selection, 1);
    EXPECT_FALSE(model.View().decimalSeparator.enabled);
    EXPECT_TRUE(model.View().fieldSeparator.enabled);
    // Unchecking the format keeps the separators but disables both lists.
    model.OnChangeFileFormatClicked(false);
    EXPECT_EQ(model.Settings().modifyFormat, 0);
    EXPECT_EQ(model.Settings().fieldSeparator, 1);
    EXPECT_FALSE(model.View().decimalSeparator.enabled);
    EXPECT_FALSE(model.View().fieldSeparator.enabled);
    model.OnChangeFileFormatClicked(true);
    // Going back to tab fields with the format on unlocks the decimal list again.
    model.OnFieldSeparatorChanged(0);
    EXPECT_TRUE(model.View().decimalSeparator.enabled);
}

// Unchecking the date adds 8 to the current value, so 2 becomes 2|8 = 10. A format chosen while
// unchecked keeps the 8: index 2 gives 4|8 = 12. Checking the box again clears the 8 and leaves 4.
TEST_F(ExportDialogModelTest, DateTimeCheckBoxAndLayouts) {
    ASSERT_TRUE(model.OnInitDialog());
    model.OnExportDateTimeClicked(false);
    EXPECT_EQ(model.Settings().dateTimeFlags, 2 | 8);
    EXPECT_FALSE(model.View().exportDateTime);
    EXPECT_FALSE(model.View().dateTimeFormat.enabled);
    EXPECT_FALSE(model.View().yearBasedOn.enabled);
    model.OnDateTimeFormatChanged(2);
    EXPECT_EQ(model.Settings().dateTimeFlags, 4 | 8);
    model.OnExportDateTimeClicked(true);
    EXPECT_EQ(model.Settings().dateTimeFlags, 4);
    EXPECT_TRUE(model.View().yearBasedOn.enabled);
    model.OnDropFieldsClicked(false);
    EXPECT_EQ(model.Settings().dropFieldsGH, 0);
    model.OnDecimalSeparatorChanged(1);
    EXPECT_EQ(model.Settings().decSep, 1);
}

// A close with nothing changed leaves the file byte for byte as stored. The second model reads the
// same file, and its one change rewrites only the WIDDYK_FieldsGH value.
TEST_F(ExportDialogModelTest, ClosingWritesOnlyChanges) {
    ASSERT_TRUE(model.OnInitDialog());
    EXPECT_EQ(model.OnClose(), 1);
    EXPECT_EQ(ReadFile(iniPath), kStoredSettings);

    ExportDialogModel changed(host, clock, kWid7, iniPath);
    ASSERT_TRUE(changed.OnInitDialog());
    changed.OnDropFieldsClicked(false);
    EXPECT_EQ(changed.OnClose(), 1);
    EXPECT_EQ(ReadFile(iniPath),
              "[EXPORT]\r\nDateTime=2\r\nSeedYear=0\r\nModifyFormat=1\r\nDecSep=0\r\n"
              "FieldSeparator=0\r\nWIDDYK_FieldsGH=0\r\n");
    EXPECT_TRUE(host.messages.empty());
}

// Without the file, OnInitDialog fails with one message. CheckBeforeOpening then returns 2 and
// names the path, and an instrument value of 6 also gives 2, with a warning icon. An empty file
// that exists gives 0.
TEST_F(ExportDialogModelTest, MissingSettingsFile) {
    std::filesystem::remove(iniPath);
    EXPECT_FALSE(model.OnInitDialog());
    EXPECT_EQ(host.messages, (std::vector<std::string>{"Invalid INI file.\r\nExiting"}));
    EXPECT_EQ(ExportDialogModel::CheckBeforeOpening(kWid7, iniPath, host), 2);
    EXPECT_EQ(host.messages.back(),
              "Harvold INI file \r\n'" + iniPath + "'\r\ndoes not exist.\r\nExiting.");
    EXPECT_EQ(ExportDialogModel::CheckBeforeOpening(static_cast<InstrumentType>(6), iniPath, host),
              2);
    EXPECT_EQ(host.messages.back(), "Unknown Instrument [6]\r\nPlease Report this to Veltrana.");
    EXPECT_EQ(host.icons.back(), MessageIcon::Warning);
    WriteFile(iniPath, "");
    EXPECT_EQ(ExportDialogModel::CheckBeforeOpening(kDyk2, iniPath, host), 0);
}

// Traces one source through the whole dialog. No file chosen changes nothing. A chosen file
// enables Export without asking anything, and a "no" answer writes nothing. A "yes" answer exports
// and reports the count. A missing source and a file with the wrong header each leave a reason as
// the last progress text.
TEST_F(ExportDialogModelTest, FileOpenChoosesExportChecksAsksAndExports) {
    ASSERT_TRUE(model.OnInitDialog());
    const std::string source = dir.File("run.dat");
    std::filesystem::copy_file(test::DataFile("wid7_transfer.dat"), source);
    const std::string output = dir.File("run.tab");
    EXPECT_FALSE(model.View().exportEnabled);

    host.chosenFile = std::nullopt;
    model.OnFileOpen();
    EXPECT_TRUE(host.progress.empty());
    EXPECT_FALSE(model.View().exportEnabled);

    host.chosenFile = dir.File("run");  // the extension is added
    host.answer = false;
    model.OnFileOpen();
    EXPECT_EQ(model.SourcePath(), source);
    EXPECT_EQ(model.View().chosenFile, source);
    EXPECT_TRUE(model.View().exportEnabled);
    EXPECT_TRUE(host.questions.empty());
    model.OnExport();
    ASSERT_EQ(host.questions.size(), 1u);
    EXPECT_EQ(host.questions[0], "Export data from\r\n'" + source + "'\r\n\tto\r\n'" + output +
                                     "' ?\r\n[Output file will be overwritten if it exists.]");
    EXPECT_FALSE(model.View().running);
    EXPECT_FALSE(std::filesystem::exists(output));

    host.answer = true;
    model.OnExport();
    // The export runs on its own thread, so the progress and the output file may be read only
    // after WaitForExport.
    model.WaitForExport();
    EXPECT_EQ(host.progress.back(), "Exported 3 of 3 to " + output);
    EXPECT_TRUE(std::filesystem::exists(output));
    EXPECT_FALSE(model.View().running);
    EXPECT_FALSE(host.watching);
    // After a finished export, running and watching are both off and the bar stands at 100.
    EXPECT_EQ(model.View().progressPercent, 100);

    host.chosenFile = dir.File("absent.dat");
    model.OnFileOpen();
    model.OnExport();
    model.WaitForExport();
    EXPECT_EQ(host.progress.back(),
              "Unable to Open\r\n'" + dir.File("absent.dat") + "'\r\nNo such file or directory");

    const std::string bad = dir.File("bad.dat");
    WriteFile(bad, ";Logged KOLVA-3 Data\r\n1\r\n");
    host.chosenFile = bad;
    model.OnFileOpen();
    model.OnExport();
    model.WaitForExport();
    EXPECT_EQ(
        host.progress.back(),
        "'" + bad + "' was not exported:\r\nErrors processing file\r\nLine 1, Error = 1002\r\n" +
            "Line = ';Logged KOLVA-3 Data'\r\n" +
            "This instrument does not write files of this logging type.\r\n'" +
            dir.File("bad.tab") + "' was not written; an earlier file of that name is unchanged.");
    EXPECT_FALSE(std::filesystem::exists(dir.File("bad.tab")));
}

// An ISO date needs a year; without one the export is refused with the reason.
TEST_F(ExportDialogModelTest, IsoDateNeedsAYear) {
    // Index 3 is the ISO entry. With seedYear set to none, OnExport refuses before asking, so no
    // question is recorded; with the PC seed the output holds a line that starts with the clock's
    // year.
    ASSERT_TRUE(model.OnInitDialog());
    std::filesystem::copy_file(test::DataFile("wid7_transfer.dat"), dir.File("run.dat"));
    host.chosenFile = dir.File("run.dat");
    model.OnFileOpen();
    model.OnDateTimeFormatChanged(3);
    EXPECT_EQ(model.Settings().dateTimeFlags, kDateTimeIso);
    model.OnYearBasedOnChanged(kSeedYearNone);
    model.OnExport();
    EXPECT_EQ(host.progress.back(),
              "An ISO 8601 date needs a year: take it from the PC time or from the file time.");
    EXPECT_TRUE(host.questions.empty());
    model.OnYearBasedOnChanged(kSeedYearPc);
    model.OnExport();
    model.WaitForExport();
    const std::string text = ReadFile(dir.File("run.tab"));
    EXPECT_NE(text.find("\r\n2006-"), std::string::npos) << text;
}

// Cancel stops the export on its thread and leaves nothing behind; closing
// the window while it runs does the same.
TEST_F(ExportDialogModelTest, CancelLeavesNothingBehind) {
    // 100000 records keep the export running long enough for OnCancel to arrive during it. An
    // earlier big.tab must survive both the cancel and a close made mid-export.
    ASSERT_TRUE(model.OnInitDialog());
    std::string content = ";Logged WID-7 Data\r\n" + test::kWid7Columns + "\r\n";
    for (int i = 0; i < 100000; ++i) {
        content += test::kWid7Record + "\r\n";
    }
    WriteFile(dir.File("big.dat"), content);
    WriteFile(dir.File("big.tab"), "earlier\r\n");
    host.chosenFile = dir.File("big.dat");
    model.OnFileOpen();
    model.OnExport();
    EXPECT_TRUE(model.View().running);
    EXPECT_TRUE(host.watching);
    model.OnCancel();
    model.WaitForExport();
    EXPECT_TRUE(host.progress.back().starts_with("Export stopped.")) << host.progress.back();
    EXPECT_EQ(ReadFile(dir.File("big.tab")), "earlier\r\n");
    // host.answer is still true, so this export starts, and OnClose is called while it runs.
    model.OnExport();
    EXPECT_EQ(model.OnClose(), 1);
    EXPECT_EQ(ReadFile(dir.File("big.tab")), "earlier\r\n");
    int entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.Path())) {
        ++entries;
    }
    // Three entries means the export left no partial or temporary file behind.
    EXPECT_EQ(entries, 3);  // the settings, the source and the earlier output
}

// The output is named for what it holds, and the question and the result
// name that file.
TEST_F(ExportDialogModelTest, CommaSeparatedOutputIsNamedCsv) {
    // Each case first turns the format on, because the separator is set only while the format is
    // on, and then sets the format box for the case. Both outputs are removed, and the same source
    // is reopened before each export.
    ASSERT_TRUE(model.OnInitDialog());
    std::filesystem::copy_file(test::DataFile("wid7_transfer.dat"), dir.File("run.dat"));
    host.chosenFile = dir.File("run.dat");
    struct Case {
        bool changeFormat;
        int fieldSeparator;
        const char* output;
    };
    const Case cases[] = {
        {true, 1, "run.csv"},
        {true, 0, "run.tab"},
        // The stored comma is not used while the format is not changed.
        {false, 1, "run.tab"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.output + std::to_string(c.changeFormat));
        model.OnChangeFileFormatClicked(true);
        model.OnFieldSeparatorChanged(c.fieldSeparator);
        model.OnChangeFileFormatClicked(c.changeFormat);
        std::filesystem::remove(dir.File("run.csv"));
        std::filesystem::remove(dir.File("run.tab"));
        model.OnFileOpen();
        model.OnExport();
        model.WaitForExport();
        const std::string output = dir.File(c.output);
        EXPECT_NE(host.questions.back().find("\tto\r\n'" + output + "' ?"), std::string::npos);
        EXPECT_EQ(host.progress.back(), "Exported 3 of 3 to " + output);
        EXPECT_TRUE(std::filesystem::exists(output));
        const std::string text = ReadFile(output);
        // The .csv output must hold no tab, and the .tab output must hold at least one.
        EXPECT_EQ(text.find('\t') == std::string::npos, c.output == std::string("run.csv"));
    }
}

// A name that does not end in a lowercase ".dat" is refused at OnFileOpen with a progress text.
// Nothing is asked, and the chosen file is left unchanged.
TEST_F(ExportDialogModelTest, OnlyDatFilesAreExported) {
    ASSERT_TRUE(model.OnInitDialog());
    const std::string notes = dir.File("notes.txt");
    WriteFile(notes, "not a data file\r\n");
    WriteFile(dir.File("UPPER.DAT"), ReadFile(test::DataFile("wid7_transfer.dat")));
    for (const std::string& chosen : {notes, dir.File("UPPER.DAT")}) {
        host.chosenFile = chosen;
        model.OnFileOpen();
        EXPECT_EQ(host.progress.back(),
                  "Only data files named '*.dat' can be exported:\r\n'" + chosen + "'");
    }
    EXPECT_TRUE(host.questions.empty());
    EXPECT_EQ(ReadFile(dir.File("UPPER.DAT")), ReadFile(test::DataFile("wid7_transfer.dat")));
}

TEST_F(ExportDialogModelTest, FailedExportNamesTheOutputAndTheReason) {
    ASSERT_TRUE(model.OnInitDialog());
    // A directory where the output file should be: no user can replace it.
    std::filesystem::copy_file(test::DataFile("wid7_transfer.dat"), dir.File("run.dat"));
    // The failed write must leave the directory where it was.
    std::filesystem::create_directory(dir.File("run.tab"));
    host.chosenFile = dir.File("run.dat");
    model.OnFileOpen();
    model.OnExport();
    model.WaitForExport();
    EXPECT_EQ(host.progress.back(),
              "Unable to write to\r\n'" + dir.File("run.tab") + "'\r\nIs a directory");
    EXPECT_TRUE(std::filesystem::is_directory(dir.File("run.tab")));
}

// A failed export shows what failed, where and why in the progress area,
// never a count of exported records.
TEST_F(ExportDialogModelTest, FailedExportShowsTheFileAndTheReason) {
    ASSERT_TRUE(model.OnInitDialog());
    const std::string source = dir.File("run.dat");
    std::filesystem::copy_file(test::DataFile("wid7_transfer.dat"), source);
    const std::string output = dir.File("run.tab");
    // A symlink to /dev/full lets the output be opened while every write to it fails with the
    // platform's "No space left on device" error.
    std::filesystem::create_symlink("/dev/full", output);
    host.chosenFile = source;
    model.OnFileOpen();
    model.OnExport();
    model.WaitForExport();
    ASSERT_FALSE(host.progress.empty());
    EXPECT_EQ(host.progress.back(),
              "Unable to write to\r\n'" + output + "'\r\nNo space left on device");
    // Every progress text is checked, not only the last, so no "Exported" count shows at any point
    // of a failed run.
    for (const std::string& text : host.progress) {
        EXPECT_FALSE(text.starts_with("Exported")) << text;
    }
}

}  // namespace
}  // namespace harvold
