#pragma once

// The user of the window tests: message boxes answered in the user's place,
// and modal dialogs handled once they show.

#include <QApplication>
#include <QMessageBox>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <type_traits>
#include <vector>

#include "ui/message_box.h"

namespace harvold::test {

// Answers every message box with `answer` and keeps what it was asked.
class ScriptedUser {
  public:
    explicit ScriptedUser(QMessageBox::StandardButton answer = QMessageBox::Ok) : answer(answer) {
        SetMessageBoxHook([this](const MessageBoxRequest& request) {
            requests.push_back(request);
            return this->answer;
        });
    }
    ~ScriptedUser() { SetMessageBoxHook({}); }
    ScriptedUser(const ScriptedUser&) = delete;
    ScriptedUser& operator=(const ScriptedUser&) = delete;

    // The texts of the boxes asked so far, in order.
    QStringList Texts() const {
        QStringList texts;
        for (const MessageBoxRequest& request : requests) {
            texts << request.text;
        }
        return texts;
    }

    QMessageBox::StandardButton answer;
    std::vector<MessageBoxRequest> requests;
};

// Runs `answer` once a modal dialog of type T is the active one.
template <typename T = QWidget>
void AnswerModal(std::type_identity_t<std::function<void(T*)>> answer) {
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, answer] {
        if (auto* modal = qobject_cast<T*>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            answer(modal);
        }
    });
    timer->start();
}

}  // namespace harvold::test
