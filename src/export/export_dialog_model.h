#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/clock.h"
#include "common/message_icon.h"
#include "datafile/data_file_reader.h"
#include "export/export_formatter.h"
#include "export/export_pass.h"
#include "export/export_run.h"
#include "settings/export_settings.h"

// The rules of the "Export Data Files" dialog without any toolkit: what its
// lists hold, what is selected, checked and enabled, how each change alters
// the settings, the file chosen with File > Open and its export. The dialog
// window only presents the view and forwards the user's actions.

namespace harvold {

inline constexpr const char* kOpenDataFileTitle = "Open Transfer Data File...";
inline constexpr const char* kOpenDataFileFilter = "Data Files (*.dat)";
inline constexpr const char* kOpenDataFilePattern = "*.dat";
inline constexpr const char* kOpenDataFileExtension = "dat";

// What the dialog needs from the window around it.
class ExportDialogHost {
  public:
    virtual ~ExportDialogHost() = default;
    virtual void ShowMessage(const std::string& text, MessageIcon icon) = 0;
    virtual bool AskYesNo(const std::string& question) = 0;
    // The open-file dialog; nullopt when cancelled.
    virtual std::optional<std::string> ChooseDataFile() = 0;
    // The progress text changed; show it.
    virtual void ShowProgressText(std::string_view text) = 0;
    // While an export runs (on a thread of its own), call OnTick now and then.
    virtual void WatchExport(bool running) = 0;
    // Lists, selections or enabling changed; present View() again.
    virtual void Refresh() = 0;
};

struct DropDownList {
    std::vector<std::string> items;
    int selection = -1;  // -1: nothing selected
    bool enabled = true;
};

struct ExportDialogView {
    DropDownList dateTimeFormat;  // item values in dateTimeValues
    std::vector<int> dateTimeValues;
    bool exportDateTime = true;
    DropDownList yearBasedOn;
    bool changeFileFormat = false;
    DropDownList decimalSeparator;
    DropDownList fieldSeparator;
    bool dropFieldsGH = true;
    std::string progressText;
    std::string chosenFile;  // the data file Export exports
    bool exportEnabled = false;
    bool running = false;  // an export runs: Cancel stops it
    int progressPercent = 0;
};

// The progress text an export pass ends with: the count and where it went, or,
// when nothing was written, what failed, where and why.
std::string ExportResultText(const ExportPass& pass, int result, const std::string& outputPath);

class ExportDialogModel {
  public:
    ExportDialogModel(ExportDialogHost& host, const Clock& clock, InstrumentType instrument,
                      std::string iniPath);

    // The checks before the dialog opens: 0 when it may open; otherwise the
    // warning has been shown and 2 is the result.
    static int CheckBeforeOpening(InstrumentType instrument, const std::string& iniPath,
                                  ExportDialogHost& host);

    // False when the settings file is invalid: the dialog ends with result 2.
    bool OnInitDialog();
    // Saves the settings when they changed; returns the dialog's result.
    int OnClose();
    // Chooses the data file to export; nothing is read yet.
    void OnFileOpen();
    // Checks and exports the chosen file on a thread of its own.
    void OnExport();
    // Stops the export; it leaves no output, an earlier one as it was.
    void OnCancel();
    // Takes the export's progress, and its result once it ended.
    void OnTick();
    // Waits for a running export to end, and takes its result.
    void WaitForExport();
    void OnDateTimeFormatChanged(int index);
    void OnExportDateTimeClicked(bool checked);
    void OnYearBasedOnChanged(int position);
    void OnChangeFileFormatClicked(bool checked);
    void OnDecimalSeparatorChanged(int position);
    void OnFieldSeparatorChanged(int position);
    void OnDropFieldsClicked(bool checked);

    const ExportDialogView& View() const { return view_; }
    const ExportSettings& Settings() const { return settings_; }
    const std::string& SourcePath() const { return sourcePath_; }
    InstrumentType Instrument() const { return instrument_; }

  private:
    void SetProgressText(std::string_view text);
    void FillDateTimeList();
    void ApplyDateTimeRule();
    void ApplySeparatorRule();

    ExportDialogHost& host_;
    const Clock& clock_;
    InstrumentType instrument_;
    ExportSettings settings_;
    std::string sourcePath_;
    ExportDialogView view_;
    ExportRun run_;
};

}  // namespace harvold
