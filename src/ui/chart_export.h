#pragma once

#include <QFont>
#include <QSize>
#include <QString>
#include <string>

// The review's chart saved as a picture: PNG (drawn as on the screen) or SVG
// (vector graphics), by the file name's extension.

namespace harvold {

class ReviewView;

// The size a chart is saved at from the command line when none is asked for,
// and the sizes a chart can be saved at.
inline constexpr QSize kDefaultChartSize{1200, 600};
inline constexpr int kMinimumChartSide = 100;
inline constexpr int kMaximumChartSide = 20000;

// True for a name ending in .png or .svg (any case).
bool IsChartPictureName(const QString& path);

// Draws `view` at `size` in `font` and writes it to `path`, replacing the
// file only once the picture is whole. Empty on success, else what failed,
// where and why. The view keeps the size it is drawn at: a window draws it
// again at its own.
std::string SaveChartPicture(ReviewView& view, QSize size, const QFont& font, const QString& path);

// harvold --export-chart OUT FILE.dat: the whole run FILE.dat belongs to
// from FILE.dat on, drawn as the review first shows it, with the settings of
// `iniPath`. Messages go to standard error; returns the exit status.
int ExportChart(const QString& out, const QString& dataFile, QSize size,
                const std::string& iniPath);

// Parses "WIDTHxHEIGHT" (each side within the limits above); an invalid
// QSize for anything else.
QSize ParseChartSize(const QString& text);

}  // namespace harvold
