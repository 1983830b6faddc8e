/*
 * Shows a running raw capture as a byte count and only the latest chunk, word-wrapped, with
 * nothing kept between updates. OK, Escape and the close box all lead to AskStop, which emits
 * stopRequested only after the user confirms.
 */
#include "ui/capture_dlg.h"

#include <QFontDatabase>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

#include "ui/message_box.h"

namespace harvold {

CCaptureDlg::CCaptureDlg(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Capturing Data"));

    totalBytes_ = new QLabel;
    totalBytes_->setObjectName(QStringLiteral("totalBytes"));
    data_ = new QLabel;
    data_->setObjectName(QStringLiteral("data"));
    data_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    data_->setTextFormat(Qt::PlainText);
    data_->setWordWrap(true);
    // At least three lines of the fixed font stay visible.
    data_->setMinimumHeight(data_->fontMetrics().lineSpacing() * 3);
    auto* instruction = new QLabel(
        WidgetText("To stop, click OK.\r\nStop if the 'Bytes Received' has not changed for 30 "
                   "seconds.\r\n\r\nCapture can be stopped at any time."));
    auto* ok = new QPushButton(QStringLiteral("OK"));
    ok->setObjectName(QStringLiteral("ok"));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &CCaptureDlg::AskStop);

    auto* layout = new QGridLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Bytes Received")), 0, 0);
    layout->addWidget(totalBytes_, 0, 1);
    layout->addWidget(ok, 0, 2);
    // Aligned to the top so the label stays beside the first line of a tall chunk.
    layout->addWidget(new QLabel(QStringLiteral("Data:")), 1, 0, Qt::AlignTop);
    layout->addWidget(data_, 1, 1, 1, 2);
    layout->addWidget(instruction, 2, 0, 1, 3);
    layout->setColumnStretch(1, 1);
    resize(640, 260);
    Clear();
}

void CCaptureDlg::Update(long long totalBytes, const std::string& chunkText) {
    totalBytes_->setText(QString::number(totalBytes));
    // Each call replaces the text with the latest chunk; earlier chunks are not kept.
    data_->setText(WidgetText(chunkText));
}

void CCaptureDlg::Clear() {
    totalBytes_->setText(QStringLiteral("0"));
    data_->clear();
}

// Escape and the close box reach reject, so they ask too instead of closing at once.
void CCaptureDlg::reject() {
    AskStop();
}

void CCaptureDlg::accept() {
    AskStop();
}

void CCaptureDlg::AskStop() {
    // Only a confirmed answer emits stopRequested; the dialog stays open either way.
    if (!AskYesNo(this, "Stop Capture?", QMessageBox::NoIcon)) {
        return;
    }
    emit stopRequested();
}

}  // namespace harvold
