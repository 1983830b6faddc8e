/*
 * Connects the options window to the export dialog model: each user action goes to an
 * ExportDialogModel call, and the model answers through the nested Host with messages, yes/no
 * questions, a file choice, progress text and timer start and stop. Present copies the model's
 * view into every widget. While an export runs, the 100 ms timer calls the model's OnTick, and the
 * model decides what Close returns. The model holds references to the dialog's Host and clock, so
 * the member order in the header matters.
 */
#include "ui/export_dlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimer>
#include <QVBoxLayout>

#include "common/clock.h"
#include "export/export_dialog_model.h"
#include "ui/message_box.h"

namespace harvold {

// The window side of the model's questions, messages and progress.
class ExportDialog::Host : public ExportDialogHost {
  public:
    // The Host belongs to the dialog's host_, so the reference stays valid for as long as the Host
    // does.
    explicit Host(ExportDialog& dialog) : dialog_(dialog) {}

    void ShowMessage(const std::string& text, MessageIcon icon) override {
        harvold::ShowMessage(
            &dialog_, text,
            icon == MessageIcon::Warning ? QMessageBox::Warning : QMessageBox::NoIcon);
    }
    bool AskYesNo(const std::string& question) override {
        return harvold::AskYesNo(&dialog_, question, QMessageBox::Question);
    }
    // A chooser set through SetDataFileChooser replaces the file dialog entirely, so tests never
    // open a real window.
    std::optional<std::string> ChooseDataFile() override {
        if (dialog_.dataFileChooser_) {
            return dialog_.dataFileChooser_();
        }
        // A path with a file name opens the chooser on that file.
        const QString start = dialog_.preselected_.empty()
                                  ? QDir::currentPath()
                                  : QString::fromStdString(dialog_.preselected_);
        const QString chosen =
            QFileDialog::getOpenFileName(&dialog_, QString::fromLatin1(kOpenDataFileTitle), start,
                                         QString::fromLatin1(kOpenDataFileFilter));
        // The file dialog returns an empty name when the user cancels, and the model receives that
        // as no choice.
        if (chosen.isEmpty()) {
            return std::nullopt;
        }
        return chosen.toStdString();
    }
    void ShowProgressText(std::string_view text) override {
        dialog_.progress_->setText(WidgetText(std::string(text)));
    }
    // The timer is the only thing that drives OnTick, so the model sees the export's progress only
    // between these two calls.
    void WatchExport(bool running) override {
        if (running) {
            dialog_.tick_->start();
        } else {
            dialog_.tick_->stop();
        }
    }
    // Present reads model_->View(), and model_ is set only after the model has been built, so a
    // Refresh that comes earlier updates nothing.
    void Refresh() override {
        if (dialog_.model_) {
            dialog_.Present();
        }
    }

  private:
    ExportDialog& dialog_;
};

// A nonzero answer from the model's check is returned as it stands, without the dialog being
// shown. A failed Initialise returns 2. After exec, 1 means the model's OnClose returned 1, and
// anything else gives 2.
int ExportDialog::OpenExportDialog(InstrumentType instrument, const std::string& iniPath,
                                   QWidget* parent, const std::string& preselected) {
    ExportDialog dialog(instrument, iniPath, parent);
    dialog.preselected_ = preselected;
    const int refused = ExportDialogModel::CheckBeforeOpening(instrument, iniPath, *dialog.host_);
    if (refused != 0) {
        return refused;
    }
    if (!dialog.Initialise()) {
        return 2;
    }
    return dialog.exec() == Accepted ? 1 : 2;
}

// clock_ and host_ are created here, before the body builds model_ from them. Members are
// destroyed in reverse order of declaration, so model_ goes first and never holds a dangling
// reference.
ExportDialog::ExportDialog(InstrumentType instrument, const std::string& iniPath, QWidget* parent)
    : QDialog(parent),
      clock_(std::make_unique<SystemClock>()),
      host_(std::make_unique<Host>(*this)) {
    setWindowTitle(QStringLiteral("Export Data Files"));

    exportDateTime_ = new QCheckBox(QStringLiteral("Export &Date/Time"));
    exportDateTime_->setObjectName(QStringLiteral("exportDateTime"));
    dateTimeFormat_ = new QComboBox;
    dateTimeFormat_->setObjectName(QStringLiteral("dateTimeFormat"));
    yearBasedOn_ = new QComboBox;
    yearBasedOn_->setObjectName(QStringLiteral("yearBasedOn"));
    auto* dateTime = new QGroupBox(QStringLiteral("Date/Time"));
    auto* dateTimeLayout = new QFormLayout(dateTime);
    dateTimeLayout->addRow(exportDateTime_);
    dateTimeLayout->addRow(QStringLiteral("Date &Time Format"), dateTimeFormat_);
    dateTimeLayout->addRow(QStringLiteral("&Year based on"), yearBasedOn_);

    changeFileFormat_ = new QCheckBox(QStringLiteral("Change File Format"));
    changeFileFormat_->setObjectName(QStringLiteral("changeFileFormat"));
    fieldSeparator_ = new QComboBox;
    fieldSeparator_->setObjectName(QStringLiteral("fieldSeparator"));
    decimalSeparator_ = new QComboBox;
    decimalSeparator_->setObjectName(QStringLiteral("decimalSeparator"));
    dropFieldsGH_ = new QCheckBox(QStringLiteral("Drop Fields G and H if WID7 or DYK2"));
    dropFieldsGH_->setObjectName(QStringLiteral("dropFieldsGH"));
    auto* format = new QGroupBox(QStringLiteral("Export File Format"));
    auto* formatLayout = new QFormLayout(format);
    formatLayout->addRow(changeFileFormat_);
    formatLayout->addRow(QStringLiteral("Field Separator"), fieldSeparator_);
    formatLayout->addRow(QStringLiteral("Decimal Separator [10.5 or 10,5]"), decimalSeparator_);
    formatLayout->addRow(dropFieldsGH_);

    progress_ = new QLabel;
    progress_->setObjectName(QStringLiteral("progress"));
    progress_->setTextFormat(Qt::PlainText);
    progress_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    progress_->setWordWrap(true);
    progress_->setFrameShape(QFrame::StyledPanel);
    progress_->setMinimumSize(320, 120);

    chosenFile_ = new QLabel(QStringLiteral("No data file chosen: File > Open"));
    chosenFile_->setObjectName(QStringLiteral("chosenFile"));
    chosenFile_->setTextFormat(Qt::PlainText);
    chosenFile_->setWordWrap(true);
    progressBar_ = new QProgressBar;
    progressBar_->setObjectName(QStringLiteral("progressBar"));
    progressBar_->setRange(0, 100);
    progressBar_->setValue(0);

    export_ = new QPushButton(QStringLiteral("&Export"));
    export_->setObjectName(QStringLiteral("export"));
    // As the default button, Export is what Enter presses when the focus is not on another button.
    export_->setDefault(true);
    // These lambdas run only on a click, after model_ has been set further down, so connecting
    // them before it exists is harmless.
    connect(export_, &QPushButton::clicked, this, [this] { model_->OnExport(); });
    cancel_ = new QPushButton(QStringLiteral("C&ancel"));
    cancel_->setObjectName(QStringLiteral("cancel"));
    connect(cancel_, &QPushButton::clicked, this, [this] { model_->OnCancel(); });
    auto* close = new QPushButton(QStringLiteral("&Close"));
    close->setObjectName(QStringLiteral("close"));
    connect(close, &QPushButton::clicked, this, &ExportDialog::CloseDialog);
    tick_ = new QTimer(this);
    tick_->setInterval(100);
    connect(tick_, &QTimer::timeout, this, [this] { model_->OnTick(); });

    auto* menuBar = new QMenuBar(this);
    QMenu* file = menuBar->addMenu(QStringLiteral("&File"));
    QAction* open = file->addAction(QStringLiteral("&Open"));
    open->setObjectName(QStringLiteral("open"));
    connect(open, &QAction::triggered, this, [this] { model_->OnFileOpen(); });

    auto* options = new QVBoxLayout;
    options->addWidget(dateTime);
    options->addWidget(format);
    auto* right = new QVBoxLayout;
    right->addWidget(chosenFile_);
    right->addWidget(progress_, 1);
    right->addWidget(progressBar_);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(export_);
    buttons->addWidget(cancel_);
    buttons->addWidget(close);
    right->addLayout(buttons);
    auto* layout = new QHBoxLayout(this);
    layout->setMenuBar(menuBar);
    layout->addLayout(options);
    layout->addLayout(right, 1);

    // model_ has to exist before the option signals below are connected, because their lambdas
    // call it.
    model_ = std::make_unique<ExportDialogModel>(*host_, *clock_, instrument, iniPath);

    // clicked and activated are emitted only for the user's own actions, so setChecked and
    // setCurrentIndex in Present do not send changes back to the model.
    connect(exportDateTime_, &QCheckBox::clicked, this,
            [this](bool checked) { model_->OnExportDateTimeClicked(checked); });
    connect(dateTimeFormat_, &QComboBox::activated, this,
            [this](int index) { model_->OnDateTimeFormatChanged(index); });
    connect(yearBasedOn_, &QComboBox::activated, this,
            [this](int position) { model_->OnYearBasedOnChanged(position); });
    connect(changeFileFormat_, &QCheckBox::clicked, this,
            [this](bool checked) { model_->OnChangeFileFormatClicked(checked); });
    connect(fieldSeparator_, &QComboBox::activated, this,
            [this](int position) { model_->OnFieldSeparatorChanged(position); });
    connect(decimalSeparator_, &QComboBox::activated, this,
            [this](int position) { model_->OnDecimalSeparatorChanged(position); });
    connect(dropFieldsGH_, &QCheckBox::clicked, this,
            [this](bool checked) { model_->OnDropFieldsClicked(checked); });
}

// Defined here because destroying the unique_ptr members needs the complete Host and
// ExportDialogModel types, which only this file has.
ExportDialog::~ExportDialog() = default;

bool ExportDialog::Initialise() {
    return model_->OnInitDialog();
}

// Escape and the close box both go through CloseDialog, so the model decides the result either
// way.
void ExportDialog::reject() {
    CloseDialog();
}

void ExportDialog::CloseDialog() {
    // Only an OnClose result of 1 counts as Accepted, which OpenExportDialog then reports as 1.
    done(model_->OnClose() == 1 ? Accepted : Rejected);
}

void ExportDialog::PresentList(QComboBox* list, const DropDownList& view) {
    // Clearing the list and filling it again would emit index-change signals, and the blocker
    // holds them back until the function returns.
    const QSignalBlocker blocker(list);
    list->clear();
    for (const std::string& item : view.items) {
        list->addItem(WidgetText(item));
    }
    list->setCurrentIndex(view.selection);
    list->setEnabled(view.enabled);
}

void ExportDialog::Present() {
    const ExportDialogView& view = model_->View();
    PresentList(dateTimeFormat_, view.dateTimeFormat);
    PresentList(yearBasedOn_, view.yearBasedOn);
    PresentList(fieldSeparator_, view.fieldSeparator);
    PresentList(decimalSeparator_, view.decimalSeparator);
    exportDateTime_->setChecked(view.exportDateTime);
    changeFileFormat_->setChecked(view.changeFileFormat);
    dropFieldsGH_->setChecked(view.dropFieldsGH);
    progress_->setText(WidgetText(view.progressText));
    // The label keeps its "No data file chosen" hint until the model reports a file.
    if (!view.chosenFile.empty()) {
        chosenFile_->setText(WidgetText("Data file: " + view.chosenFile));
    }
    export_->setEnabled(view.exportEnabled);
    // Cancel can be pressed only while an export is running.
    cancel_->setEnabled(view.running);
    progressBar_->setValue(view.progressPercent);
}

}  // namespace harvold
