/*
 * Builds the logging-option question from the kButtons table as a grid of buttons, each with its
 * description beside it. Every button calls Choose, which stores that row's option and ends the
 * dialog with that row's result code, so the caller reads option() after the dialog returns.
 */
#include "ui/logging_option_dialog.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <algorithm>
#include <array>
#include <vector>

namespace harvold {
namespace {

// One table row: the object name, the button text with its & shortcut letter, the description, and
// the option and result that choosing it gives.
struct OptionButton {
    const char* name;
    const char* text;
    const char* description;
    LoggingOption option;
    QDialog::DialogCode result;
};

// Rows appear top to bottom in this order; Cancel carries ViewOnly, so option() after a rejection
// equals the initial value.
constexpr std::array<OptionButton, 5> kButtons = {{
    {"autoLogging", "&Auto Logging", "Log using Intervals defined in Preferences",
     LoggingOption::AutoLogging, QDialog::Accepted},
    {"manualLogging", "&Manual Logging", "Records only taken by Record Button ",
     LoggingOption::ManualLogging, QDialog::Accepted},
    {"captureAll", "Ca&pture All Records", "Log (Capture) all Records", LoggingOption::CaptureAll,
     QDialog::Accepted},
    {"viewOnly", "&View Only", "Transmitted Data is Displayed Only", LoggingOption::ViewOnly,
     QDialog::Accepted},
    {"cancel", "&Cancel", "", LoggingOption::ViewOnly, QDialog::Rejected},
}};

}  // namespace

LoggingOptionDialog::LoggingOptionDialog(QWidget* parent) : NoEscapeDialog(parent) {
    setWindowTitle(QStringLiteral("Select Logging Option"));
    auto* layout = new QGridLayout(this);
    int row = 0;
    std::vector<QPushButton*> buttons;
    for (const OptionButton& entry : kButtons) {
        auto* button = new QPushButton(QString::fromLatin1(entry.text));
        buttons.push_back(button);
        button->setObjectName(QString::fromLatin1(entry.name));
        // A focused button does not become the default that Enter presses.
        button->setAutoDefault(false);
        connect(button, &QPushButton::clicked, this,
                [this, entry] { Choose(entry.option, entry.result); });
        layout->addWidget(button, row, 0);
        layout->addWidget(new QLabel(QString::fromLatin1(entry.description)), row, 1);
        ++row;
    }
    // The longest text gets room around it, as the others do in the common width.
    int width = 0;
    for (const QPushButton* button : buttons) {
        width = std::max(width, button->sizeHint().width());
    }
    // For example, a widest hint of 150 pixels and an average character of 7 pixels gives 178
    // pixels for every button.
    width += 4 * fontMetrics().averageCharWidth();
    for (QPushButton* button : buttons) {
        button->setMinimumWidth(width);
    }
}

void LoggingOptionDialog::Choose(LoggingOption option, DialogCode result) {
    option_ = option;
    done(result);
}

}  // namespace harvold
