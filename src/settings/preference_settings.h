#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>

#include "instrument/instrument_catalogue.h"
#include "instrument/variable_catalogue.h"

// The connection, logging and graph preferences kept in the settings file:
// [HARVOLD], one section per instrument, and the graph-variable sections
// ("<instrument>_Var", or "<instrument>_Var<probe>" per probe type for a
// model whose traits keep graph variables per probe, such as the WID-7).
//
// Every read checks its value; a missing or out-of-range value is replaced by
// a fixed one, which is written back to the file before the operation returns.
// Each operation reads the file afresh and saves only what it changed, so
// several records (the main window's, a dialog's, reception's scratch copy)
// can work on the same file one after the other.

namespace harvold {

class IniFile;
class PreferenceSettings;

using GraphVariables = std::array<int, 4>;

// What the graph options dialog edits for one instrument.
struct GraphOptions {
    InstrumentType instrument = kDefaultInstrument;
    int probe = 0;
    int analyserRange = 1;
    GraphVariables graphVar = {0, 2, 11, 12};
    int plotSpan = 0;
};

// Runs the graph options dialog on `current`. Returns the edited values when
// the dialog ended with OK and reported a change, nullopt otherwise. The
// dialog may store and read WID-7 probe variables through `settings`.
using GraphOptionsRunner = std::function<std::optional<GraphOptions>(PreferenceSettings& settings,
                                                                     const GraphOptions& current)>;

class PreferenceSettings {
  public:
    static constexpr int kNoVariable = VariableCatalogue::kNoVariable;

    // '.' for index 0, ',' for any other index.
    static char DecimalCharFor(int decimalSepIndex);
    // The model's name; "UNKNOWN Instrument" for an id no model is registered under.
    static std::string InstrumentSection(InstrumentType instrument);
    // "<instrument>_Var<probe>" for a model that keeps graph variables per
    // probe type (the WID-7), "<instrument>_Var" for the others.
    static std::string GraphVariableSection(InstrumentType instrument, int probe);

    // Reads and repairs [HARVOLD], the section of the instrument read and its
    // graph variables; a missing instrument section brings the default
    // variables and a full save. With a runner, the graph options dialog runs
    // next and its changes are saved; `dirty` then tells the caller whether
    // anything changed. Returns 1.
    int LoadPreferences(const std::string& path, const GraphOptionsRunner& runGraphOptions = {});
    // Writes [HARVOLD], the instrument's section and its graph variables.
    // Returns 1, or 0 when the file could not be written (`dirty` stays set).
    int SavePreferences();

    // True when the instrument's section holds at least one key.
    bool InstrumentSectionExists(InstrumentType instrument) const;
    // Reads and repairs IRGARange, SetProbe and PlotSpan of that section.
    void ReadInstrumentSettings(InstrumentType instrument);
    // Reads and repairs GraphVar0..3 of the instrument's (and probe's) section.
    void ReadGraphVariables(InstrumentType instrument, int probe);
    // Models with variables per probe type only (the WID-7): reads the probe's
    // variables when its section exists.
    // Returns 1 when it did, 0 otherwise (variables unchanged).
    int ReadProbeGraphVariables(int probe);
    // Empties the graph-variable section of `instrument` (and `probe`) and
    // writes the four values. Returns 1, or 0 when the file could not be written.
    int WriteGraphVariables(int probe, const GraphVariables& values);
    // Analyser range 1 and the instrument's default traces (probe 0 on the WID-7).
    void ApplyDefaultGraphVariables();

    GraphOptions CurrentGraphOptions() const;
    // Sets the index and recomputes `decimalChar`.
    void SetDecimalSepIndex(int index);

    int comPort = 1;
    InstrumentType instrument = kDefaultInstrument;
    int saveOrgFile = 0;
    int decimalSepIndex = 0;
    char decimalChar = '.';
    int interval = 60;
    int recordingBlocks = 0;
    int frequency = 60;
    int recordsPerBlock = 10;
    // 0/1: a Log that loses its device waits for it and goes on.
    int resumeLogging = 0;
    int analyserRange = 1;
    int probe = 0;
    int plotSpan = 0;
    GraphVariables graphVar = {0, 2, 11, 12};
    bool dirty = false;
    std::string iniPath;

  private:
    void ReadProgramSettings(IniFile& ini);
    void ReadFrequency(IniFile& ini);
    void ReadInstrumentSettings(IniFile& ini, InstrumentType instrument);
    void ReadGraphVariables(IniFile& ini, InstrumentType instrument, int probe);
    void WritePreferences(IniFile& ini) const;
    void WriteGraphVariables(IniFile& ini, int probe, const GraphVariables& values) const;
    // Saves what the operation changed; clears `dirty` once the file holds the record.
    int Commit(IniFile& ini);
};

}  // namespace harvold
