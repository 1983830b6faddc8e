#pragma once

#include <string>

#include "ui/no_escape_dialog.h"

class QPlainTextEdit;

namespace harvold {

// The text of a comment for the data file. Only its buttons end it.
class CommentDialog : public NoEscapeDialog {
    Q_OBJECT

  public:
    static constexpr int kMaxLength = 500;

    explicit CommentDialog(QWidget* parent = nullptr);

    // UTF-8, line breaks as CR LF; empty until OK.
    const std::string& text() const { return text_; }

  private:
    void LimitLength(int position, int added);

    QPlainTextEdit* edit_ = nullptr;
    std::string text_;
};

}  // namespace harvold
