/*
 * Turns program texts into widget text and shows every message box through one function,
 * ShowMessageBox. That function sets the caption and a default button that is among those offered.
 * A settable hook, held in a function-local static, answers in the user's place while it is
 * non-empty. So the helpers for a plain message, Yes/No and OK/Cancel all reach either the hook or
 * a modal QMessageBox by the same path.
 */
#include "ui/message_box.h"

#include <QStringDecoder>
#include <utility>

#include "common/text_encoding.h"

namespace harvold {
namespace {

// Created on first use and shared by every call, so SetMessageBoxHook and ShowMessageBox see the
// same hook.
MessageBoxHook& Hook() {
    static MessageBoxHook hook;
    return hook;
}

// Scans in the order Ok, Yes, No, Cancel: Yes | No gives Yes, Ok | Cancel gives Ok, and a set
// holding none of the four gives NoButton.
QMessageBox::StandardButton FirstButton(QMessageBox::StandardButtons buttons) {
    for (QMessageBox::StandardButton button :
         {QMessageBox::Ok, QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel}) {
        if (buttons.testFlag(button)) {
            return button;
        }
    }
    return QMessageBox::NoButton;
}

}  // namespace

QString WidgetText(const std::string& programText) {
    // Stateless: each call decodes the whole string on its own, and hasError then reports whether
    // any sequence in it was invalid.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text =
        utf8(QByteArrayView(programText.data(), static_cast<qsizetype>(programText.size())));
    // One invalid sequence anywhere makes the whole text fall back to Windows-1252, not only the
    // bad part.
    if (utf8.hasError()) {
        text = QString::fromStdString(Windows1252ToUtf8(programText));
    }
    // Each CR LF pair becomes a single LF, so a break is one character in the widget.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return text;
}

void SetMessageBoxHook(MessageBoxHook hook) {
    Hook() = std::move(hook);
}

QMessageBox::StandardButton ShowMessageBox(QWidget* parent, const QString& text,
                                           QMessageBox::StandardButtons buttons,
                                           QMessageBox::Icon icon,
                                           QMessageBox::StandardButton defaultButton) {
    const QString caption = QString::fromLatin1(kApplicationTitle);
    // A default that is not among the buttons, such as No with OK alone, is treated as if none
    // were given.
    if (defaultButton == QMessageBox::NoButton || !buttons.testFlag(defaultButton)) {
        defaultButton = FirstButton(buttons);
    }
    // With a hook set, no widget is made and parent is not used; the hook's answer is returned as
    // it stands.
    if (Hook()) {
        return Hook()(MessageBoxRequest{caption, text, buttons, icon, defaultButton});
    }
    QMessageBox box(icon, caption, text, buttons, parent);
    box.setDefaultButton(defaultButton);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

void ShowMessage(QWidget* parent, const std::string& programText, QMessageBox::Icon icon) {
    ShowMessageBox(parent, WidgetText(programText), QMessageBox::Ok, icon);
}

bool AskQuestion(QWidget* parent, const std::string& programText) {
    return AskYesNo(parent, programText, QMessageBox::Question);
}

bool AskYesNo(QWidget* parent, const std::string& programText, QMessageBox::Icon icon,
              QMessageBox::StandardButton defaultButton) {
    // Any answer other than Yes, including a hook's NoButton, gives false.
    return ShowMessageBox(parent, WidgetText(programText), QMessageBox::Yes | QMessageBox::No, icon,
                          defaultButton) == QMessageBox::Yes;
}

bool AskOkCancel(QWidget* parent, const std::string& programText, QMessageBox::Icon icon) {
    return ShowMessageBox(parent, WidgetText(programText), QMessageBox::Ok | QMessageBox::Cancel,
                          icon) == QMessageBox::Ok;
}

}  // namespace harvold
