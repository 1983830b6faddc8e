#pragma once

#include <QDialog>
#include <array>
#include <string>

#include "settings/preference_settings.h"
#include "settings/preferences_logic.h"

class QCheckBox;
class QComboBox;
class QFileSystemWatcher;
class QLineEdit;
class QPushButton;

namespace harvold {

// File > Preferences: instrument, serial port, raw copy, decimal separator and the
// logging settings, with the graph options one button away. It loads the
// settings file of the record it is given when it opens and saves on OK.
class PreferencesDialog : public QDialog {
    Q_OBJECT

  public:
    explicit PreferencesDialog(const PreferenceSettings& settings, QWidget* parent = nullptr,
                               const SystemRoots& roots = {});

    // The accepted values, once the dialog ended with Accepted.
    const PreferenceSettings& settings() const { return logic_.settings(); }

    // Escape and the close box leave as Cancel does: with the offer to save.
    void reject() override;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void ShowLoggingControls();
    void OnInstrumentChosen(int position);
    void OnGraphingOptions();
    void OnOk();
    void ShowPorts();
    void WatchDeviceFolders(const SystemRoots& roots);
    // The path typed or picked, without the list's description.
    std::string ChosenPort() const;
    // Takes the chosen port; false (after saying why) when the user looks again.
    bool CommitPort();
    // Checks the typed numbers as OK does; false (after the refusal) when one fails.
    bool CommitTypedNumbers();
    void CheckAfterFocusLoss(NumberField field);
    void Refuse(NumberField field);
    void SaveOrWarn();
    void WarnNotSaved();
    QLineEdit* Edit(NumberField field) const;

    PreferencesLogic logic_;
    QComboBox* instrument_ = nullptr;
    QComboBox* port_ = nullptr;
    QFileSystemWatcher* deviceFolders_ = nullptr;
    QCheckBox* saveOrgFile_ = nullptr;
    QCheckBox* resumeLogging_ = nullptr;
    QComboBox* decimalSeparator_ = nullptr;
    QCheckBox* recordingBlocks_ = nullptr;
    std::array<QLineEdit*, 3> numbers_{};
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
};

}  // namespace harvold
