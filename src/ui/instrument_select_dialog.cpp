/*
 * Asks which instrument is connected through a combo box of the catalogue's names, where a row's
 * position is the instrument's number. Picking a row updates selection_ at once, so the caller can
 * read it however the dialog ends. The Help button and F1 both open the instrument-selection help
 * over this dialog.
 */
#include "ui/instrument_select_dialog.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <optional>

#include "instrument/instrument_catalogue.h"
#include "ui/help_viewer.h"

namespace harvold {

InstrumentSelectDialog::InstrumentSelectDialog(InstrumentType selection, QWidget* parent)
    : QDialog(parent), selection_(selection) {
    setWindowTitle(QStringLiteral("Select Veltrana Instrument to connect to..."));

    auto* label = new QLabel(QStringLiteral("Please select Instrument"));
    label->setAlignment(Qt::AlignCenter);
    instruments_ = new QComboBox;
    instruments_->setObjectName(QStringLiteral("instruments"));
    for (const std::string& name : InstrumentNames()) {
        instruments_->addItem(QString::fromStdString(name));
    }
    // The row shown first is the one whose position equals the preset selection's number.
    instruments_->setCurrentIndex(ToInt(selection_));
    // A position that names no instrument, such as -1 when the list is emptied, leaves selection_
    // as it was.
    connect(instruments_, &QComboBox::currentIndexChanged, this, [this](int position) {
        // The list position is the id.
        if (const std::optional<InstrumentType> id = InstrumentFromNumber(position)) {
            selection_ = *id;
        }
    });

    auto* ok = new QPushButton(QStringLiteral("OK"));
    ok->setObjectName(QStringLiteral("ok"));
    ok->setDefault(true);
    auto* help = new QPushButton(QStringLiteral("&Help"));
    help->setObjectName(QStringLiteral("help"));
    // Help is not auto-default, so Enter keeps pressing OK, the default button, even while Help
    // has the focus.
    help->setAutoDefault(false);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(help, &QPushButton::clicked, this,
            [this] { HelpViewer::ShowTopic(HelpTopic::InstrumentSelection, this); });
    HelpViewer::InstallHelpKey(this, HelpTopic::InstrumentSelection);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(help);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(instruments_);
    layout->addLayout(buttons);
}

}  // namespace harvold
