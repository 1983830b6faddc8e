// The receivers of Connection: what becomes of every received line.

#include "common/text_format.h"
#include "connection/connection.h"
#include "datafile/data_file_lines.h"
#include "datafile/raw_copy.h"
#include "instrument/instrument_traits.h"
#include "instrument/record_formats.h"

namespace harvold {

// Uses the transfer receiver in Transfer mode, and for models whose trait routes logging through
// it; otherwise it uses the log receiver. After a pass the inactivity timer is restarted. A model
// lacking the chosen framing fails with NoHandler, even if it has the other framing.
void Connection::Receive() {
    const bool transferReceiver = state_.mode == ConnectionMode::Transfer ||
                                  TraitsOf(state_.instrument).logUsesTransferReceiver;
    if (transferReceiver) {
        if (const TransferFraming* framing = FindTransferFraming(state_.instrument)) {
            ReceiveTransfer(*framing);
            StartInactivityTimer();
            return;
        }
    } else if (const LogFraming* framing = FindLogFraming(state_.instrument)) {
        ReceiveLog(*framing);
        StartInactivityTimer();
        return;
    }
    Fail(ConnectionResult::NoHandler);
}

// Checks the characters, trims to a record start, validates the first line's length, then consumes
// CR-terminated lines one by one: raw copy, conversion, display and data write.
void Connection::ReceiveTransfer(const TransferFraming& framing) {
    std::string& buffer = state_.receiveBuffer;
    const ConnectionResult check = CheckCharacters(state_.instrument, state_.mode, buffer);
    if (check != ConnectionResult::Success) {
        Fail(check);
        return;
    }
    Resynchronise(framing.recordStart, framing.noRecordStart, buffer);
    const size_t lineLength = RecordLineLength(framing.instrument, ConnectionMode::Transfer);
    size_t cr = buffer.find('\r');
    // With a line length of 40, a first CR at 40 passes. A CR at 12 fails unless the buffer holds
    // an end marker, which lets a short closing "Z" line through.
    if (cr != std::string::npos && cr != lineLength && !HoldsEndMarker(buffer)) {
        Fail(ConnectionResult::WrongLength);
        return;
    }
    while ((cr = buffer.find('\r')) != std::string::npos) {
        // Stops once the link is closed; the unprocessed lines stay in the buffer.
        if (!link_.IsOpen()) {
            return;
        }
        const std::string line = buffer.substr(0, cr);
        // The raw copy is written before conversion, so the raw file holds the line even when its
        // conversion fails.
        if (state_.saveOrgFile && !writer_.WriteRaw(StripRaw(state_.instrument, line) + "\r\n")) {
            Fail(ConnectionResult::FileWriteFailed);
            return;
        }
        const ConvertedRecord converted = ConvertRecord(state_.instrument, line, context_);
        if (!converted.markers.empty() && !WriteDataOrFail(converted.markers)) {
            return;
        }
        if (converted.result != ConnectionResult::Success) {
            // The line is still written and counted; the end follows once
            // this pass is over.
            state_.result = converted.result;
            if (framing.endOnFailedConversion) {
                RequestEnd(false);
            }
        }
        // The "Z" end line ends the transfer as a success before it is displayed, written or
        // counted.
        if (converted.text == "Z") {
            RequestEnd(true);
            return;
        }
        // showBeforeWrite decides whether the record is displayed before or after the data write.
        // When it is displayed after, a failed write leaves it undisplayed.
        if (framing.showBeforeWrite) {
            events_.AddRecord(state_.instrument, converted.text,
                              {.stored = false, .showStatus = true});
        }
        if (!writer_.WriteData(RecordLine(converted.text))) {
            Fail(ConnectionResult::FileWriteFailed);
            return;
        }
        if (!framing.showBeforeWrite) {
            events_.AddRecord(state_.instrument, converted.text,
                              {.stored = false, .showStatus = true});
        }
        ++state_.recordCount;
        // Uses "Records", not the "Record(s)" form of CounterText.
        events_.SetStatus(LineKind::Ignored, FormatText("%d Records", state_.recordCount));
        buffer.erase(0, cr + 1);
        if (buffer.empty()) {
            return;
        }
    }
    // An unterminated remainder longer than a whole record line can never become valid.
    if (buffer.size() > lineLength) {
        Fail(ConnectionResult::WrongLength);
    }
}

// Splits the buffer at the framing's terminator and hands each line to HandleLogLine. The first
// false ends the pass, leaving that line and the rest in the buffer.
void Connection::ReceiveLog(const LogFraming& framing) {
    std::string& buffer = state_.receiveBuffer;
    const ConnectionResult check = CheckCharacters(state_.instrument, state_.mode, buffer);
    if (check != ConnectionResult::Success) {
        Fail(check);
        return;
    }
    const size_t recordLineLength = RecordLineLength(framing.instrument, ConnectionMode::Log);
    // A model whose first line is a record trims to a space, discarding the text when none is
    // found, and requires the first line to have the record length.
    if (framing.firstLineIsRecord) {
        Resynchronise(' ', NoRecordStart::Discard, buffer);
        const size_t cr = buffer.find('\r');
        if (cr != std::string::npos && cr != recordLineLength) {
            Fail(ConnectionResult::WrongLength);
            return;
        }
    }
    size_t end;
    while ((end = buffer.find(framing.terminator)) != std::string::npos) {
        if (!link_.IsOpen()) {
            return;
        }
        if (!HandleLogLine(framing, buffer.substr(0, end))) {
            return;
        }
        buffer.erase(0, end + framing.terminator.size());
    }
    // A tail limit of 0 disables the check. With a limit of 100, 101 characters without a
    // terminator fail as WrongLength.
    const size_t tailLimit = framing.firstLineIsRecord ? recordLineLength : framing.tailLimit;
    if (tailLimit != 0 && buffer.size() > tailLimit) {
        Fail(ConnectionResult::WrongLength);
    }
}

// Returns false when the connection has failed or is ending, so that ReceiveLog stops consuming
// lines.
bool Connection::HandleLogLine(const LogFraming& framing, const std::string& line) {
    const ClassifiedLine classified = ClassifyLogLine(framing, line);
    // The flag is cleared for every line, so only the first line after a resume is tolerated.
    const bool firstAfterResume = firstLineAfterResume_;
    firstLineAfterResume_ = false;
    if (classified.kind == LineKind::Unrecognised) {
        // The instrument went on sending while the port was closed: the first
        // line after a resume may be the tail of one it began then.
        if (firstAfterResume) {
            return true;
        }
        Fail(ConnectionResult::WrongFormat);
        return false;
    }
    if (classified.kind == LineKind::Ignored) {
        return true;
    }
    if (IsRecord(classified.kind)) {
        const ConvertedRecord converted =
            ConvertRecord(state_.instrument, classified.line, context_);
        if (converted.wrongInstrument) {
            // The notification ends the connection after telling the user why.
            state_.result = converted.result;
            // The message carries PorometerMissing, while state_.result keeps the conversion's own
            // result.
            services_.Post(PostedMessage{.kind = PostedMessage::Kind::WrongInstrument,
                                         .result = ConnectionResult::PorometerMissing,
                                         .connection = connectionId_});
            return false;
        }
        if (converted.result != ConnectionResult::Success) {
            Fail(converted.result);
            return false;
        }
        if (converted.probeChanged) {
            // Reconfigures the display for the new probe before this record is shown or stored.
            ReconfigureForProbe(converted.probe);
        }
        if (state_.loggingOption == LoggingOption::ViewOnly) {
            // View-only records are displayed but never written; they raise recordsShown, not
            // recordCount.
            ++state_.recordsShown;
            events_.AddRecord(state_.instrument, converted.text,
                              {.stored = false, .showStatus = framing.viewOnlyShowStatus});
        } else {
            StoreLogLine(classified.kind, converted.text,
                         StripRaw(state_.instrument, classified.line));
        }
        return true;
    }
    // Status lines are shown unless the framing restricts them to view-only. Either way they go on
    // to StoreLogLine.
    if (!framing.statusOnlyWhileViewing || state_.loggingOption == LoggingOption::ViewOnly) {
        events_.SetStatus(classified.kind, classified.text);
    }
    StoreLogLine(classified.kind, classified.text, StripRaw(state_.instrument, line));
    return true;
}

// Tracks the previous line's kind so that CaptureAll can open and close diagnostics blocks.
// Banners write an instrument line. Records go to the schedule unless the log captures all or is
// paused.
void Connection::StoreLogLine(LineKind kind, const std::string& text, const std::string& raw) {
    const LineKind previous = state_.lastKind;
    state_.lastKind = kind;
    const bool captureAll = state_.loggingOption == LoggingOption::CaptureAll;
    // For a sequence D, D, record under CaptureAll, this is true at the record, so the block's end
    // line comes before it.
    const bool closesDiagnostics =
        captureAll && previous == LineKind::Diagnostics && kind != LineKind::Diagnostics;

    if (IsBanner(kind)) {
        if (state_.loggingOption == LoggingOption::ViewOnly) {
            return;
        }
        // A banner inside a diagnostics block would leave the block open.
        if (closesDiagnostics && !WriteDataOrFail(kDiagnosticsEndLine)) {
            return;
        }
        if (WriteDataOrFail(InstrumentLine(text))) {
            EnableRecord(false);
        }
        return;
    }
    const bool isRecord = IsRecord(kind);
    const bool isDiagnostics = captureAll && kind == LineKind::Diagnostics;
    // Start lines are written only at the first D line of a run.
    if (isDiagnostics && previous != LineKind::Diagnostics &&
        !WriteDataOrFail(DiagnosticsStartLines(state_.instrument))) {
        return;
    }
    // Kinds that are neither records nor status lines stop here.
    if (!isRecord && !IsStatus(kind)) {
        return;
    }
    if (isRecord) {
        events_.SetStatus(LineKind::Ignored, Counter());
    }

    // Under CaptureAll, records and diagnostics are written and other status lines are only
    // displayed; the schedule is never consulted.
    if (captureAll) {
        if (closesDiagnostics && !WriteDataOrFail(kDiagnosticsEndLine)) {
            return;
        }
        if (isRecord || isDiagnostics) {
            WriteCaptureAll(isRecord, text, raw);
        } else {
            events_.SetStatus(kind, text);
        }
        return;
    }
    // While paused, lines are displayed but neither written nor passed to the schedule.
    if (state_.paused) {
        if (isRecord) {
            events_.AddRecord(state_.instrument, text, {.stored = false, .showStatus = true});
        } else {
            events_.SetStatus(kind, text);
        }
        return;
    }
    if (!isRecord) {
        // A status line in a scheduled log pushes the next automatic record back by the model's
        // statusDelaySeconds.
        schedule_.DelayForStatusLine(TraitsOf(state_.instrument).statusDelaySeconds);
        EnableRecord(false);
        return;
    }
    StoreRecord(text, raw);
}

// Enables Record, then asks the schedule, which consumes either a due time or an armed Record
// press. The record is displayed either way, flagged as stored or not, and EnableRecord finally
// receives !store.
void Connection::StoreRecord(const std::string& text, const std::string& raw) {
    EnableRecord(true);
    const bool store = schedule_.TakeRecord(clock_.NowOleDate());
    if (store) {
        // The count rises before the write, so the counter includes this record even if its write
        // fails.
        ++state_.recordCount;
    }
    events_.AddRecord(state_.instrument, text, {.stored = store, .showStatus = true});
    if (store) {
        if (!WriteDataOrFail(RecordLine(text))) {
            return;
        }
        if (state_.saveOrgFile && !writer_.WriteRaw(raw + "\r\n")) {
            Fail(ConnectionResult::FileWriteFailed);
            return;
        }
        events_.SetStatus(LineKind::Ignored, Counter());
    }
    EnableRecord(!store);
}

// While paused, nothing is written; the line is shown and the status reads "Paused...". Otherwise
// recordCount counts both records and diagnostics lines, diagnosticsCount counts only diagnostics,
// and reaching kRecordsPerFile moves on to new files.
void Connection::WriteCaptureAll(bool isRecord, const std::string& text, const std::string& raw) {
    if (state_.paused) {
        if (isRecord) {
            events_.AddRecord(state_.instrument, text, {.stored = false, .showStatus = false});
        } else {
            events_.SetStatus(LineKind::Diagnostics, raw);
        }
        events_.SetStatus(LineKind::Ignored, "Paused...");
        return;
    }
    const std::string line =
        isRecord ? RecordLine(text) : DiagnosticsLine(text, state_.decimalChar);
    if (!WriteDataOrFail(line)) {
        return;
    }
    ++state_.recordCount;
    if (!isRecord) {
        ++state_.diagnosticsCount;
    }
    if (state_.saveOrgFile && !writer_.WriteRaw(raw + "\r\n")) {
        Fail(ConnectionResult::FileWriteFailed);
        return;
    }
    if (isRecord) {
        events_.AddRecord(state_.instrument, text, {.stored = false, .showStatus = false});
        events_.SetStatus(LineKind::Ignored, Counter());
    }
    // ContinueFiles resets both counts, so each file gets at most kRecordsPerFile lines.
    if (state_.recordCount >= kRecordsPerFile) {
        ContinueFiles();
    }
}

void Connection::ContinueFiles() {
    // Passes an empty raw path when no raw copy is kept.
    const ContinuationNames names = NextContinuationNames(
        state_.datPath, state_.saveOrgFile ? state_.orgPath : std::string(), clock_);
    if (!names.ok) {
        if (!names.message.empty()) {
            events_.Alert(names.message);
        }
        Fail(ConnectionResult::CaptureNameFailed);
        return;
    }
    // Taken before SwitchToNext so that the continued-from lines can name the old files.
    const std::string oldData = writer_.Path(DataFileWriter::kDataFile);
    const std::string oldRaw = writer_.Path(DataFileWriter::kRawFile);
    // The next files exist before any line names them, so a file never
    // points at one that a crash kept from being made.
    if (!writer_.OpenNext(names.dataPath, names.rawPath)) {
        Fail(ConnectionResult::FileOpenFailed);
        return;
    }
    // Each file closes its own diagnostics block; the next "D" line opens
    // the block again in the new file.
    if (state_.lastKind == LineKind::Diagnostics) {
        if (!WriteDataOrFail(kDiagnosticsEndLine)) {
            return;
        }
        // Resetting the kind makes the next D line write the start lines again in the new file.
        state_.lastKind = LineKind::Ignored;
    }
    if (!WriteDataOrFail(ContinuesInLine(names.dataPath))) {
        return;
    }
    if (state_.saveOrgFile && !writer_.WriteRaw(ContinuesInLine(names.rawPath))) {
        Fail(ConnectionResult::FileWriteFailed);
        return;
    }
    if (!writer_.SwitchToNext()) {
        Fail(ConnectionResult::FileWriteFailed);
        return;
    }
    if (!WriteDataOrFail(ContinuedFromLine(oldData) +
                         FileHeader(state_.instrument, ConnectionMode::Log))) {
        return;
    }
    if (state_.saveOrgFile &&
        !writer_.WriteRaw(ContinuedFromLine(oldRaw) +
                          RawCopyHeader(state_.instrument, ConnectionMode::Log))) {
        Fail(ConnectionResult::FileWriteFailed);
        return;
    }
    state_.recordCount = 0;
    state_.diagnosticsCount = 0;
}

// Reads the probe's graph variables into a local settings object loaded from the ini file. The
// display is reconfigured only when that read returns 1; without an ini path nothing happens.
void Connection::ReconfigureForProbe(int probe) {
    if (iniPath_.empty()) {
        return;
    }
    PreferenceSettings scratch;
    scratch.LoadPreferences(iniPath_);
    // The probe type's variables, kept in the settings of the model itself.
    scratch.instrument = state_.instrument;
    if (scratch.ReadProbeGraphVariables(probe) == 1) {
        events_.ConfigureDisplay(DisplayConfiguration{.instrument = state_.instrument,
                                                      .probe = probe,
                                                      .mode = ConnectionMode::Log,
                                                      .plotSpan = scratch.plotSpan,
                                                      .analyserRange = scratch.analyserRange,
                                                      .graphVar = scratch.graphVar,
                                                      .keepChart = true});
    }
}

// Fails the connection on a write error and returns false, so callers can return at once.
bool Connection::WriteDataOrFail(const std::string& text) {
    if (writer_.WriteData(text)) {
        return true;
    }
    Fail(ConnectionResult::FileWriteFailed);
    return false;
}

std::string Connection::Counter() const {
    return CounterText(state_.recordCount, state_.recordingBlocks, schedule_.BlockIndex(),
                       state_.recordsPerBlock);
}

}  // namespace harvold
