#pragma once

#include <QDialog>
#include <QString>

namespace harvold {

// The About box: product line and version.
class AboutDialog : public QDialog {
    Q_OBJECT

  public:
    // The main window shows the build's own version with beta 0.
    AboutDialog(int major, int minor, int beta, QWidget* parent = nullptr);

    // "Version 1.05" for (1, 5, 0); with a beta number "Version 1.05 [BETA 03]".
    static QString VersionText(int major, int minor, int beta);
};

}  // namespace harvold
