/*
 * Shows a running raw capture as a byte count and a rolling tail of the received text, kept in
 * tail_ between updates. OK, Escape and the close box all lead to AskStop, which emits
 * stopRequested only after the user confirms; the dialog stays open until its owner closes it.
 */
#include "ui/capture_dialog.h"

#include <QFontDatabase>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

#include "connection/window_texts.h"
#include "ui/message_box.h"

namespace harvold {
namespace {

// At line speed a chunk is a byte or two: the text shows a rolling tail instead.
constexpr int kTailLines = 4;
constexpr int kTailLineLength = 64;

}  // namespace

CaptureDialog::CaptureDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Capturing Data"));

    totalBytes_ = new QLabel;
    totalBytes_->setObjectName(QStringLiteral("totalBytes"));
    data_ = new QLabel;
    data_->setObjectName(QStringLiteral("data"));
    data_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    data_->setTextFormat(Qt::PlainText);
    data_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    data_->setFrameShape(QFrame::StyledPanel);
    data_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    const QFontMetrics metrics = data_->fontMetrics();
    // Wide enough for one character more than a tail line, and tall enough for four lines plus the
    // frame on both sides and a small margin, so a full tail fits.
    data_->setMinimumSize(metrics.horizontalAdvance(QString(kTailLineLength + 1, u'M')),
                          metrics.lineSpacing() * kTailLines + 2 * data_->frameWidth() + 4);
    auto* instruction = new QLabel(
        WidgetText("To stop, click OK.\r\nStop if the 'Bytes Received' has not changed for 30 "
                   "seconds.\r\n\r\nCapture can be stopped at any time."));
    auto* ok = new QPushButton(QStringLiteral("OK"));
    ok->setObjectName(QStringLiteral("ok"));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &CaptureDialog::AskStop);

    auto* layout = new QGridLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Bytes Received")), 0, 0);
    layout->addWidget(totalBytes_, 0, 1);
    layout->addWidget(ok, 0, 2);
    layout->addWidget(new QLabel(QStringLiteral("Data:")), 1, 0);
    layout->addWidget(data_, 2, 0, 1, 3);
    layout->addWidget(instruction, 3, 0, 1, 3);
    layout->setColumnStretch(1, 1);
    Clear();
}

void CaptureDialog::Update(long long totalBytes, const std::string& chunkText) {
    totalBytes_->setText(QString::number(totalBytes));
    // AppendCaptureTail is given the line count and line length limits; tail_ carries the text
    // from one call to the next.
    AppendCaptureTail(tail_, chunkText, kTailLines, kTailLineLength);
    // fromLatin1 turns each byte into one character, so any byte value can be shown.
    data_->setText(QString::fromLatin1(tail_.data(), static_cast<qsizetype>(tail_.size())));
}

void CaptureDialog::Clear() {
    totalBytes_->setText(QStringLiteral("0"));
    // Emptying tail_ keeps an earlier capture's text out of the next one.
    tail_.clear();
    data_->clear();
}

void CaptureDialog::reject() {
    // Escape and the close box reach reject, so they ask too instead of closing.
    AskStop();
}

void CaptureDialog::accept() {
    AskStop();
}

void CaptureDialog::AskStop() {
    if (!AskYesNo(this, "Stop Capture?", QMessageBox::NoIcon, QMessageBox::No)) {
        return;
    }
    emit stopRequested();
}

}  // namespace harvold
