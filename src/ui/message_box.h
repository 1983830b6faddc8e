#pragma once

#include <QMessageBox>
#include <QString>
#include <functional>
#include <string>

// Every message box of the program: the application title as caption, OK only
// and no icon unless the caller asks otherwise, questions with Yes and No.

class QWidget;

namespace harvold {

inline constexpr const char* kApplicationTitle = "Veltrana Harvold Software";

// A program text as a widget shows it, CR LF line breaks included. Program texts
// are Windows-1252 bytes, but may carry paths and device names, which are UTF-8:
// text that is valid UTF-8 is taken as such, anything else as Windows-1252.
QString WidgetText(const std::string& programText);

struct MessageBoxRequest {
    QString caption;
    QString text;
    QMessageBox::StandardButtons buttons;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    // The button Enter presses.
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
};

// While a hook is set, boxes are not shown and the hook answers in the user's
// place: how tests script the user. An empty hook shows the boxes again.
using MessageBoxHook = std::function<QMessageBox::StandardButton(const MessageBoxRequest&)>;
void SetMessageBoxHook(MessageBoxHook hook);

// The box with `text` as it stands; returns the button pressed. Enter presses
// `defaultButton`, or the first button when none is given.
QMessageBox::StandardButton ShowMessageBox(
    QWidget* parent, const QString& text, QMessageBox::StandardButtons buttons = QMessageBox::Ok,
    QMessageBox::Icon icon = QMessageBox::NoIcon,
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);

void ShowMessage(QWidget* parent, const std::string& programText,
                 QMessageBox::Icon icon = QMessageBox::NoIcon);
// Yes/No with the question icon; true for Yes.
bool AskQuestion(QWidget* parent, const std::string& programText);
// Yes/No with the icon given; true for Yes. A question whose Yes ends or
// throws away work makes No the default, so a stray Enter keeps it.
bool AskYesNo(QWidget* parent, const std::string& programText, QMessageBox::Icon icon,
              QMessageBox::StandardButton defaultButton = QMessageBox::Yes);
// OK/Cancel with the icon given; true for OK.
bool AskOkCancel(QWidget* parent, const std::string& programText, QMessageBox::Icon icon);

}  // namespace harvold
