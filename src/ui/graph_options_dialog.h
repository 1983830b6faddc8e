#pragma once

#include <array>
#include <optional>

#include "settings/graph_options_logic.h"
#include "settings/preference_settings.h"
#include "ui/no_escape_dialog.h"

class QCheckBox;
class QGridLayout;
class QComboBox;

namespace harvold {

// The plotted variables, analyser range, WID-7 probe type and plot span of one
// instrument. Only its three buttons end it.
class GraphOptionsDialog : public NoEscapeDialog {
    Q_OBJECT

  public:
    // Shows the dialog on `current`; the edited values when it ended with OK (or
    // Restore) and reported a change, nullopt otherwise and for an unknown
    // instrument, which is never shown. WID-7 probe variables are read from and
    // stored in the settings file of `settings`.
    static std::optional<GraphOptions> Run(const PreferenceSettings& settings,
                                           const GraphOptions& current, QWidget* parent);
    // The same, in the form the settings store runs it.
    static GraphOptionsRunner Runner(QWidget* parent);

    GraphOptionsDialog(const PreferenceSettings& settings, const GraphOptions& current,
                       QWidget* parent = nullptr);

    bool changed() const { return logic_.changed(); }
    const GraphOptions& options() const { return logic_.options(); }

  private:
    void ShowBoxes();
    void OnBoxClicked(int box, bool checked);
    void OnOk();

    GraphOptionsLogic logic_;
    SettingsProbeStore store_;
    QGridLayout* grid_ = nullptr;
    std::array<QCheckBox*, GraphOptionsLogic::kBoxCount> boxes_{};
    QComboBox* analyserRange_ = nullptr;
    QComboBox* probe_ = nullptr;
    QComboBox* plotSpan_ = nullptr;
};

}  // namespace harvold
