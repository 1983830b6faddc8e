#pragma once

#include <QDialog>

namespace harvold {

// A dialog that Escape and the close box do not end: only its own buttons do,
// through done(). Used where closing by accident would lose the user's choice.
class NoEscapeDialog : public QDialog {
  public:
    using QDialog::QDialog;

    // Escape and the close box end up here; the close event is then ignored.
    void reject() override {}
};

}  // namespace harvold
