/*
 * Edits the instrument, serial port, options and three logging numbers. Every value is kept in a
 * PreferencesLogic, and the widgets only mirror it. Checkboxes and combo boxes write into the
 * logic at once. The number fields are checked when a field loses focus, deferred by a zero timer,
 * and again on OK. The port is checked only on OK or when saving from Cancel. A file-system
 * watcher on the device folders refreshes the port list while the dialog is open. OK commits the
 * numbers, then the port, then saves. Cancel, Escape and the close box offer to save when anything
 * changed.
 */
#include "ui/preferences_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QFocusEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <map>

#include "ui/graph_options_dialog.h"
#include "ui/help_viewer.h"
#include "ui/message_box.h"

namespace harvold {
namespace {

// Not auto-default, so Enter in a field presses only the button made default (OK), not whichever
// button last had the focus.
QPushButton* Button(const char* text, const char* name) {
    auto* button = new QPushButton(QString::fromLatin1(text));
    button->setObjectName(QString::fromLatin1(name));
    button->setAutoDefault(false);
    return button;
}

// Only limits typing to 12 characters; whether the value is acceptable is decided by the logic.
QLineEdit* NumberEdit(const char* name) {
    auto* edit = new QLineEdit;
    edit->setObjectName(QString::fromLatin1(name));
    edit->setMaxLength(12);
    return edit;
}

// The field's enum value doubles as its slot in numbers_.
size_t Index(NumberField field) {
    return static_cast<size_t>(field);
}

}  // namespace

PreferencesDialog::PreferencesDialog(const PreferenceSettings& settings, QWidget* parent,
                                     const SystemRoots& roots)
    : QDialog(parent), logic_(settings, roots) {
    // Widgets start from the logic's settings rather than from the argument, so they show what the
    // logic holds.
    const PreferenceSettings& shown = logic_.settings();

    instrument_ = new QComboBox;
    instrument_->setObjectName(QStringLiteral("instrument"));
    for (const std::string& name : InstrumentNames()) {
        instrument_->addItem(WidgetText(name));
    }
    // The combo position is taken as the instrument's number, so InstrumentNames must be in the
    // same order as the values ToInt gives.
    instrument_->setCurrentIndex(ToInt(shown.instrument));
    // activated fires only on a user's choice, not on setCurrentIndex above, so building the
    // dialog never runs OnInstrumentChosen.
    connect(instrument_, &QComboBox::activated, this, &PreferencesDialog::OnInstrumentChosen);

    // The devices present, and room to type any other path.
    port_ = new QComboBox;
    port_->setObjectName(QStringLiteral("port"));
    port_->setEditable(true);
    // Typing a path does not add it to the list; ShowPorts rebuilds the list from the logic alone.
    port_->setInsertPolicy(QComboBox::NoInsert);
    port_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    port_->setMinimumContentsLength(40);
    port_->setToolTip(
        QStringLiteral("The serial device of the instrument. A /dev/serial/by-id/ name stays the "
                       "same when the adapter is plugged in again."));
    ShowPorts();
    // Set after the list is filled; later rebuilds keep this text, because ShowPorts restores
    // whatever the box held.
    port_->setEditText(QString::fromStdString(logic_.PortPath()));
    // The list shows descriptions; the box keeps only the path.
    connect(port_, &QComboBox::activated, this,
            [this](int position) { port_->setEditText(port_->itemData(position).toString()); });
    // Adapters plugged in or out while the dialog is open join or leave the list.
    deviceFolders_ = new QFileSystemWatcher(this);
    // This slot and the one added in WatchDeviceFolders both run on each change; this one rescans
    // and rebuilds the list.
    connect(deviceFolders_, &QFileSystemWatcher::directoryChanged, this, [this] {
        logic_.RefreshPorts();
        ShowPorts();
    });
    WatchDeviceFolders(roots);

    saveOrgFile_ = new QCheckBox(QStringLiteral("Generate org file"));
    saveOrgFile_->setObjectName(QStringLiteral("saveOrgFile"));
    // The settings hold these flags as integers, and only 1 counts as checked.
    saveOrgFile_->setChecked(shown.saveOrgFile == 1);
    connect(saveOrgFile_, &QCheckBox::clicked, this,
            [this](bool checked) { logic_.SetSaveOrgFile(checked); });

    resumeLogging_ = new QCheckBox(QStringLiteral("Resume logging when the instrument comes back"));
    resumeLogging_->setObjectName(QStringLiteral("resumeLogging"));
    resumeLogging_->setChecked(shown.resumeLogging == 1);
    connect(resumeLogging_, &QCheckBox::clicked, this,
            [this](bool checked) { logic_.SetResumeLogging(checked); });

    decimalSeparator_ = new QComboBox;
    decimalSeparator_->setObjectName(QStringLiteral("decimalSeparator"));
    decimalSeparator_->addItem(QStringLiteral("'.' [dot]"));
    decimalSeparator_->addItem(QStringLiteral("',' [comma]"));
    // Position 0 is the dot and 1 the comma, the same numbering as decimalSepIndex.
    decimalSeparator_->setCurrentIndex(shown.decimalSepIndex);
    connect(decimalSeparator_, &QComboBox::activated, this,
            [this](int position) { logic_.SelectDecimalSeparator(position); });

    numbers_[Index(NumberField::Interval)] = NumberEdit("interval");
    numbers_[Index(NumberField::Frequency)] = NumberEdit("frequency");
    numbers_[Index(NumberField::RecordsPerBlock)] = NumberEdit("recordsPerBlock");
    // Each field gets the event filter, so eventFilter sees when the user leaves it.
    for (NumberField field : kNumberFields) {
        Edit(field)->setText(QString::fromStdString(logic_.NumberText(field)));
        Edit(field)->installEventFilter(this);
    }
    recordingBlocks_ = new QCheckBox(QStringLiteral("Enable Recording Blocks"));
    recordingBlocks_->setObjectName(QStringLiteral("recordingBlocks"));
    recordingBlocks_->setChecked(shown.recordingBlocks == 1);
    // Turning blocks on or off changes which number fields apply, so their enabled states are
    // shown again at once.
    connect(recordingBlocks_, &QCheckBox::clicked, this, [this](bool checked) {
        logic_.SetRecordingBlocks(checked);
        ShowLoggingControls();
    });

    auto* logging = new QGroupBox(QStringLiteral("Logging (seconds)"));
    auto* loggingLayout = new QFormLayout(logging);
    loggingLayout->addRow(QStringLiteral("Record/Block Interval"), Edit(NumberField::Interval));
    loggingLayout->addRow(recordingBlocks_);
    loggingLayout->addRow(QStringLiteral("Frequency"), Edit(NumberField::Frequency));
    loggingLayout->addRow(QStringLiteral("Records per Block"), Edit(NumberField::RecordsPerBlock));
    loggingLayout->addRow(resumeLogging_);

    auto* general = new QFormLayout;
    general->addRow(QStringLiteral("&Instrument Type"), instrument_);
    general->addRow(QStringLiteral("Serial &port"), port_);
    general->addRow(saveOrgFile_);
    general->addRow(QStringLiteral("&Decimal separator [0.1 or 0,1]"), decimalSeparator_);

    auto* graphing = Button("&Graphing Options", "graphingOptions");
    auto* help = Button("&Help", "help");
    ok_ = Button("&OK", "ok");
    // As the default button, OK is pressed by Enter in any field and runs the full check and save.
    ok_->setDefault(true);
    cancel_ = Button("&Cancel", "cancel");
    connect(graphing, &QPushButton::clicked, this, &PreferencesDialog::OnGraphingOptions);
    connect(help, &QPushButton::clicked, this,
            [this] { HelpViewer::ShowTopic(HelpTopic::Preferences, this); });
    // Installed on the whole dialog, so the help key works from any field.
    HelpViewer::InstallHelpKey(this, HelpTopic::Preferences);
    connect(ok_, &QPushButton::clicked, this, &PreferencesDialog::OnOk);
    // Cancel goes through the overridden reject, the same path as Escape and the close box.
    connect(cancel_, &QPushButton::clicked, this, &PreferencesDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(graphing);
    buttons->addWidget(help);
    buttons->addStretch();
    buttons->addWidget(ok_);
    buttons->addWidget(cancel_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(general);
    layout->addWidget(logging);
    layout->addLayout(buttons);

    // Sets the enabled states and the title from the logic, once every widget they touch exists.
    ShowLoggingControls();
}

QLineEdit* PreferencesDialog::Edit(NumberField field) const {
    return numbers_[Index(field)];
}

void PreferencesDialog::ShowLoggingControls() {
    // The logic decides which controls apply to the chosen instrument and block setting; the title
    // comes from it too and can change with the instrument.
    const LoggingControls controls = logic_.Controls();
    Edit(NumberField::Interval)->setEnabled(controls.interval);
    recordingBlocks_->setEnabled(controls.recordingBlocks);
    Edit(NumberField::Frequency)->setEnabled(controls.frequency);
    Edit(NumberField::RecordsPerBlock)->setEnabled(controls.recordsPerBlock);
    setWindowTitle(WidgetText(logic_.Title()));
}

void PreferencesDialog::OnInstrumentChosen(int position) {
    // A false result brings the not-saved warning, shown after the controls already match the new
    // instrument.
    const bool saved = logic_.SelectInstrument(position);
    ShowLoggingControls();
    if (!saved) {
        WarnNotSaved();
    }
}

void PreferencesDialog::OnGraphingOptions() {
    // Run gives nothing when the user cancels, and the logic is then left as it was.
    if (const std::optional<GraphOptions> edited =
            GraphOptionsDialog::Run(logic_.settings(), logic_.GraphOptionsToEdit(), this)) {
        logic_.ApplyGraphOptions(*edited);
    }
}

bool PreferencesDialog::CommitTypedNumbers() {
    std::map<NumberField, std::string> texts;
    for (NumberField field : kNumberFields) {
        texts[field] = Edit(field)->text().toStdString();
    }
    // The validating flag stays set while any refusal box is open, and is cleared whether or not a
    // field was refused.
    logic_.SetValidating(true);
    // All three texts go in at once; a refused field, if any, is named and then refused.
    const std::optional<NumberField> refused = logic_.CommitNumbers(texts);
    if (refused) {
        Refuse(*refused);
    }
    logic_.SetValidating(false);
    return !refused;
}

void PreferencesDialog::ShowPorts() {
    // The box's text is kept across clear() so that a rebuild of the list does not wipe what the
    // user typed.
    const QString typed = port_->currentText();
    port_->clear();
    for (const PortChoice& choice : logic_.Ports()) {
        port_->addItem(QString::fromStdString(choice.text), QString::fromStdString(choice.path));
    }
    port_->setEditText(typed);
}

void PreferencesDialog::WatchDeviceFolders(const SystemRoots& roots) {
    // by-id appears with the first adapter: /dev itself changes then, and the
    // folder below is watched from the next refresh on.
    for (const std::string& folder : {roots.dev, roots.dev + "/serial/by-id"}) {
        // Only folders that exist now are added: QFileSystemWatcher does not watch paths that are
        // missing.
        if (QFileInfo(QString::fromStdString(folder)).isDir()) {
            deviceFolders_->addPath(QString::fromStdString(folder));
        }
    }
    // Runs on every change of a watched folder and adds by-id once it exists; a folder already
    // watched is skipped.
    connect(deviceFolders_, &QFileSystemWatcher::directoryChanged, this,
            [this, byId = roots.dev + "/serial/by-id"] {
                const QString folder = QString::fromStdString(byId);
                if (!deviceFolders_->directories().contains(folder) && QFileInfo(folder).isDir()) {
                    deviceFolders_->addPath(folder);
                }
            });
}

std::string PreferencesDialog::ChosenPort() const {
    // Trimmed, so spaces typed around a path are not part of it.
    const QString text = port_->currentText().trimmed();
    // A description picked from the list and left in the box names its device.
    const int listed = port_->findText(text);
    // A text equal to a listed description gives that item's data, the device path; any other text
    // is taken as the path itself.
    return (listed >= 0 ? port_->itemData(listed).toString() : text).toStdString();
}

bool PreferencesDialog::CommitPort() {
    const std::string path = ChosenPort();
    // An unchanged port is not checked again, so a saved port whose adapter is unplugged does not
    // hold up OK.
    if (path == logic_.PortPath()) {
        return true;
    }
    bool keep = true;
    // No problem message means the path is kept without asking.
    if (const std::optional<std::string> problem = PortPathProblem(path)) {
        // An adapter unplugged just now may be the right choice all the same;
        // the default answer is to look again.
        if (path.empty()) {
            // An empty path cannot be kept: the user gets only a warning, no choice.
            ShowMessage(this, *problem, QMessageBox::Warning);
            keep = false;
        } else {
            keep = AskYesNo(this, *problem + "\r\n\r\nKeep it as the serial port?",
                            QMessageBox::Warning, QMessageBox::No);
        }
    }
    // The focus goes back to the port with its text selected, ready to retype, and the caller
    // stays in the dialog.
    if (!keep) {
        port_->setFocus();
        port_->lineEdit()->selectAll();
        return false;
    }
    logic_.SetPortPath(path);
    return true;
}

void PreferencesDialog::OnOk() {
    // Numbers first, then the port: a refused number means the port is not checked and nothing is
    // saved.
    if (!CommitTypedNumbers() || !CommitPort()) {
        return;
    }
    // A failed save only warns; the dialog is still accepted, holding the values in the logic.
    SaveOrWarn();
    accept();
}

void PreferencesDialog::reject() {
    // The port counts as a change only when the chosen path differs; everything else counts
    // through the logic's dirty flag.
    const bool portChanged = ChosenPort() != logic_.PortPath();
    if ((logic_.dirty() || portChanged) &&
        AskOkCancel(this, "Save Changes?", QMessageBox::NoIcon)) {
        if (!CommitTypedNumbers() || !CommitPort()) {
            return;
        }
        SaveOrWarn();
    }
    QDialog::reject();
}

void PreferencesDialog::SaveOrWarn() {
    if (!logic_.Save()) {
        WarnNotSaved();
    }
}

void PreferencesDialog::WarnNotSaved() {
    ShowMessage(this, SettingsNotSavedMessage(logic_.settings().iniPath), QMessageBox::Warning);
}

void PreferencesDialog::Refuse(NumberField field) {
    // OK means correct it: the focus returns to the field with its text selected. Cancel puts back
    // the logic's text for the field.
    if (AskOkCancel(this, NumberFieldMessage(field), QMessageBox::Warning)) {
        Edit(field)->setFocus();
        Edit(field)->selectAll();
    } else {
        Edit(field)->setText(QString::fromStdString(logic_.NumberText(field)));
    }
}

bool PreferencesDialog::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusOut) {
        // The cast holds because every FocusOut event Qt sends is a QFocusEvent.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        // Another window taking the focus is no move to another field.
        const bool leftField =
            reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason;
        QWidget* target = QApplication::focusWidget();
        // The widget now holding the focus is sorted into Cancel, OK or other, so the logic can
        // decide whether a check is due.
        const FocusTarget to = target == cancel_ ? FocusTarget::CancelButton
                               : target == ok_   ? FocusTarget::OkButton
                                                 : FocusTarget::Other;
        for (NumberField field : kNumberFields) {
            // Only the field that lost the focus is checked, and only when the logic wants a check
            // for where the focus went.
            if (watched == Edit(field) && leftField && logic_.CheckOnFocusLoss(to)) {
                // After the focus change has finished, so the refusal may move it back.
                QTimer::singleShot(0, this, [this, field] { CheckAfterFocusLoss(field); });
            }
        }
    }
    // Every event is passed on; the filter never stops a focus change.
    return QDialog::eventFilter(watched, event);
}

void PreferencesDialog::CheckAfterFocusLoss(NumberField field) {
    // A dialog already closed skips the check, and an accepted text ends here too.
    if (!isVisible() || logic_.CommitNumber(field, Edit(field)->text().toStdString())) {
        return;
    }
    // The refusal may move the focus back into the field, which is why this runs from the zero
    // timer.
    Refuse(field);
}

}  // namespace harvold
