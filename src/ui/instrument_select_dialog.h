#pragma once

#include <QDialog>

#include "instrument/instrument_catalogue.h"

class QComboBox;

namespace harvold {

// The first-start question: which instrument is connected. Escape and the close
// box end it with Cancel; the caller takes `selection` either way.
class InstrumentSelectDialog : public QDialog {
    Q_OBJECT

  public:
    explicit InstrumentSelectDialog(InstrumentType selection = kDefaultInstrument,
                                    QWidget* parent = nullptr);

    InstrumentType selection() const { return selection_; }

  private:
    InstrumentType selection_;
    QComboBox* instruments_ = nullptr;
};

}  // namespace harvold
