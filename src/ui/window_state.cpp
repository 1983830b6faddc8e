/*
 * Finds, reads and writes the file that holds the main window's last placement, and fits a saved
 * frame onto the screens present now. WindowStatePath builds the path from the environment.
 * LoadWindowPlacement and SaveWindowPlacement go through IniFile, using one Window section.
 * PlaceOnScreens is pure geometry on the screen rectangles the caller passes in.
 */
#include "ui/window_state.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "common/ini_file.h"

namespace harvold {
namespace {

// All five keys live under this one section. Save loads the existing file first, so the file's
// other sections and keys stay as they were.
constexpr std::string_view kSection = "Window";

// How much of the top edge must lie on a screen for the window to be grabbed
// and moved there.
constexpr int kGrabWidth = 64;
constexpr int kGrabHeight = 24;

// Only an absolute value counts. An unset variable or a relative one gives an empty text, which
// the callers treat as unknown.
std::string AbsoluteEnvironment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && value[0] == '/' ? std::string(value) : std::string();
}

}  // namespace

// Example: with XDG_STATE_HOME unset and HOME=/home/u, the result is
// /home/u/.local/state/harvold/window.ini.
std::string WindowStatePath() {
    std::string state = AbsoluteEnvironment("XDG_STATE_HOME");
    if (state.empty()) {
        const std::string home = AbsoluteEnvironment("HOME");
        if (home.empty()) {
            return {};
        }
        state = home + "/.local/state";
    }
    return state + "/harvold/window.ini";
}

std::optional<WindowPlacement> LoadWindowPlacement(const std::string& path) {
    if (path.empty()) {
        return std::nullopt;
    }
    const IniFile file = IniFile::Load(path);
    WindowPlacement placement;
    placement.geometry =
        QRect(file.GetInt(kSection, "X", 0), file.GetInt(kSection, "Y", 0),
              file.GetInt(kSection, "Width", 0), file.GetInt(kSection, "Height", 0));
    placement.maximized = file.GetInt(kSection, "Maximized", 0) != 0;
    // A missing file reads every key as 0, so its zero width rejects it here. The position is not
    // checked, because PlaceOnScreens fits it later.
    if (placement.geometry.width() <= 0 || placement.geometry.height() <= 0) {
        return std::nullopt;
    }
    return placement;
}

std::string SaveWindowPlacement(const std::string& path, const WindowPlacement& placement) {
    const QString folder = QFileInfo(QString::fromStdString(path)).absolutePath();
    if (!QDir().mkpath(folder)) {
        return "cannot make the folder " + folder.toStdString();
    }
    IniFile file = IniFile::Load(path);
    file.SetInt(kSection, "X", placement.geometry.x());
    file.SetInt(kSection, "Y", placement.geometry.y());
    file.SetInt(kSection, "Width", placement.geometry.width());
    file.SetInt(kSection, "Height", placement.geometry.height());
    file.SetInt(kSection, "Maximized", placement.maximized ? 1 : 0);
    // Cleared first so that a failure which sets no errno is reported without a stale reason.
    errno = 0;
    if (!file.SaveIfModified()) {
        return "cannot write " + path +
               (errno != 0 ? ": " + std::string(std::strerror(errno)) : "");
    }
    return {};
}

QRect PlaceOnScreens(QRect saved, const QList<QRect>& screens) {
    if (screens.isEmpty()) {
        return saved;
    }
    // Only a strip kGrabHeight tall along the top edge is tested. Example: saved (100,-10,800,600)
    // on screen (0,0,1920,1080) gives a strip (100,-10,800,24) that meets the screen in a height
    // of 14, which is less than 24, so that screen does not count.
    const QRect top(saved.x(), saved.y(), saved.width(), kGrabHeight);
    const QRect* home = nullptr;
    for (const QRect& screen : screens) {
        const QRect seen = screen.intersected(top);
        // The width needed is kGrabWidth, or the whole width for a narrower window. The first
        // screen that passes wins, in the caller's order.
        if (seen.width() >= std::min(kGrabWidth, saved.width()) && seen.height() >= kGrabHeight) {
            home = &screen;
            break;
        }
    }
    QRect placed = saved;
    if (home == nullptr) {
        home = &screens.constFirst();
        // The size is capped before moveCenter, so the centring uses the final size.
        placed.setSize(saved.size().boundedTo(home->size()));
        placed.moveCenter(home->center());
    } else {
        placed.setSize(saved.size().boundedTo(home->size()));
    }
    return placed;
}

}  // namespace harvold
