#pragma once

#include <QDialog>

class QComboBox;

namespace harvold {

// The first-start question: which instrument is connected. Escape and the close
// box end it with Cancel; the caller takes `selection` either way.
class CSelectInstrumentDlg : public QDialog {
    Q_OBJECT

  public:
    explicit CSelectInstrumentDlg(int selection = 0, QWidget* parent = nullptr);

    int selection() const { return selection_; }

  private:
    int selection_;
    QComboBox* instruments_ = nullptr;
};

}  // namespace harvold
