#include "ui/comment_dialog.h"

#include <algorithm>

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>

namespace harvold {

CommentDialog::CommentDialog(QWidget* parent) : NoEscapeDialog(parent) {
    setWindowTitle(QStringLiteral("Insert Comment"));
    edit_ = new QPlainTextEdit;
    edit_->setObjectName(QStringLiteral("comment"));
    edit_->setTabChangesFocus(false);
    connect(edit_->document(), &QTextDocument::contentsChange, this,
            [this](int position, int, int added) { LimitLength(position, added); });

    auto* ok = new QPushButton(QStringLiteral("&OK"));
    ok->setObjectName(QStringLiteral("ok"));
    auto* cancel = new QPushButton(QStringLiteral("Cancel"));
    cancel->setObjectName(QStringLiteral("cancel"));
    // Enter belongs to the edit: it starts a new line there.
    ok->setAutoDefault(false);
    cancel->setAutoDefault(false);
    connect(ok, &QPushButton::clicked, this, [this] {
        QString typed = edit_->toPlainText();
        typed.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
        text_ = typed.toStdString();
        done(Accepted);
    });
    connect(cancel, &QPushButton::clicked, this, [this] { done(Rejected); });

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(edit_);
    layout->addLayout(buttons);
    resize(520, 240);
}

// Typing at the limit adds nothing and a paste keeps only what fits: the excess is cut
// from the end of what was just inserted, never from the text already there.
void CommentDialog::LimitLength(int position, int added) {
    QTextDocument* document = edit_->document();
    const int excess = document->characterCount() - 1 - kMaxLength;
    if (excess <= 0) {
        return;
    }
    const int end = position + added;
    QTextCursor cursor(document);
    cursor.setPosition(std::max(position, end - excess));
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
}

}  // namespace harvold
