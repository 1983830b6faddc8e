#pragma once

// The main window's commands, found the way a test finds them: the QAction
// by its name, and the tool bar's button by the same name.

#include <QAction>
#include <QToolButton>
#include <QWidget>
#include <cstdio>
#include <cstdlib>

namespace harvold {

template <typename T>
T* FindCommandObject(const QWidget& window, const char* name) {
    T* found = window.findChild<T*>(QString::fromLatin1(name));
    if (found == nullptr) {
        // A renamed command must fail loudly, not crash somewhere later.
        std::fprintf(stderr, "the window has no %s named \"%s\"\n", T::staticMetaObject.className(),
                     name);
        std::abort();
    }
    return found;
}

inline QAction* CommandAction(const QWidget& window, const char* name) {
    return FindCommandObject<QAction>(window, name);
}

inline QToolButton* CommandButton(const QWidget& window, const char* name) {
    return FindCommandObject<QToolButton>(window, name);
}

}  // namespace harvold
