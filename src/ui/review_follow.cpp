/*
 * Puts a ReviewWindow in a top-level window of its own. Open reads the file, starts following it
 * and shows the window only after the read succeeds. Closing the window stops following and closes
 * the review.
 */
#include "ui/review_follow.h"

#include <QCloseEvent>
#include <QVBoxLayout>

#include "common/paths.h"
#include "review/review_series.h"
#include "ui/message_box.h"
#include "ui/review_wnd.h"

namespace harvold {

ReviewFollowWindow::ReviewFollowWindow(const Clock& clock, QWidget* parent)
    : QWidget(parent, Qt::Window), review_(new ReviewWindow(clock, this)) {
    setObjectName(QStringLiteral("reviewFollow"));
    review_->setObjectName(QStringLiteral("followedReview"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(review_);
    // Takes the review's own size hint, since the margins are zero and nothing else is in the
    // window.
    resize(review_->sizeHint());
}

bool ReviewFollowWindow::Open(const std::string& path, bool wholeRun, const std::string& iniPath) {
    if (!review_->Open(path, wholeRun, iniPath)) {
        return false;
    }
    review_->Follow(true);
    setWindowTitle(WidgetText(FileNameOf(path)) + QStringLiteral(" (following, read only) - ") +
                   QString::fromLatin1(kApplicationTitle));
    show();
    raise();
    activateWindow();
    return true;
}

void ReviewFollowWindow::closeEvent(QCloseEvent* event) {
    // Following stops first, so the timer cannot refresh a review that is being closed.
    review_->Follow(false);
    review_->Close();
    QWidget::closeEvent(event);
}

}  // namespace harvold
