/*
 * Reads, repairs and writes the preference record kept in the settings file. Each integer key is
 * checked against a range from a SettingKey table; a missing key mostly reads as a default outside
 * that range, so CheckedRead replaces it, stores the replacement in the loaded IniFile and sets
 * dirty. Each public operation loads the file afresh, runs the private readers or writers on that
 * IniFile and saves only when the file was modified, so several records can share the file in
 * turn. LoadPreferences chains the reads, fills in defaults when the instrument section is new and
 * may run the graph options dialog, saving what it returns.
 */
#include "settings/preference_settings.h"

#include <iterator>
#include <optional>

#include "common/ini_file.h"
#include "common/text_format.h"
#include "instrument/instrument_registry.h"
#include "instrument/instrument_traits.h"
#include "instrument/variable_catalogue.h"

namespace harvold {
namespace {

constexpr const char* kProgramSection = "HARVOLD";

// Every read default but ResumeLogging's lies outside its range, so a missing
// key is replaced and written back.
struct SettingKey {
    const char* name;
    // What GetInt returns when the key is absent.
    int readDefault;
    int lowest;
    int highest;
    // Stored and returned whenever the value read falls outside [lowest, highest].
    int replacement;
};

// A missing ComPort reads 1000, which is outside 1..9, so it becomes 1 and sets dirty.
constexpr SettingKey kComPort{"ComPort", 1000, 1, 9, 1};
// Any registered model; its upper bound is set when read (LastInstrumentKey).
constexpr SettingKey kLastInstrument{"LastInstrument", 1000, 0, 0, 0};
constexpr SettingKey kSaveOrgFile{"SaveOrgFile", 1000, 0, 1, 0};
constexpr SettingKey kDecimalSep{"DecimalSep", 1000, 0, 1, 0};
// 32001 is one past the top of the range, so a missing Interval becomes 60.
constexpr SettingKey kInterval{"Interval", 32001, 2, 32000, 60};
constexpr SettingKey kRecordingBlocks{"RecordingBlocks", 1000, 0, 1, 0};
constexpr SettingKey kFrequency{"Frequency", 32001, 2, 32000, 60};
// An old misspelling of "Frequency", still read from files that carry it.
constexpr SettingKey kFrequencyMisspelt{"Ferquency", 32001, 2, 32000, 60};
constexpr SettingKey kNumPerBlock{"NumPerBlock", 32001, 1, 32000, 10};
// Added later than the others: a file without it means off, and is left as it is.
constexpr SettingKey kResumeLogging{"ResumeLogging", 0, 0, 1, 0};

// 0..5 matches the six entries of the dialog's analyser range list, and SetProbe's 0..11 matches
// its twelve probe types.
constexpr SettingKey kIrgaRange{"IRGARange", 200, 0, 5, 1};
constexpr SettingKey kSetProbe{"SetProbe", 1000, 0, 11, 0};
constexpr SettingKey kPlotSpan{"PlotSpan", 1000, 0, 4, 0};

// A graph variable names one of the display's value slots; traces 1..3 may
// also be empty. Anything else would index past the record.
struct GraphVarKey {
    const char* name;
    bool mayBeEmpty;
    int replacement;
};
constexpr int kGraphVarReadDefault = 1010;
// GraphVar0 must name a slot so that at least one trace is drawn; its replacement 0 is the first
// slot.
constexpr GraphVarKey kGraphVarKeys[] = {
    {"GraphVar0", false, 0},
    {"GraphVar1", true, PreferenceSettings::kNoVariable},
    {"GraphVar2", true, PreferenceSettings::kNoVariable},
    {"GraphVar3", true, PreferenceSettings::kNoVariable},
};
// Ties the table to the size of GraphVariables, because both the reader and the writer index the
// table by array position.
static_assert(std::size(kGraphVarKeys) == std::tuple_size_v<GraphVariables>);

// Ids of registered models follow one another from 0.
SettingKey LastInstrumentKey() {
    SettingKey key = kLastInstrument;
    // With three registered models, for example, the accepted range becomes 0..2.
    key.highest = static_cast<int>(RegisteredModels().size()) - 1;
    return key;
}

bool InRange(int value, const SettingKey& key) {
    return value >= key.lowest && value <= key.highest;
}

bool IsValidGraphVariable(int value, const GraphVarKey& key) {
    // Slots 0..kSlotCount-1 are always accepted; kNoVariable is accepted only where mayBeEmpty
    // allows it, which is traces 1..3.
    return (value >= 0 && value < VariableCatalogue::kSlotCount) ||
           (key.mayBeEmpty && value == PreferenceSettings::kNoVariable);
}

// Reads a key; an out-of-range value is replaced and the replacement written back.
int CheckedRead(IniFile& ini, const std::string& section, const SettingKey& key, int replacement,
                bool& dirty) {
    // The default stands in for a missing key, so an absent key and an out-of-range key take the
    // same repair path.
    const int value = ini.GetInt(section, key.name, key.readDefault);
    if (InRange(value, key)) {
        return value;
    }
    // Changes only the loaded IniFile; the value reaches the disk when the caller saves.
    ini.SetInt(section, key.name, replacement);
    dirty = true;
    return replacement;
}

}  // namespace

char PreferenceSettings::DecimalCharFor(int decimalSepIndex) {
    return decimalSepIndex == 0 ? '.' : ',';
}

std::string PreferenceSettings::InstrumentSection(InstrumentType instrument) {
    return InstrumentName(instrument);
}

std::string PreferenceSettings::GraphVariableSection(InstrumentType instrument, int probe) {
    const std::string name = InstrumentName(instrument);
    // A per-probe model named X with probe 3 uses "X_Var3"; any other model shares "X_Var" across
    // all probes.
    return TraitsOf(instrument).graphVariablesPerProbe ? FormatText("%s_Var%d", name.c_str(), probe)
                                                       : FormatText("%s_Var", name.c_str());
}

void PreferenceSettings::ReadProgramSettings(IniFile& ini) {
    const std::string section = kProgramSection;
    // Each key is repaired to its own replacement, except LastInstrument, which falls back to the
    // current instrument.
    comPort = CheckedRead(ini, section, kComPort, kComPort.replacement, dirty);
    // A first run has no file yet: the instrument picked by the user is kept.
    const InstrumentType current = IsKnownInstrument(instrument) ? instrument : kDefaultInstrument;
    // The read keeps to the registered ids, so the number always names a model.
    instrument =
        InstrumentFromNumber(CheckedRead(ini, section, LastInstrumentKey(), ToInt(current), dirty))
            .value_or(current);
    saveOrgFile = CheckedRead(ini, section, kSaveOrgFile, kSaveOrgFile.replacement, dirty);
    decimalSepIndex = CheckedRead(ini, section, kDecimalSep, kDecimalSep.replacement, dirty);
    interval = CheckedRead(ini, section, kInterval, kInterval.replacement, dirty);
    recordingBlocks =
        CheckedRead(ini, section, kRecordingBlocks, kRecordingBlocks.replacement, dirty);
    // Frequency has a reader of its own because it may fall back to the misspelt key.
    ReadFrequency(ini);
    recordsPerBlock = CheckedRead(ini, section, kNumPerBlock, kNumPerBlock.replacement, dirty);
    // A missing key reads 0, which is in range, so nothing is written back for it.
    resumeLogging = CheckedRead(ini, section, kResumeLogging, kResumeLogging.replacement, dirty);
}

void PreferenceSettings::ReadFrequency(IniFile& ini) {
    const int value = ini.GetInt(kProgramSection, kFrequency.name, kFrequency.readDefault);
    if (InRange(value, kFrequency)) {
        frequency = value;
        return;
    }
    // Carrying the old key over is no change of the user's settings.
    const int old =
        ini.GetInt(kProgramSection, kFrequencyMisspelt.name, kFrequencyMisspelt.readDefault);
    if (InRange(old, kFrequencyMisspelt)) {
        frequency = old;
    } else {
        frequency = kFrequency.replacement;
        dirty = true;
    }
    // Once the correct key was bad, the value is written under the correct spelling, so the next
    // read takes the first branch.
    ini.SetInt(kProgramSection, kFrequency.name, frequency);
}

void PreferenceSettings::ReadInstrumentSettings(IniFile& ini, InstrumentType which) {
    const std::string section = InstrumentSection(which);
    // The values land in this record's fields whatever model `which` names.
    analyserRange = CheckedRead(ini, section, kIrgaRange, kIrgaRange.replacement, dirty);
    probe = CheckedRead(ini, section, kSetProbe, kSetProbe.replacement, dirty);
    plotSpan = CheckedRead(ini, section, kPlotSpan, kPlotSpan.replacement, dirty);
}

void PreferenceSettings::ReadGraphVariables(IniFile& ini, InstrumentType which, int probeType) {
    const std::string section = GraphVariableSection(which, probeType);
    // Each trace is checked alone, so one bad entry is repaired without touching the others.
    for (size_t i = 0; i < graphVar.size(); ++i) {
        const GraphVarKey& key = kGraphVarKeys[i];
        const int value = ini.GetInt(section, key.name, kGraphVarReadDefault);
        if (IsValidGraphVariable(value, key)) {
            graphVar[i] = value;
        } else {
            graphVar[i] = key.replacement;
            ini.SetInt(section, key.name, key.replacement);
            dirty = true;
        }
    }
}

void PreferenceSettings::WritePreferences(IniFile& ini) const {
    // Emptying first drops keys that are no longer written, such as a ResumeLogging key when
    // logging resumption is now off; a missing key then reads as 0.
    ini.EmptySection(kProgramSection);
    ini.SetInt(kProgramSection, kLastInstrument.name, ToInt(instrument));
    // Flags are written as 0 or 1 whatever nonzero value the record holds.
    ini.SetInt(kProgramSection, kSaveOrgFile.name, saveOrgFile != 0 ? 1 : 0);
    ini.SetInt(kProgramSection, kComPort.name, comPort);
    ini.SetInt(kProgramSection, kDecimalSep.name, decimalSepIndex);
    ini.SetInt(kProgramSection, kInterval.name, interval);
    ini.SetInt(kProgramSection, kFrequency.name, frequency);
    ini.SetInt(kProgramSection, kRecordingBlocks.name, recordingBlocks != 0 ? 1 : 0);
    ini.SetInt(kProgramSection, kNumPerBlock.name, recordsPerBlock);
    // Only when on: files of everyone who never turns it on stay as they were.
    if (resumeLogging != 0) {
        ini.SetInt(kProgramSection, kResumeLogging.name, 1);
    }

    const std::string section = InstrumentSection(instrument);
    // Only the current instrument's section is rewritten; the sections of other models stay as
    // they are.
    ini.EmptySection(section);
    ini.SetInt(section, kIrgaRange.name, analyserRange);
    ini.SetInt(section, kPlotSpan.name, plotSpan);
    ini.SetInt(section, kSetProbe.name, probe);

    // Only the current probe's variables are written; the other probe sections of a per-probe
    // model keep theirs.
    WriteGraphVariables(ini, probe, graphVar);
}

void PreferenceSettings::WriteGraphVariables(IniFile& ini, int probeType,
                                             const GraphVariables& values) const {
    const std::string section = GraphVariableSection(instrument, probeType);
    // Emptied so that the section holds exactly the four keys afterwards.
    ini.EmptySection(section);
    for (size_t i = 0; i < values.size(); ++i) {
        ini.SetInt(section, kGraphVarKeys[i].name, values[i]);
    }
}

int PreferenceSettings::Commit(IniFile& ini) {
    // On a failed write the function returns 0 and dirty stays set, so the change is still
    // reported.
    if (!ini.SaveIfModified()) {
        return 0;
    }
    dirty = false;
    return 1;
}

int PreferenceSettings::LoadPreferences(const std::string& path,
                                        const GraphOptionsRunner& runGraphOptions) {
    iniPath = path;
    // One load serves all the reads below; repairs collect in `ini` until the save.
    IniFile ini = IniFile::Load(iniPath);
    ReadProgramSettings(ini);
    // Checked before ReadInstrumentSettings, whose repairs write keys into the section and would
    // hide that it was missing.
    const bool sectionExisted = ini.SectionHasKeys(InstrumentSection(instrument));
    ReadInstrumentSettings(ini, instrument);
    ReadGraphVariables(ini, instrument, probe);
    saveOrgFile = saveOrgFile != 0 ? 1 : 0;
    recordingBlocks = recordingBlocks != 0 ? 1 : 0;
    resumeLogging = resumeLogging != 0 ? 1 : 0;
    // decimalChar is not kept in the file, so it is derived here from the index.
    decimalChar = DecimalCharFor(decimalSepIndex);

    if (sectionExisted) {
        // Saves only the repairs; dirty stays as the reads left it, so a repaired file still
        // counts as changed.
        ini.SaveIfModified();
    } else {
        // A new instrument section gets the default range and traces, then the whole record is
        // written so that the section exists on the next load.
        ApplyDefaultGraphVariables();
        dirty = true;
        WritePreferences(ini);
        Commit(ini);
    }

    if (runGraphOptions) {
        // The dialog receives this record, through which a probe store can reach the probe
        // sections, along with the current values; its result replaces the four edited fields.
        if (const std::optional<GraphOptions> edited =
                runGraphOptions(*this, CurrentGraphOptions())) {
            probe = edited->probe;
            analyserRange = edited->analyserRange;
            graphVar = edited->graphVar;
            plotSpan = edited->plotSpan;
            dirty = true;
        }
        if (dirty) {
            // A successful save clears dirty, so it is set again to keep the caller's signal that
            // something changed.
            SavePreferences();
            dirty = true;
        }
    }
    return 1;
}

int PreferenceSettings::SavePreferences() {
    IniFile ini = IniFile::Load(iniPath);
    WritePreferences(ini);
    return Commit(ini);
}

bool PreferenceSettings::InstrumentSectionExists(InstrumentType which) const {
    // Looks at the file's current content rather than at this record's fields.
    return IniFile::Load(iniPath).SectionHasKeys(InstrumentSection(which));
}

void PreferenceSettings::ReadInstrumentSettings(InstrumentType which) {
    IniFile ini = IniFile::Load(iniPath);
    ReadInstrumentSettings(ini, which);
    ini.SaveIfModified();
}

void PreferenceSettings::ReadGraphVariables(InstrumentType which, int probeType) {
    IniFile ini = IniFile::Load(iniPath);
    ReadGraphVariables(ini, which, probeType);
    ini.SaveIfModified();
}

int PreferenceSettings::ReadProbeGraphVariables(int probeType) {
    // A model that shares one section across probes reports nothing stored, so the caller falls
    // back to defaults.
    if (!TraitsOf(instrument).graphVariablesPerProbe) {
        return 0;
    }
    IniFile ini = IniFile::Load(iniPath);
    // An absent section must not be repaired into existence with replacement values; returning 0
    // lets the caller choose defaults instead.
    if (!ini.SectionHasKeys(GraphVariableSection(instrument, probeType))) {
        return 0;
    }
    ReadGraphVariables(ini, instrument, probeType);
    ini.SaveIfModified();
    return 1;
}

int PreferenceSettings::WriteGraphVariables(int probeType, const GraphVariables& values) {
    IniFile ini = IniFile::Load(iniPath);
    WriteGraphVariables(ini, probeType, values);
    return ini.SaveIfModified() ? 1 : 0;
}

void PreferenceSettings::ApplyDefaultGraphVariables() {
    // An unknown instrument keeps its range, but the traces are reset in every case.
    if (IsKnownInstrument(instrument)) {
        analyserRange = kIrgaRange.replacement;
    }
    graphVar = VariableCatalogue::DefaultTraces(instrument, 0);
}

GraphOptions PreferenceSettings::CurrentGraphOptions() const {
    return GraphOptions{instrument, probe, analyserRange, graphVar, plotSpan};
}

void PreferenceSettings::SetDecimalSepIndex(int index) {
    decimalSepIndex = index;
    // Keeps decimalChar in step with the index; writing decimalSepIndex directly would leave
    // decimalChar stale.
    decimalChar = DecimalCharFor(index);
}

}  // namespace harvold
