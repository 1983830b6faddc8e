#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <random>
#include <string>

#include "sim_options.h"

// What the simulated instrument says, line by line: the stored records and the
// end marker of a dump, or the banner, status lines and live records of Record
// mode, with the requested fault worked in. Values come from a seeded
// generator, so one seed always gives the same bytes.

namespace harvold::sim {

struct ScriptLine {
    std::string bytes;  // start character, body and terminator, as sent
    bool record = false;
};

class InstrumentScript {
  public:
    explicit InstrumentScript(const Options& options);

    // The next line to send; none once the script is over.
    std::optional<ScriptLine> Next();

  private:
    std::string RecordBytes(long number);
    std::string Body(long number);
    std::string Lun3Record();
    std::string StatusLine(const std::string& text) const;
    void QueueStatusAfter(long number);
    int ProbeFor(long number) const;
    long ValueNear(int center, int spread);
    std::string Garbage();

    Options options_;
    std::mt19937 random_;
    std::deque<ScriptLine> queued_;
    long recordsSent_ = 0;
    bool over_ = false;
};

}  // namespace harvold::sim
