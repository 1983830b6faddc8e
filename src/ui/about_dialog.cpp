/*
 * Builds the About box: the application icon if there is one, the title and a version line, and an
 * OK button that accepts the dialog.
 */
#include "ui/about_dialog.h"

#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

#include "common/text_format.h"
#include "ui/message_box.h"

namespace harvold {

QString AboutDialog::VersionText(int major, int minor, int beta) {
    // %02d pads minor and beta to two digits: (2, 10, 0) gives "Version 2.10".
    const std::string text = beta != 0
                                 ? FormatText("Version %d.%02d [BETA %02d]", major, minor, beta)
                                 : FormatText("Version %d.%02d", major, minor);
    return QString::fromStdString(text);
}

AboutDialog::AboutDialog(int major, int minor, int beta, QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("About Veltrana Harvold"));
    auto* layout = new QGridLayout(this);
    const QIcon icon = QApplication::windowIcon();
    // Without an application icon the picture cell is left out; when present it spans both text
    // rows.
    if (!icon.isNull()) {
        auto* picture = new QLabel;
        picture->setPixmap(icon.pixmap(32, 32));
        layout->addWidget(picture, 0, 0, 2, 1, Qt::AlignTop);
    }
    layout->addWidget(new QLabel(QString::fromLatin1(kApplicationTitle)), 0, 1);
    auto* version = new QLabel(VersionText(major, minor, beta));
    // The object name lets the version label be found with findChild.
    version->setObjectName(QStringLiteral("version"));
    layout->addWidget(version, 1, 1);
    auto* ok = new QPushButton(QStringLiteral("&OK"));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    layout->addWidget(ok, 0, 2);
}

}  // namespace harvold
