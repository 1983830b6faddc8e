#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "instrument/display_rules.h"
#include "instrument/export_layout.h"
#include "instrument/graph_options_row.h"
#include "instrument/instrument_catalogue.h"
#include "instrument/instrument_traits.h"
#include "instrument/reception_rules.h"
#include "instrument/record_layout.h"
#include "instrument/slot_view.h"

// Everything one instrument model is, as plain data: its name and id, its
// directions and operator texts, its traits, its record layouts, how its
// receivers frame what arrives, and the column lines of its data files.
// The texts, fields and layouts a profile points to live as long as the
// program (string literals and constant tables).

namespace harvold {

struct InstrumentProfile {
    InstrumentType id = kNoInstrument;
    // Shown in every instrument list and written in the data file's header.
    std::string_view name;

    // The Graph Options dialog's boxes and lists for this model.
    GraphOptionsRow graphOptions;
    // The model a porometer's records taken with another probe belong to: a
    // Log refuses them and tells the user to switch to it, and a Transfer
    // shows them (labels, axes, value formats, default traces) as it shows
    // its own. kNoInstrument: the model has no such records.
    InstrumentType otherProbesModel = kNoInstrument;

    bool transfer = false;
    bool log = false;
    // The direction forced when the instrument is applied; nullopt leaves it.
    std::optional<ConnectionMode> directionOnApply;

    std::string_view instruction;
    // A format taking the name (%s) and the port (%d).
    std::string_view readyLine;
    std::string_view transferPrompt;
    std::string_view logPrompt;

    InstrumentTraits traits;

    // Fixed-width record layouts per direction; null where there is none.
    const RecordLayout* transferLayout = nullptr;
    const RecordLayout* logLayout = nullptr;
    // Log records are free values stamped with the computer's clock instead
    // of a fixed-width layout.
    bool logStampsClock = false;
    // "E" lines carry a text instead of an error code.
    bool errorsAreTexts = false;
    // The texts of the error codes its records and "E" lines carry; any
    // other code reads "Unknown EC [n]".
    std::span<const ErrorCodeRow> errorCodes;

    CharacterSet characters;
    std::optional<TransferFraming> transferFraming;
    std::optional<LogFraming> logFraming;
    BannerRule banner;

    // How a record line fills the display's slots: transfer records and live
    // (log) records.
    const SlotMap* slotMap = nullptr;
    const SlotMap* liveSlotMap = nullptr;

    // How the chart and the value panel show the slots, in the value panel's
    // order. Slot labels come from these views too.
    std::span<const SlotView> slotViews;

    // --- The chart's rules (the live chart and the review draw every model by these)
    // The views of a Log's records where they list other values; empty: slotViews.
    std::span<const SlotView> liveSlotViews;
    // The traces drawn until others are chosen; the first that holds the
    // probe type decides. Empty: the first four slot views.
    std::span<const TraceDefault> defaultTraces;
    // The value panel's record counter: "P plot [record]", with " [C channel]".
    bool showsRecordCounter = true;
    bool counterShowsChannel = false;
    // A record's non-zero error code (slot 15) is shown as the status.
    bool showsRecordErrors = false;
    // A new probe type in the records of a Transfer or a Log brings that
    // probe's default traces, labelled and scaled as the model shows them.
    bool probeTracesInTransfer = false;
    bool probeTracesInLog = false;
    // The status of a Log record taken with another probe than the porometer's.
    std::string_view foreignProbeLogStatus;

    // The data file's column line (";..." CR LF) per direction; empty where
    // the model has no such direction.
    std::string_view transferColumns;
    std::string_view logColumns;
    // Records read back from a data file may have any number of fields
    // (missing ones read as empty) instead of the layout's count.
    bool anyFieldCount = false;
    // How the export writes its records; null where the model's files are
    // not exported. Records inside a fenced block are written with the fenced
    // model's layout.
    const ExportLayout* exportLayout = nullptr;
    // Records inside a fenced block of a transfer have this model's layout
    // (kNoInstrument: the model fences none).
    InstrumentType fencedBlockModel = kNoInstrument;

    // --- What the data file reader and the export take from the model's files.
    // A column line (";..." CR LF) that files from other sources carry for
    // this model beside its own; empty where there is none.
    std::string_view alternateColumns;
    // Its files hold diagnostics blocks (";Diagnostics=Start" ... "=End")
    // headed by the diagnostics column line.
    bool diagnosticsBlocks = false;
    // The marker (";...=") whose "Start" and "End" lines fence the records of
    // fencedBlockModel in its transfers; empty where it fences none.
    std::string_view fenceMarker;
};

}  // namespace harvold
