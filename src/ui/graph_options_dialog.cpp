/*
 * Runs a modal editor for one instrument's graph options, with a GraphOptionsLogic object holding
 * the edited values and deciding every label, list entry, enabled state and refusal. The widgets
 * only pass clicks and selections on to it. After a probe change or a box click, ShowBoxes
 * relabels, rechecks and re-places the checkboxes from the logic's current box list. Probe choices
 * reach the settings file through a SettingsProbeStore. OK and Restore both pass the logic's
 * refusal check before the dialog closes as accepted.
 */
#include "ui/graph_options_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <algorithm>
#include <string>
#include <vector>

#include "ui/message_box.h"

namespace harvold {
namespace {

// The signals are blocked, so refilling the list never fires currentIndexChanged. A selection of
// -1 leaves no entry shown.
void Fill(QComboBox* list, const std::vector<std::string>& items, int selection, bool enabled) {
    const QSignalBlocker blocker(list);
    list->clear();
    for (const std::string& item : items) {
        list->addItem(WidgetText(item));
    }
    list->setCurrentIndex(selection);
    list->setEnabled(enabled);
}

}  // namespace

std::optional<GraphOptions> GraphOptionsDialog::Run(const PreferenceSettings& settings,
                                                    const GraphOptions& current, QWidget* parent) {
    // No dialog is built or shown for an instrument the logic cannot edit.
    if (!GraphOptionsLogic::CanEdit(current.instrument)) {
        return std::nullopt;
    }
    GraphOptionsDialog dialog(settings, current, parent);
    const bool accepted = dialog.exec() == Accepted;
    // The logic decides the result from its own state, and acceptance is the only thing the dialog
    // hands it.
    return dialog.logic_.Outcome(accepted);
}

GraphOptionsRunner GraphOptionsDialog::Runner(QWidget* parent) {
    // Only the parent pointer is captured, so the parent must outlive the returned runner.
    return [parent](PreferenceSettings& settings, const GraphOptions& current) {
        return Run(settings, current, parent);
    };
}

GraphOptionsDialog::GraphOptionsDialog(const PreferenceSettings& settings,
                                       const GraphOptions& current, QWidget* parent)
    : NoEscapeDialog(parent), logic_(current), store_(settings, current.instrument) {
    setWindowTitle(WidgetText(logic_.Caption()));

    grid_ = new QGridLayout;
    // All kBoxCount checkboxes are made up front but are not placed in the grid here; ShowBoxes
    // places them. The captured index tells OnBoxClicked which box was clicked.
    for (int box = 0; box < GraphOptionsLogic::kBoxCount; ++box) {
        auto* check = new QCheckBox(this);
        check->setObjectName(QStringLiteral("box%1").arg(box));
        connect(check, &QCheckBox::clicked, this,
                [this, box](bool checked) { OnBoxClicked(box, checked); });
        boxes_[static_cast<size_t>(box)] = check;
    }

    analyserRange_ = new QComboBox;
    analyserRange_->setObjectName(QStringLiteral("analyserRange"));
    Fill(analyserRange_, logic_.AnalyserRangeItems(), logic_.AnalyserRangeSelection(),
         logic_.AnalyserRangeEnabled());
    connect(analyserRange_, &QComboBox::currentIndexChanged, this,
            [this](int position) { logic_.SelectAnalyserRange(position); });

    probe_ = new QComboBox;
    probe_->setObjectName(QStringLiteral("probe"));
    Fill(probe_, logic_.ProbeItems(), logic_.ProbeEnabled() ? logic_.ProbeSelection() : -1,
         logic_.ProbeEnabled());
    // A new probe can change the variables the boxes offer, so the boxes are redrawn after the
    // logic has taken it.
    connect(probe_, &QComboBox::currentIndexChanged, this, [this](int position) {
        logic_.SelectProbe(position, store_);
        ShowBoxes();
    });

    plotSpan_ = new QComboBox;
    plotSpan_->setObjectName(QStringLiteral("plotSpan"));
    Fill(plotSpan_, logic_.PlotSpanItems(), logic_.PlotSpanSelection(), true);
    connect(plotSpan_, &QComboBox::currentIndexChanged, this,
            [this](int position) { logic_.SelectPlotSpan(position); });

    auto* lists = new QFormLayout;
    lists->addRow(QStringLiteral("Analyser Range"), analyserRange_);
    lists->addRow(QStringLiteral("WID Probe Type"), probe_);
    lists->addRow(QStringLiteral("Plot Span"), plotSpan_);

    auto* ok = new QPushButton(QStringLiteral("&OK"));
    ok->setObjectName(QStringLiteral("ok"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("&Cancel"));
    cancel->setObjectName(QStringLiteral("cancel"));
    cancel->setAutoDefault(false);
    auto* restore = new QPushButton(QStringLiteral("&Restore"));
    restore->setObjectName(QStringLiteral("restore"));
    restore->setAutoDefault(false);
    connect(ok, &QPushButton::clicked, this, &GraphOptionsDialog::OnOk);
    // Restore is marked first and then meets the same refusal check as OK.
    connect(restore, &QPushButton::clicked, this, [this] {
        logic_.MarkRestored();
        OnOk();
    });
    connect(cancel, &QPushButton::clicked, this, [this] { done(Rejected); });

    auto* buttons = new QVBoxLayout;
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    buttons->addWidget(restore);
    buttons->addStretch();
    auto* top = new QHBoxLayout;
    top->addLayout(grid_);
    top->addLayout(buttons);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(lists);

    ShowBoxes();
}

// The shown boxes fill two columns in order, so hidden ones leave no holes.
void GraphOptionsDialog::ShowBoxes() {
    const auto shown = logic_.Boxes();
    const auto visible = static_cast<int>(
        std::count_if(shown.begin(), shown.end(), [](const auto& box) { return box.visible; }));
    // Half the visible count, rounded up and at least 1, so the modulo and division below never
    // see zero. For example, 5 visible boxes give a height of 3: places 0 to 2 go in column 0 and
    // places 3 to 4 in column 1.
    const int columnHeight = std::max((visible + 1) / 2, 1);
    int place = 0;
    for (size_t box = 0; box < shown.size(); ++box) {
        QCheckBox* check = boxes_[box];
        check->setText(WidgetText(shown[box].label));
        check->setChecked(shown[box].checked);
        // Every box leaves the grid first, so a box that is now hidden frees its cell and a shown
        // box takes its new one.
        grid_->removeWidget(check);
        if (shown[box].visible) {
            grid_->addWidget(check, place % columnHeight, place / columnHeight);
            ++place;
        }
        check->setVisible(shown[box].visible);
    }
}

void GraphOptionsDialog::OnBoxClicked(int box, bool checked) {
    // Whatever the answer, the boxes are redrawn from the logic, so a refused click has its tick
    // set back to the logic's value.
    switch (logic_.ClickBox(box, checked)) {
        case GraphOptionsLogic::ClickResult::Accepted:
            break;
        case GraphOptionsLogic::ClickResult::TooMany:
            ShowMessage(this, kTooManyVariablesMessage);
            break;
        case GraphOptionsLogic::ClickResult::TooFew:
            ShowMessage(this, kTooFewVariablesMessage);
            break;
    }
    ShowBoxes();
}

void GraphOptionsDialog::OnOk() {
    // A refusal text keeps the dialog open; only when there is none does it close as accepted.
    if (const std::optional<std::string> refusal = logic_.RefuseOk()) {
        ShowMessage(this, *refusal);
        return;
    }
    done(Accepted);
}

}  // namespace harvold
