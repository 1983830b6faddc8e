/*
 * Reads the settings a review needs from an ini file: the export's seed year and one instrument's
 * graph settings, falling back on defaults when the file or the instrument's section is missing.
 */
#include "review/review_settings.h"

#include "common/ini_file.h"
#include "common/paths.h"
#include "instrument/instrument_traits.h"
#include "settings/export_settings.h"
#include "settings/preference_settings.h"

namespace harvold {

int ReviewSeedYear(const std::string& iniPath) {
    // A missing settings file yields the default seed year rather than an error.
    if (!FileExists(iniPath, false)) {
        return ExportSettings{}.seedYear;
    }
    return ReadExportSettings(IniFile::Load(iniPath)).seedYear;
}

GraphSettings ReviewGraphSettings(const std::string& iniPath, InstrumentType instrument) {
    PreferenceSettings settings;
    settings.iniPath = iniPath;
    settings.instrument = instrument;
    if (FileExists(iniPath, false) && settings.InstrumentSectionExists(instrument)) {
        // Instrument settings are read first because they set settings.probe, which selects the
        // graph variables read next.
        settings.ReadInstrumentSettings(instrument);
        settings.ReadGraphVariables(instrument, settings.probe);
    } else {
        settings.ApplyDefaultGraphVariables();
    }
    GraphSettings graph{settings.plotSpan, settings.analyserRange, settings.probe,
                        settings.graphVar};
    // A porometer's (the DYK-2's) connection always starts on the porometer's
    // traces.
    if (IsPorometer(instrument)) {
        graph.probe = TraitsOf(instrument).porometerProbe;
    }
    return graph;
}

}  // namespace harvold
