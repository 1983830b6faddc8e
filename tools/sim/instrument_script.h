#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <random>
#include <string>

#include "sim_options.h"

// What the simulated instrument says, line by line: the stored records and the
// end marker of a dump, or the banner, status lines and live records of Record
// mode, with the requested fault worked in. Values come from a seeded
// generator, so one seed always gives the same bytes.

namespace harvold::sim {

// A reading that wanders as a real one does: each record moves it by at most
// `step` and the edges of a plausible band turn it back. In units of the
// field's last digit.
struct Walk {
    int low;
    int high;
    double step;
};

struct ScriptLine {
    std::string bytes;  // start character, body and terminator, as sent
    bool record = false;
};

class InstrumentScript {
  public:
    explicit InstrumentScript(const Options& options);

    // The next line to send; none once the script is over.
    std::optional<ScriptLine> Next();
    // After a replug: the script goes on from where the fault stopped it.
    void ResumeAfterFault();

  private:
    std::string RecordBytes(long number);
    std::string Body(long number);
    std::string Lun3Record();
    std::string StatusLine(const std::string& text) const;
    void QueueStatusAfter(long number);
    int ProbeFor(long number) const;
    long Walked(const Walk& walk);
    double Unit();
    std::string Garbage();

    Options options_;
    std::mt19937 random_;
    std::deque<ScriptLine> queued_;
    // Where each reading stands; a reading starts on its first use.
    std::map<const Walk*, double> readings_;
    long recordsSent_ = 0;
    bool over_ = false;
    bool faultDone_ = false;
};

}  // namespace harvold::sim
