#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>

#include "common/clock.h"
#include "connection/connection.h"
#include "connection/scripted_host.h"
#include "instrument/record_formats.h"
#include "settings/preference_settings.h"
#include "support/temp_dir.h"
#include "support/text_files.h"

namespace harvold::testing {

inline constexpr LocalDateTime kStartTime{2026, 12, 5, 14, 30, 0, 0};

// The record of the WID-7 example, probe type 1, and its record line.
inline const std::string kWid7Body = "010412231114050038508502150123045607891011121314151617101301";
inline const std::string kWid7Converted =
    "01\t0412\t23\t11\t14\t05\t00385\t08.5\t+21.5\t0123\t045.6\t078.9\t1011\t1213\t1415\t16\t17\t"
    "1013\t01";

// n digits, different for each seed.
inline std::string Digits(size_t n, int seed) {
    std::string text;
    for (size_t i = 0; i < n; ++i) {
        text += static_cast<char>('0' + (static_cast<int>(i) * 7 + seed) % 10);
    }
    return text;
}

// A WID-7 / DYK-2 body of the given probe type.
inline std::string ProbeBody(int seed, const char* probe) {
    return Digits(58, seed) + probe;
}

// What the record conversion makes of a line, for expectations of framing
// tests (the conversions themselves are tested on their own).
inline std::string Converted(InstrumentType instrument, ConnectionMode mode,
                             const std::string& line, int previousProbe = kNoProbe) {
    RecordContext context;
    context.mode = mode;
    context.previousProbe = previousProbe;
    return ConvertRecord(instrument, line, context).text;
}

using test::ReadFile;
using test::WriteFile;

class EngineTest : public ::testing::Test {
  protected:
    EngineTest() : clock(kStartTime) {
        dir = temp.Path();
        iniPath = dir + "/Harvold.ini";
        engine = std::make_unique<Connection>(host, host, host, link, clock, iniPath);
    }

    std::string Path(const std::string& name) const { return dir + "/" + name; }

    PreferenceSettings Settings(InstrumentType instrument, bool saveOrg = false) const {
        PreferenceSettings settings;
        settings.instrument = instrument;
        settings.comPort = 3;
        settings.saveOrgFile = saveOrg ? 1 : 0;
        return settings;
    }

    void Apply(const PreferenceSettings& settings) { engine->ApplySettings(settings); }
    void Apply(InstrumentType instrument, bool saveOrg = false) {
        Apply(Settings(instrument, saveOrg));
    }

    void StartTransfer(const std::string& name = "run") {
        host.saveFiles = {Path(name + ".dat"), Path(name + ".org")};
        engine->StartTransfer();
    }
    void StartLog(LoggingOption option, const std::string& name = "run") {
        host.loggingOption = option;
        host.saveFiles = {Path(name + ".dat"), Path(name + ".org")};
        engine->StartLog();
    }

    // Hands the bytes over in chunks of at most `chunk`, delivering posted
    // messages after each one as a host's loop does.
    void Feed(std::string_view bytes, size_t chunk = 80) {
        while (!bytes.empty()) {
            const size_t n = std::min(chunk, bytes.size());
            engine->OnDataArrived(bytes.substr(0, n));
            host.DeliverAll(*engine);
            bytes.remove_prefix(n);
        }
    }
    // Hands the bytes over without delivering anything in between.
    void FeedOnly(std::string_view bytes) { engine->OnDataArrived(bytes); }

    void Stop() {
        engine->StopConnection(engine->State().mode);
        host.DeliverAll(*engine);
    }

    std::string Dat(const std::string& name = "run") const { return ReadFile(Path(name + ".dat")); }
    std::string Org(const std::string& name = "run") const { return ReadFile(Path(name + ".org")); }
    const std::string& LastPanel() const { return host.panelMessages.back(); }
    // The end of a completion message: the files the connection wrote.
    std::string WrittenTo(bool withOrg = false, const std::string& name = "run") const {
        return "\r\n\r\nWritten to:\r\n" + Path(name + ".dat") +
               (withOrg ? "\r\n" + Path(name + ".org") : std::string());
    }

    FakeClock clock;
    ScriptedHost host;
    FakeLink link;
    test::TempDir temp;
    std::string dir;
    std::string iniPath;
    std::unique_ptr<Connection> engine;
};

}  // namespace harvold::testing
