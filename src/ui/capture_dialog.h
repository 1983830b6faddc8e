#pragma once

#include <QDialog>
#include <string>

class QLabel;

namespace harvold {

// "Capturing Data": the byte count and the latest chunk of a raw capture. OK,
// Escape and the close box ask "Stop Capture?"; a Yes emits stopRequested, and
// the owner ends the capture and then calls Finish.
class CaptureDialog : public QDialog {
    Q_OBJECT

  public:
    explicit CaptureDialog(QWidget* parent = nullptr);

    // totalBytes received so far; chunkText the latest chunk with every NUL as
    // '#', added to the rolling tail of what arrived.
    void Update(long long totalBytes, const std::string& chunkText);
    // Back to the look of a new capture.
    void Clear();
    // Hides the dialog without asking, once the capture has ended.
    void Finish() { QDialog::done(Accepted); }

    void reject() override;
    void accept() override;

  signals:
    void stopRequested();

  private:
    void AskStop();

    QLabel* totalBytes_ = nullptr;
    QLabel* data_ = nullptr;
    std::string tail_;
};

}  // namespace harvold
