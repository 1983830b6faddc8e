#pragma once

#include <QDialog>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "instrument/instrument_catalogue.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

namespace harvold {

class ExportDialogModel;
class SystemClock;
struct DropDownList;

// File > Export: the export options, File > Open to choose a data file, and
// Export to check and export it on a thread of its own, with a progress bar
// and Cancel. The rules live in the export dialog model; this window presents
// them and forwards the user's actions.
class ExportDialog : public QDialog {
    Q_OBJECT

  public:
    // The checks before opening (instrument, settings file), then the dialog.
    // Returns the dialog's result: 1 after Close, 2 when it did not open or the
    // settings file turned out invalid. `preselected` (a data file under
    // review) is the file File > Open offers first.
    static int OpenExportDialog(InstrumentType instrument, const std::string& iniPath,
                                QWidget* parent, const std::string& preselected = {});

    ExportDialog(InstrumentType instrument, const std::string& iniPath, QWidget* parent = nullptr);
    ~ExportDialog() override;

    // Loads the options; false (after the message) when the settings file is invalid.
    bool Initialise();

    // Escape and the close box close as the Close button does.
    void reject() override;

    // Answers the open-file dialog in the user's place while set (tests).
    using DataFileChooser = std::function<std::optional<std::string>()>;
    void SetDataFileChooser(DataFileChooser chooser) { dataFileChooser_ = std::move(chooser); }

  private:
    class Host;

    void Present();
    static void PresentList(QComboBox* list, const DropDownList& view);
    void CloseDialog();

    DataFileChooser dataFileChooser_;
    std::string preselected_;
    std::unique_ptr<SystemClock> clock_;
    std::unique_ptr<Host> host_;
    std::unique_ptr<ExportDialogModel> model_;
    QLabel* progress_ = nullptr;
    QLabel* chosenFile_ = nullptr;
    QPushButton* export_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QProgressBar* progressBar_ = nullptr;
    QTimer* tick_ = nullptr;
    QCheckBox* exportDateTime_ = nullptr;
    QComboBox* dateTimeFormat_ = nullptr;
    QComboBox* yearBasedOn_ = nullptr;
    QCheckBox* changeFileFormat_ = nullptr;
    QComboBox* fieldSeparator_ = nullptr;
    QComboBox* decimalSeparator_ = nullptr;
    QCheckBox* dropFieldsGH_ = nullptr;
};

}  // namespace harvold
