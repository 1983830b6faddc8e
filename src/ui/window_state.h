#pragma once

#include <QList>
#include <QRect>
#include <optional>
#include <string>

namespace harvold {

// Where the main window was when it last closed. Kept apart from Harvold.ini,
// which holds what the user chose and is shared with harvold-cli: a window
// moved about must not rewrite the settings file.
struct WindowPlacement {
    QRect geometry;  // the normal (not maximized) frame-less geometry
    bool maximized = false;
};

// $XDG_STATE_HOME/harvold/window.ini, with ~/.local/state for an unset or
// relative XDG_STATE_HOME; empty when neither that nor HOME is known.
std::string WindowStatePath();

// Nothing when the file is missing or holds no usable geometry.
std::optional<WindowPlacement> LoadWindowPlacement(const std::string& path);
// Creates the folder when needed. An empty text when saved, else what failed
// and why.
std::string SaveWindowPlacement(const std::string& path, const WindowPlacement& placement);

// `saved` where it can be seen and moved on the screens' available areas now
// (the first is the primary): kept where it is when a strip along its top edge
// (the title bar's place) lies on a screen, otherwise centred on the primary
// screen; made no larger than the screen it ends on. Unchanged with no screens.
QRect PlaceOnScreens(QRect saved, const QList<QRect>& screens);

}  // namespace harvold
