/*
 * Holds the Export Data Files dialog's state apart from any window. ExportDialogView holds what is
 * shown and ExportSettings what is saved. Each On... handler changes both, reapplies the rules
 * that tie controls together, marks the settings dirty and asks the host to refresh. OnInitDialog
 * loads the settings and comes before the handlers, while OnClose cancels and waits for any export
 * and then saves dirty settings. OnFileOpen picks the file and OnExport starts it on ExportRun's
 * thread; OnTick, driven by the host while WatchExport is on, copies progress and the final
 * results into the view.
 */
#include "export/export_dialog_model.h"

#include <array>
#include <cstring>

#include "common/paths.h"
#include "common/text_escape.h"
#include "common/text_format.h"
#include "export/export_file_writer.h"

namespace harvold {

namespace {

struct DateTimeItem {
    const char* withYear;
    const char* withoutYear;
    int value;
};

// Each entry has a label for when a year is written and one for when it is not, plus the layout
// bit stored in dateTimeFlags. The list index is the same for kDateTimeItems and dateTimeValues.
constexpr std::array<DateTimeItem, 4> kDateTimeItems{{
    {"DDMMYY", "DDMM", kDateTimeDdmm},
    {"MMDDYY", "MMDD", kDateTimeMmdd},
    {"Default", "Default", kDateTimeDefault},
    {"ISO 8601 (YYYY-MM-DD)", "ISO 8601 (needs a year)", kDateTimeIso},
}};

// The item shown as chosen: the first layout bit set, Default first.
constexpr std::array<int, 4> kSelectionOrder{kDateTimeIso, kDateTimeDefault, kDateTimeMmdd,
                                             kDateTimeDdmm};

}  // namespace

ExportDialogModel::ExportDialogModel(ExportDialogHost& host, const Clock& clock,
                                     InstrumentType instrument, std::string iniPath)
    : host_(host), clock_(clock), instrument_(instrument) {
    settings_.iniPath = std::move(iniPath);
    view_.yearBasedOn.items = {"From PC Time", "From File Time", "Don't add Year"};
    view_.decimalSeparator.items = {"comma ','", "dot '.'"};
    view_.fieldSeparator.items = {"tab   ['.tab']", "comma ['.csv']"};
}

int ExportDialogModel::CheckBeforeOpening(InstrumentType instrument, const std::string& iniPath,
                                          ExportDialogHost& host) {
    // Each check shows its own warning and returns 2, the result for a dialog that may not open.
    if (!IsKnownInstrument(instrument)) {
        host.ShowMessage(FormatText("Unknown Instrument [%d]\r\nPlease Report this to Veltrana.",
                                    ToInt(instrument)),
                         MessageIcon::Warning);
        return 2;
    }
    if (!FileExists(iniPath, false)) {
        host.ShowMessage(
            FormatText("Harvold INI file \r\n'%s'\r\ndoes not exist.\r\nExiting.", iniPath.c_str()),
            MessageIcon::Warning);
        return 2;
    }
    return 0;
}

bool ExportDialogModel::OnInitDialog() {
    settings_.dirty = false;
    // Zero means the INI file could not be used. dirty is reset beforehand, but ApplySeparatorRule
    // below may set it again when it corrects the loaded separators, so that correction is saved
    // on close.
    if (LoadExportSettings(settings_) == 0) {
        host_.ShowMessage(kInvalidIniFileMessage, MessageIcon::None);
        return false;
    }
    FillDateTimeList();
    view_.yearBasedOn.selection = settings_.seedYear;
    ApplyDateTimeRule();
    view_.changeFileFormat = settings_.modifyFormat == 1;
    view_.decimalSeparator.selection = settings_.decSep;
    view_.fieldSeparator.selection = settings_.fieldSeparator;
    ApplySeparatorRule();
    view_.dropFieldsGH = settings_.dropFieldsGH == 1;
    view_.progressText.clear();
    host_.Refresh();
    return true;
}

int ExportDialogModel::OnClose() {
    // Cancel before waiting, so the export thread has ended before the settings are saved;
    // WaitForExport also moves the final results into the view.
    run_.Cancel();
    WaitForExport();
    if (settings_.dirty && SaveExportSettings(settings_) == 0) {
        host_.ShowMessage(kInvalidIniFileMessage, MessageIcon::None);
        return 2;
    }
    return 1;
}

void ExportDialogModel::FillDateTimeList() {
    // With kSeedYearNone the labels without a year are shown.
    const bool withYear = settings_.seedYear != kSeedYearNone;
    view_.dateTimeFormat.items.clear();
    view_.dateTimeValues.clear();
    for (const DateTimeItem& item : kDateTimeItems) {
        view_.dateTimeFormat.items.emplace_back(withYear ? item.withYear : item.withoutYear);
        view_.dateTimeValues.push_back(item.value);
    }
    view_.dateTimeFormat.selection = -1;
    // The first bit of kSelectionOrder found in dateTimeFlags picks the item. For example, flags
    // holding both kDateTimeDdmm and kDateTimeIso select the ISO item, index 3; with no bit set
    // the selection stays -1.
    for (const int bit : kSelectionOrder) {
        if ((settings_.dateTimeFlags & bit) != 0) {
            for (size_t i = 0; i < kDateTimeItems.size(); ++i) {
                if (kDateTimeItems[i].value == bit) {
                    view_.dateTimeFormat.selection = static_cast<int>(i);
                }
            }
            break;
        }
    }
}

void ExportDialogModel::ApplyDateTimeRule() {
    // kDateTimeNotExported shares the flags with the layout bits; when it is set, the format and
    // year lists are disabled.
    const bool exported = (settings_.dateTimeFlags & kDateTimeNotExported) == 0;
    view_.exportDateTime = exported;
    view_.dateTimeFormat.enabled = exported;
    view_.yearBasedOn.enabled = exported;
}

void ExportDialogModel::ApplySeparatorRule() {
    // A comma field separator (1) with a comma decimal separator (0) is switched to a dot decimal
    // separator, so a comma never serves both roles. The decimal list can be changed only when the
    // format change is checked and tab fields are used.
    if (settings_.fieldSeparator == 1 && settings_.decSep == 0) {
        settings_.decSep = 1;
        view_.decimalSeparator.selection = 1;
        settings_.dirty = true;
    }
    view_.decimalSeparator.enabled = view_.changeFileFormat && settings_.fieldSeparator == 0;
    view_.fieldSeparator.enabled = view_.changeFileFormat;
}

void ExportDialogModel::OnDateTimeFormatChanged(int index) {
    if (index < 0 || static_cast<size_t>(index) >= view_.dateTimeValues.size()) {
        return;
    }
    // Only the layout bit is replaced and the not-exported bit is kept, so choosing a format while
    // date/time export is off leaves it off.
    settings_.dateTimeFlags = view_.dateTimeValues[static_cast<size_t>(index)] |
                              (settings_.dateTimeFlags & kDateTimeNotExported);
    view_.dateTimeFormat.selection = index;
    settings_.dirty = true;
    host_.Refresh();
}

void ExportDialogModel::OnExportDateTimeClicked(bool checked) {
    if (checked) {
        settings_.dateTimeFlags &= ~kDateTimeNotExported;
    } else {
        settings_.dateTimeFlags |= kDateTimeNotExported;
    }
    ApplyDateTimeRule();
    settings_.dirty = true;
    host_.Refresh();
}

void ExportDialogModel::OnYearBasedOnChanged(int position) {
    // Positions are kSeedYearPc, kSeedYearFile and kSeedYearNone; the list is refilled because its
    // labels depend on whether a year is written.
    if (position < 0 || position > kSeedYearNone) {
        return;
    }
    settings_.seedYear = position;
    view_.yearBasedOn.selection = position;
    FillDateTimeList();
    settings_.dirty = true;
    host_.Refresh();
}

void ExportDialogModel::OnChangeFileFormatClicked(bool checked) {
    settings_.modifyFormat = checked ? 1 : 0;
    view_.changeFileFormat = checked;
    ApplySeparatorRule();
    settings_.dirty = true;
    host_.Refresh();
}

void ExportDialogModel::OnDecimalSeparatorChanged(int position) {
    if (position < 0 || position > 1) {
        return;
    }
    settings_.decSep = position;
    view_.decimalSeparator.selection = position;
    ApplySeparatorRule();
    settings_.dirty = true;
    host_.Refresh();
}

void ExportDialogModel::OnFieldSeparatorChanged(int position) {
    if (position < 0 || position > 1) {
        return;
    }
    settings_.fieldSeparator = position;
    view_.fieldSeparator.selection = position;
    ApplySeparatorRule();
    settings_.dirty = true;
    host_.Refresh();
}

void ExportDialogModel::OnDropFieldsClicked(bool checked) {
    settings_.dropFieldsGH = checked ? 1 : 0;
    view_.dropFieldsGH = checked;
    settings_.dirty = true;
    host_.Refresh();
}

void ExportDialogModel::SetProgressText(std::string_view text) {
    view_.progressText.assign(text);
    host_.ShowProgressText(text);
}

std::string ExportResultText(const ExportPass& pass, int result, const std::string& outputPath) {
    // Any result other than 1 takes the pass's failure text; only the success text escapes control
    // characters in the path.
    if (result != 1) {
        return pass.Failure(outputPath);
    }
    return FormatText("Exported %d of %d to %s", pass.Exported(), pass.ExportTotal(),
                      EscapeControls(outputPath).c_str());
}

void ExportDialogModel::OnFileOpen() {
    if (view_.running) {
        return;
    }
    const std::optional<std::string> chosen = host_.ChooseDataFile();
    if (!chosen) {
        return;
    }
    // A name typed without its extension still finds its .dat; any other file
    // is refused by name, rather than as a ".dat" the user never chose.
    std::string source = EnsureExtension(*chosen, kOpenDataFileExtension);
    // If adding ".dat" names no existing file, the name is used as typed.
    if (source != *chosen && !FileExists(source, false)) {
        source = *chosen;
    }
    const std::string outputPath = OutputPathFor(source, ExportOptions::From(settings_));
    // An empty output path, or one equal to the source, means no distinct export name could be
    // derived; the refusal goes to the progress text.
    if (outputPath.empty() || outputPath == source) {
        SetProgressText(
            FormatText("Only data files named '*.dat' can be exported:\r\n'%s'", chosen->c_str()));
        return;
    }
    sourcePath_ = source;
    view_.chosenFile = source;
    view_.exportEnabled = true;
    view_.progressPercent = 0;
    view_.progressText.clear();
    host_.Refresh();
}

void ExportDialogModel::OnExport() {
    if (view_.running || sourcePath_.empty()) {
        return;
    }
    const ExportOptions options = ExportOptions::From(settings_);
    // The options are checked before the user is asked anything, so a refused setting never
    // reaches the overwrite question.
    if (const std::string refusal = OptionsRefusal(options); !refusal.empty()) {
        SetProgressText(refusal);
        return;
    }
    const std::string outputPath = OutputPathFor(sourcePath_, options);
    const std::string question = FormatText(
        "Export data from\r\n'%s'\r\n\tto\r\n'%s' ?\r\n[Output file will be overwritten if "
        "it exists.]",
        sourcePath_.c_str(), outputPath.c_str());
    if (!host_.AskYesNo(question)) {
        return;
    }
    // If the run does not start, the view stays idle with no new progress text.
    if (!run_.Start({{sourcePath_, outputPath}}, options, clock_)) {
        return;
    }
    view_.running = true;
    view_.exportEnabled = false;
    view_.progressPercent = 0;
    SetProgressText(FormatText("Exporting '%s'...", sourcePath_.c_str()));
    host_.WatchExport(true);
    host_.Refresh();
}

void ExportDialogModel::OnCancel() {
    run_.Cancel();
}

void ExportDialogModel::OnTick() {
    if (!view_.running) {
        return;
    }
    const ExportRunState state = run_.State();
    if (state.running) {
        // For example, position 512 of size 2048 shows 25 percent; a size of 0 shows 0 rather than
        // dividing by zero.
        const double part =
            state.size == 0 ? 0.0
                            : static_cast<double>(state.position) / static_cast<double>(state.size);
        view_.progressPercent = static_cast<int>(100.0 * part);
        host_.Refresh();
        return;
    }
    // Once the run has stopped, Wait joins it before its results, one per line separated by CR LF,
    // replace the progress text.
    run_.Wait();
    view_.running = false;
    view_.exportEnabled = true;
    view_.progressPercent = 100;
    std::string text;
    for (const std::string& result : state.results) {
        text += (text.empty() ? "" : "\r\n") + result;
    }
    host_.WatchExport(false);
    SetProgressText(text);
    host_.Refresh();
}

void ExportDialogModel::WaitForExport() {
    // Waiting first means OnTick finds the run ended and collects its results; with no export
    // running, OnTick returns at once.
    run_.Wait();
    OnTick();
}

}  // namespace harvold
