/*
 * Shows a data file as a chart. The file is read on a worker thread while a local event loop keeps
 * the window responsive and a progress dialog shows how far the read has got. The result is a
 * ReviewSeries, which a ReviewView draws into an off-screen image; paintEvent copies that image to
 * the frame. Keys, mouse and wheel go to the view, and each change redraws the image. A view
 * refers to its series, so the view is remade whenever the series is replaced or grows. Following
 * polls the file on a timer, appends new lines, and reads the file again when the growth is
 * neither Grew nor Same.
 */
#include "ui/review_wnd.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QProgressDialog>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QToolTip>
#include <QWheelEvent>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <memory>
#include <thread>
#include <utility>

#include "common/paths.h"
#include "common/text_format.h"
#include "review/review_settings.h"
#include "ui/chart_export.h"
#include "ui/graph_canvas_qt.h"
#include "ui/message_box.h"

namespace harvold {
namespace {

// As the live display's button, made for a four-letter trace name.
constexpr QSize kValueButtonSize{69, 23};
// Progress is shown in thousandths of the file: 3 MB done of 12 MB gives 250.
constexpr int kProgressSteps = 1000;
// How often the window looks at how far a reading thread has got.
constexpr int kProgressPollMs = 50;
// How often a followed file is looked at for new lines.
constexpr int kFollowIntervalMs = 2000;
// One notch of a common mouse wheel.
constexpr double kWheelNotch = 120.0;

// Notices are joined with a blank line between them and none before the first: {"a", "b"} gives
// "a\r\n\r\nb".
std::string JoinNotices(const std::vector<std::string>& notices) {
    std::string text;
    for (const std::string& notice : notices) {
        text += (text.empty() ? "" : "\r\n\r\n") + notice;
    }
    return text;
}

}  // namespace

// What the reading thread and the window share while a file opens.
struct ReviewWindow::OpenJob {
    std::string path;
    // Written by the worker through the progress callback and read by the window's poll.
    std::atomic<std::uint64_t> done{0};
    std::atomic<std::uint64_t> size{0};
    // Set on the window's side (Cancel, the poll, the destructor) and seen by the worker as the
    // callback's false.
    std::atomic<bool> cancel{false};
    // Set by the worker only after result is written; the window still joins before reading
    // result.
    std::atomic<bool> finished{false};
    // Made here, so the worker fills it and the window takes it over after the join.
    std::unique_ptr<ReviewSeries> series = std::make_unique<ReviewSeries>();
    ReviewOpenResult result;
    std::thread thread;
};

ReviewWindow::ReviewWindow(const Clock& clock, QWidget* parent)
    : QFrame(parent), clock_(clock), valueButton_(new QPushButton(QStringLiteral("Cr"), this)) {
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    // paintEvent covers the whole contents with the picture or white, so Qt need not clear the
    // background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    const QSize hint = valueButton_->sizeHint();
    // At least 69 by 23, but larger when the style's hint needs more.
    valueButton_->resize(std::max(kValueButtonSize.width(), hint.width()),
                         std::max(kValueButtonSize.height(), hint.height()));
    // Clicking the button does not take the focus, so the keys keep going to the chart.
    valueButton_->setFocusPolicy(Qt::NoFocus);
    valueButton_->setObjectName(QStringLiteral("reviewValueButton"));
    connect(valueButton_, &QPushButton::clicked, this, [this] {
        if (view_) {
            view_->SelectNextTrace();
            Redraw();
        }
    });
    connect(&followTimer_, &QTimer::timeout, this, [this] { Refresh(); });
    // Hidden until a file is open; Read shows it.
    hide();
}

ReviewWindow::~ReviewWindow() {
    // An open still running is told to stop, and waited for: its thread
    // writes into the job.
    if (job_) {
        job_->cancel = true;
        if (job_->thread.joinable()) {
            job_->thread.join();
        }
    }
}

void ReviewWindow::CancelOpen() {
    if (job_) {
        job_->cancel = true;
    }
}

bool ReviewWindow::Open(const std::string& path, bool wholeRun, const std::string& iniPath) {
    return Read(path, wholeRun, iniPath, false);
}

bool ReviewWindow::Read(const std::string& path, bool wholeRun, const std::string& iniPath,
                        bool again) {
    // One read at a time: while job_ is set, another request is turned away with a message, not
    // queued.
    if (job_) {
        ShowMessage(this,
                    FormatText("'%s' is still being read; cancel it first.", job_->path.c_str()),
                    QMessageBox::Information);
        return false;
    }
    // The file is read on a thread of its own while this one goes on
    // serving the window: menus, resizing and Cancel keep working.
    const auto job = std::make_shared<OpenJob>();
    job->path = path;
    job_ = job;
    // Read from the settings file on the window's thread and handed to the worker by value.
    const int seedYear = ReviewSeedYear(iniPath);
    // The job is shared by pointer, so it lives as long as either side holds it; the clock is
    // captured by reference.
    job->thread = std::thread([job, path, wholeRun, seedYear, &clock = clock_] {
        const ReviewProgress report = [&job](std::uint64_t done, std::uint64_t size) {
            job->done = done;
            job->size = size;
            // Returning false asks the series to stop reading.
            return !job->cancel;
        };
        job->result = wholeRun ? job->series->OpenChain(path, clock, seedYear, report)
                               : job->series->Open(path, clock, seedYear, report);
        job->finished = true;
    });

    QProgressDialog progress(QStringLiteral("Reading '%1'...").arg(WidgetText(path)),
                             QStringLiteral("Cancel"), 0, kProgressSteps, this);
    progress.setObjectName(QStringLiteral("reviewProgress"));
    progress.setWindowTitle(QString::fromLatin1(kApplicationTitle));
    progress.setWindowModality(Qt::NonModal);
    // setMinimumDuration takes milliseconds; a read that ends sooner never shows the dialog.
    progress.setMinimumDuration(static_cast<int>(progressDelay_.count()));
    // Reaching the maximum does not reset or close the dialog; it is closed below, once the thread
    // is done.
    progress.setAutoReset(false);
    progress.setAutoClose(false);
    connect(&progress, &QProgressDialog::canceled, this, [job] { job->cancel = true; });
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(kProgressPollMs);
    // Every 50 ms on the window's thread: ends the loop when the worker is done, forwards a
    // cancel, and scales the progress.
    connect(&poll, &QTimer::timeout, &loop, [&] {
        if (job->finished) {
            loop.quit();
            return;
        }
        if (progress.wasCanceled()) {
            job->cancel = true;
        }
        const std::uint64_t size = job->size;
        // A size of 0 (none reported yet) shows 0; done 600 of 2400 gives 250, and the min below
        // keeps it at most 1000.
        const std::uint64_t step = size == 0 ? 0 : job->done * kProgressSteps / size;
        progress.setValue(static_cast<int>(std::min<std::uint64_t>(step, kProgressSteps)));
    });
    poll.start();
    progress.setValue(0);
    // Events keep being handled inside this loop; a follow refresh that fires now returns at once,
    // because job_ is set.
    loop.exec();
    // The loop also ends when the program is told to quit.
    if (!job->finished) {
        job->cancel = true;
    }
    // Joined before result or series is touched, so nothing is read while the worker may still
    // write.
    job->thread.join();
    job_.reset();
    // True for a cancel by the user and also when the loop ended before the worker finished.
    const bool cancelled = job->cancel;
    // Closing the dialog reports a cancel of its own.
    progress.disconnect(this);
    progress.close();

    std::unique_ptr<ReviewSeries> series = std::move(job->series);
    const ReviewOpenResult& result = job->result;
    // A file read again while it is followed keeps what is shown when the
    // new read fails, without a word: the next look may find it whole.
    if (!result.ok || cancelled) {
        // A cancelled read says nothing, and neither does a failed read again while following.
        if (!cancelled && !again) {
            ShowMessage(this, result.message, QMessageBox::Warning);
        }
        return false;
    }
    // An empty string means there is something to show; any other text is the reason there is not.
    if (const std::string empty = NothingToReview(*series); !empty.empty()) {
        if (!again) {
            ShowMessage(this, empty, QMessageBox::Warning);
        }
        return false;
    }
    // Read again, the view keeps its range; one that reached the end of the
    // run moves on with it.
    if (again && view_) {
        const ReviewSeconds from = view_->From();
        const ReviewSeconds to = view_->To();
        const ReviewSeconds oldEnd = series_->MaxTime();
        view_.reset();
        series_ = std::move(series);
        ShowAgain(from, to, oldEnd);
        return true;
    }

    // The view refers to the series: it goes first.
    view_.reset();
    series_ = std::move(series);
    view_ =
        std::make_unique<ReviewView>(*series_, ReviewGraphSettings(iniPath, series_->Instrument()));
    view_->SetButtonSize({valueButton_->width(), valueButton_->height()});
    path_ = path;
    wholeRun_ = wholeRun;
    iniPath_ = iniPath;
    // A new file gets a new drawn signal, no drag in progress and a fresh memory of load errors.
    drawnSignalled_ = false;
    dragFrom_.reset();
    lastLoadError_.clear();
    show();
    raise();
    setFocus();
    Redraw();
    // Notices from reading come after the chart is drawn, all in one box.
    if (!series_->Notices().empty()) {
        ShowMessage(this, JoinNotices(series_->Notices()), QMessageBox::Information);
    }
    return true;
}

void ReviewWindow::Follow(bool follow) {
    if (!follow) {
        followTimer_.stop();
        return;
    }
    // Every 2 seconds; start() restarts a timer that is already running.
    followTimer_.setInterval(kFollowIntervalMs);
    followTimer_.start();
}

bool ReviewWindow::Refresh() {
    // Nothing to follow without a view, while a read runs, or when the series has no files.
    if (!view_ || job_ || series_->Files().empty()) {
        return false;
    }
    const ReviewSeconds from = view_->From();
    const ReviewSeconds to = view_->To();
    const ReviewSeconds oldEnd = series_->MaxTime();
    // Only the last file of a run grows; what was read of it is kept.
    const ReviewAppendResult grown = series_->ReadAppended();
    // The series already holds the new lines; only the view is made again.
    if (grown.growth == ReviewGrowth::Grew) {
        // The view refers to the series, which has grown under it.
        view_.reset();
        ShowAgain(from, to, oldEnd);
        return true;
    }
    if (grown.growth == ReviewGrowth::Same) {
        return false;
    }
    // Any other growth result means the whole file or run is read again; when that fails, the
    // chart already shown stays.
    if (Read(path_, wholeRun_, iniPath_, true)) {
        return true;
    }
    // Following ends, and the warning gives ReadAppended's message with the reason.
    followTimer_.stop();
    ShowMessage(this,
                grown.message + "\r\nThe review shows what was read and no longer follows it.",
                QMessageBox::Warning);
    return false;
}

void ReviewWindow::ShowAgain(ReviewSeconds from, ReviewSeconds to, ReviewSeconds oldEnd) {
    // A range 100..160 with old end 160 and new end 200 keeps its span of 60 and moves to
    // 140..200; a range ending before the old end stays put.
    if (to >= oldEnd) {
        const ReviewSeconds span = to - from;
        from = series_->MaxTime() - span;
        to = series_->MaxTime();
    }
    view_ = std::make_unique<ReviewView>(*series_,
                                         ReviewGraphSettings(iniPath_, series_->Instrument()));
    view_->SetButtonSize({valueButton_->width(), valueButton_->height()});
    // The new view needs its layout before it can take a range.
    Redraw();
    view_->SetRange(from, to);
    Redraw();
}

std::optional<QSize> ReviewWindow::AskChartSize() {
    QDialog dialog(this);
    dialog.setObjectName(QStringLiteral("chartSize"));
    dialog.setWindowTitle(QStringLiteral("Save Chart"));
    auto* width = new QSpinBox(&dialog);
    auto* height = new QSpinBox(&dialog);
    width->setObjectName(QStringLiteral("chartWidth"));
    height->setObjectName(QStringLiteral("chartHeight"));
    const QSize shown = contentsRect().size();
    // Both boxes get the same range and suffix, and start at the chart's size on screen.
    for (auto [box, value] : {std::pair{width, shown.width()}, std::pair{height, shown.height()}}) {
        box->setRange(kMinimumChartSide, kMaximumChartSide);
        box->setSuffix(QStringLiteral(" px"));
        box->setValue(value);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    auto* form = new QFormLayout(&dialog);
    form->addRow(new QLabel(QStringLiteral("The window's size, or another:"), &dialog));
    form->addRow(QStringLiteral("&Width:"), width);
    form->addRow(QStringLiteral("&Height:"), height);
    form->addRow(buttons);
    // Cancel or closing the dialog gives no size, so nothing is saved.
    if (dialog.exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    return QSize(width->value(), height->value());
}

bool ReviewWindow::SaveChart(const QString& path, QSize size) {
    if (!view_) {
        return false;
    }
    // An empty string means success; any other text is the message shown below.
    const std::string failure = SaveChartPicture(*view_, size, font(), path);
    // The view was drawn at the picture's size: back to the window's.
    Redraw();
    if (!failure.empty()) {
        ShowMessage(this, failure, QMessageBox::Warning);
        return false;
    }
    return true;
}

void ReviewWindow::ChooseChartFile() {
    if (!view_) {
        return;
    }
    QString suggested = QString::fromStdString(path_);
    // "run.dat" suggests "run.png"; any other name, such as "log.txt", gets ".png" added:
    // "log.txt.png".
    if (suggested.endsWith(QStringLiteral(".dat"), Qt::CaseInsensitive)) {
        suggested.chop(4);
    }
    const QString chosen = QFileDialog::getSaveFileName(
        this, QStringLiteral("Save Chart"), suggested + QStringLiteral(".png"),
        QStringLiteral("PNG picture (*.png);;SVG drawing (*.svg)"));
    if (chosen.isEmpty()) {
        return;
    }
    if (const std::optional<QSize> size = AskChartSize()) {
        SaveChart(chosen, *size);
    }
}

void ReviewWindow::ReloadSettings(const std::string& iniPath) {
    if (!view_) {
        return;
    }
    // The range is kept across the new settings; the series is not read again.
    const ReviewSeconds from = view_->From();
    const ReviewSeconds to = view_->To();
    view_ =
        std::make_unique<ReviewView>(*series_, ReviewGraphSettings(iniPath, series_->Instrument()));
    view_->SetButtonSize({valueButton_->width(), valueButton_->height()});
    // The new view needs its layout before it can take a range.
    Redraw();
    view_->SetRange(from, to);
    Redraw();
}

void ReviewWindow::Close() {
    // A read in progress is only asked to stop; the loop in Read finishes it.
    CancelOpen();
    view_.reset();
    series_.reset();
    path_.clear();
    // The picture is dropped, so the frame paints white until a new chart is drawn.
    picture_ = QImage();
    dragFrom_.reset();
    hide();
}

QSize ReviewWindow::sizeHint() const {
    return QSize(690, 320);
}

QSize ReviewWindow::minimumSizeHint() const {
    return QSize(400, 240);
}

QPoint ReviewWindow::ToView(QPointF position) const {
    // Widget coordinates become the view's, whose origin is the inside corner of the frame.
    return position.toPoint() - contentsRect().topLeft();
}

void ReviewWindow::Redraw() {
    const QSize client = contentsRect().size();
    // Without a view or any room, only a repaint is asked for, showing the last picture or white.
    if (!view_ || client.isEmpty()) {
        update();
        return;
    }
    // The image is kept in device pixels with the ratio set: at ratio 2, a 400 by 240 area gets an
    // 800 by 480 image drawn at logical size.
    const qreal ratio = devicePixelRatioF();
    const QSize device(qRound(client.width() * ratio), qRound(client.height() * ratio));
    // Made again only when its size or ratio changed; otherwise it is painted over.
    if (picture_.size() != device || picture_.devicePixelRatio() != ratio) {
        picture_ = QImage(device, QImage::Format_RGB32);
        picture_.setDevicePixelRatio(ratio);
    }
    // The view is sized in logical pixels, the unit that ToView gives for the pointer.
    view_->Resize(client.width(), client.height());
    {
        // The painter is scoped so that it ends before the image is shown.
        QPainter painter(&picture_);
        painter.setFont(font());
        QtGraphCanvas canvas(painter, &picture_);
        view_->Paint(canvas);
    }
    const Rect& button = view_->ButtonRect();
    // The button sits on the view's button area, converted back to widget coordinates.
    valueButton_->move(FromView(button.left, button.top));
    valueButton_->setText(ChartText(view_->ButtonText()));
    update();
    // Errors from loading during Paint are looked at after each redraw.
    ShowLoadError();
}

// A zoomed range that can no longer be read (the file went away) is told
// once; the overview stays on the chart.
void ReviewWindow::ShowLoadError() {
    const std::string& error = view_->LoadError();
    // The same error is not shown twice in a row; a different one is.
    if (error.empty() || error == lastLoadError_) {
        return;
    }
    lastLoadError_ = error;
    // Deferred, so the modal box does not open inside Redraw, which runs from paint-related and
    // input handlers.
    QTimer::singleShot(0, this, [this, error] { ShowMessage(this, error, QMessageBox::Warning); });
}

bool ReviewWindow::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        const QPoint at = ToView(help->pos());
        const std::optional<std::string> comment =
            view_ ? view_->CommentAt(at.x(), at.y()) : std::nullopt;
        if (comment) {
            QToolTip::showText(help->globalPos(), ChartText(*comment), this);
        } else {
            // With no comment under the pointer, any tooltip shown is hidden.
            QToolTip::hideText();
            event->ignore();
        }
        return true;
    }
    return QFrame::event(event);
}

void ReviewWindow::paintEvent(QPaintEvent* event) {
    {
        QPainter painter(this);
        if (picture_.isNull()) {
            painter.fillRect(contentsRect(), Qt::white);
        } else {
            // Drawn at the corner inside the border, which QFrame::paintEvent draws afterwards.
            painter.drawImage(contentsRect().topLeft(), picture_);
        }
    }
    QFrame::paintEvent(event);
    // drawn is emitted once per opened file, on the first paint that shows a picture.
    if (view_ && !picture_.isNull() && !drawnSignalled_) {
        drawnSignalled_ = true;
        emit drawn();
    }
}

void ReviewWindow::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    Redraw();
}

void ReviewWindow::keyPressEvent(QKeyEvent* event) {
    std::optional<ReviewKey> key;
    switch (event->key()) {
        // Equal counts as Plus, so zooming in works without Shift where + shares the = key.
        case Qt::Key_Plus:
        case Qt::Key_Equal:
            key = ReviewKey::ZoomIn;
            break;
        case Qt::Key_Minus:
            key = ReviewKey::ZoomOut;
            break;
        case Qt::Key_Left:
            key = ReviewKey::PanLeft;
            break;
        case Qt::Key_Right:
            key = ReviewKey::PanRight;
            break;
        case Qt::Key_Home:
            key = ReviewKey::Home;
            break;
        default:
            break;
    }
    // Other keys, and any key while nothing is open, go to the frame as usual.
    if (!view_ || !key) {
        QFrame::keyPressEvent(event);
        return;
    }
    view_->HandleKey(*key);
    Redraw();
}

void ReviewWindow::mousePressEvent(QMouseEvent* event) {
    if (view_ && event->button() == Qt::LeftButton) {
        // The drag starts in view coordinates; each move pans by the difference.
        dragFrom_ = ToView(event->position());
    }
    QFrame::mousePressEvent(event);
}

void ReviewWindow::mouseMoveEvent(QMouseEvent* event) {
    if (!view_) {
        return;
    }
    const QPoint at = ToView(event->position());
    if (dragFrom_ && (event->buttons() & Qt::LeftButton)) {
        // Pans by the distance since the last move, then takes this point as the new start: x
        // going 100 then 112 pans 12 pixels.
        view_->PanPixels(at.x() - dragFrom_->x());
        dragFrom_ = at;
    }
    // The pointer is passed on every move, dragged or not, and each move redraws.
    view_->PointerAt(at.x(), at.y());
    Redraw();
}

void ReviewWindow::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        dragFrom_.reset();
    }
    QFrame::mouseReleaseEvent(event);
}

void ReviewWindow::mouseDoubleClickEvent(QMouseEvent* event) {
    if (view_ && event->button() == Qt::LeftButton) {
        view_->Home();
        Redraw();
    }
}

void ReviewWindow::wheelEvent(QWheelEvent* event) {
    // 120 units make one notch: one notch zooms by kReviewZoomStep, two by its square, a fine
    // wheel's half notch by its square root, and negative notches go the other way.
    const double notches = event->angleDelta().y() / kWheelNotch;
    if (!view_ || notches == 0.0) {
        event->ignore();
        return;
    }
    // The zoom is centred on the pointer's horizontal position.
    view_->ZoomAt(std::pow(kReviewZoomStep, notches), ToView(event->position()).x());
    Redraw();
}

void ReviewWindow::leaveEvent(QEvent* event) {
    if (view_) {
        // The view is told the pointer has left, and the chart is redrawn.
        view_->PointerLeft();
        Redraw();
    }
    QFrame::leaveEvent(event);
}

}  // namespace harvold
