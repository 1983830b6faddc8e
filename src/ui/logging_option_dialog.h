#pragma once

#include "instrument/instrument_catalogue.h"
#include "ui/no_escape_dialog.h"

namespace harvold {

// The choice of logging option when a Log starts. Only its buttons end it: Cancel
// gives Rejected with the option ViewOnly.
class LoggingOptionDialog : public NoEscapeDialog {
    Q_OBJECT

  public:
    explicit LoggingOptionDialog(QWidget* parent = nullptr);

    LoggingOption option() const { return option_; }

  private:
    void Choose(LoggingOption option, DialogCode result);

    LoggingOption option_ = LoggingOption::ViewOnly;
};

}  // namespace harvold
