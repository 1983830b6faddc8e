/*
 * Draws a ReviewView into a PNG or SVG file of a given size, and runs the command-line chart
 * export on top of that. SaveChartPicture paints through PaintChart onto a Qt canvas or an SVG
 * canvas and encodes the picture in memory. It then writes the file in one commit and returns an
 * empty string or a message. ExportChart opens the data chain, prints messages to stderr and
 * returns an exit status.
 */
#include "ui/chart_export.h"

#include <QBuffer>
#include <QFontInfo>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QSaveFile>
#include <cstdio>
#include <memory>

#include "common/clock.h"
#include "common/text_format.h"
#include "graph/svg_canvas.h"
#include "review/review_settings.h"
#include "review/review_view.h"
#include "ui/graph_canvas_qt.h"

namespace harvold {
namespace {

// The review draws around the value button, which the window lays over it;
// a picture shows the button's text in a frame of its own.
void PaintChart(ReviewView& view, QSize size, GraphCanvas& canvas) {
    // Resized first so the layout, and the button rectangle read next, match the picture.
    view.Resize(size.width(), size.height());
    view.Paint(canvas);
    const Rect& button = view.ButtonRect();
    canvas.Frame(button, kGrey);
    canvas.Text(button, view.ButtonText(), HorizontalAlign::Centre, VerticalAlign::Centre, kBlack);
}

// A message as a terminal shows it: the message boxes' CR LF as line feeds.
void PrintMessage(const std::string& message) {
    std::string text;
    for (std::size_t i = 0; i < message.size(); ++i) {
        // "a\r\nb" becomes "a\nb"; a CR not followed by LF is kept.
        if (!(message[i] == '\r' && i + 1 < message.size() && message[i + 1] == '\n')) {
            text += message[i];
        }
    }
    std::fprintf(stderr, "%s\n", text.c_str());
}

std::string WriteFailure(const QString& path, const QString& why) {
    return FormatText("Unable to save the chart\r\n'%s'\r\n%s", path.toLocal8Bit().constData(),
                      why.toLocal8Bit().constData());
}

}  // namespace

bool IsChartPictureName(const QString& path) {
    return path.endsWith(QStringLiteral(".png"), Qt::CaseInsensitive) ||
           path.endsWith(QStringLiteral(".svg"), Qt::CaseInsensitive);
}

QSize ParseChartSize(const QString& text) {
    // One to five digits per side keeps toInt in range; "800x600" gives 800 by 600, while
    // "800X600" or a side outside the bounds gives an invalid QSize.
    static const QRegularExpression pattern(QStringLiteral("^(\\d{1,5})x(\\d{1,5})$"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch()) {
        return QSize();
    }
    const QSize size(match.captured(1).toInt(), match.captured(2).toInt());
    const auto fits = [](int side) {
        return side >= kMinimumChartSide && side <= kMaximumChartSide;
    };
    return fits(size.width()) && fits(size.height()) ? size : QSize();
}

std::string SaveChartPicture(ReviewView& view, QSize size, const QFont& font, const QString& path) {
    if (!IsChartPictureName(path)) {
        return WriteFailure(path, QStringLiteral("A chart is saved as a .png or an .svg file."));
    }
    QByteArray bytes;
    if (path.endsWith(QStringLiteral(".svg"), Qt::CaseInsensitive)) {
        // Texts are measured as the screen's font measures them.
        QImage scratch(1, 1, QImage::Format_RGB32);
        QPainter painter(&scratch);
        painter.setFont(font);
        QtGraphCanvas measure(painter, &scratch);
        SvgCanvas svg(size.width(), size.height(), measure, font.family().toStdString(),
                      QFontInfo(font).pixelSize());
        PaintChart(view, size, svg);
        const std::string document = svg.Document();
        bytes = QByteArray(document.data(), static_cast<qsizetype>(document.size()));
    } else {
        QImage image(size, QImage::Format_RGB32);
        {
            QPainter painter(&image);
            painter.setFont(font);
            QtGraphCanvas canvas(painter, &image);
            PaintChart(view, size, canvas);
        }
        QByteArray png;
        {
            QBuffer buffer(&png);
            // Encoding into memory first means a failed encoding never touches the file at path.
            if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG")) {
                return WriteFailure(path, QStringLiteral("The picture could not be encoded."));
            }
        }
        bytes = png;
    }
    QSaveFile file(path);
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves an existing file unchanged.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        return WriteFailure(path, file.errorString());
    }
    // An empty string means success.
    return std::string();
}

int ExportChart(const QString& out, const QString& dataFile, QSize size,
                const std::string& iniPath) {
    if (!IsChartPictureName(out)) {
        std::fprintf(stderr, "harvold: --export-chart writes a .png or an .svg file, not '%s'\n",
                     out.toLocal8Bit().constData());
        // Exit status 2 for a wrong file name, 1 for any failure to read or save, 0 on success.
        return 2;
    }
    const SystemClock clock;
    ReviewSeries series;
    const ReviewOpenResult result =
        series.OpenChain(dataFile.toStdString(), clock, ReviewSeedYear(iniPath));
    if (!result.ok) {
        PrintMessage(result.message);
        return 1;
    }
    if (const std::string empty = NothingToReview(series); !empty.empty()) {
        PrintMessage(empty);
        return 1;
    }
    // Notices are printed but do not stop the export.
    for (const std::string& notice : series.Notices()) {
        PrintMessage(notice);
    }
    ReviewView view(series, ReviewGraphSettings(iniPath, series.Instrument()));
    // Drawn with a default-constructed QFont, the application's default font.
    const std::string failure = SaveChartPicture(view, size, QFont(), out);
    if (!failure.empty()) {
        PrintMessage(failure);
        return 1;
    }
    std::fprintf(stderr, "chart saved: %s\n", out.toLocal8Bit().constData());
    return 0;
}

}  // namespace harvold
