// Reviewing a finished data file in the main window: opening each kind of
// file, the time axis and the value panel through the widget, zoom, pan and
// keys, the whole run of a continued log, refusals, the rules while a
// connection runs, and the screenshot of the built program.

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QHelpEvent>
#include <QMimeData>
#include <QProgressDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolTip>
#include <QUrl>
#include <QWheelEvent>
#include <QtTest>

#include <chrono>
#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "common/clock.h"
#include "connection/window_texts.h"
#include "instrument/variable_catalogue.h"
#include "review/review_time.h"
#include "support/scripted_user.h"
#include "support/simulator.h"
#include "support/text_files.h"
#include "support/wid7_lines.h"
#include "ui/chart_view.h"
#include "ui/command_lookup.h"
#include "ui/graph_canvas_qt.h"
#include "ui/main_window.h"
#include "ui/message_box.h"
#include "ui/review_follow.h"
#include "ui/review_wnd.h"

using namespace harvold;

namespace {

// Set at build time; all fixture paths below are relative to it.
const QString kDataDir = QStringLiteral(HARVOLD_TEST_DATA_DIR);
const LocalDateTime kNow{2026, 6, 15, 9, 30, 0, 0};

// Relative paths are read as Latin-1, so fixture names must stay within it.
std::string DataFile(const char* relative) {
    return (kDataDir + u'/' + QString::fromLatin1(relative)).toStdString();
}

// Sent directly, so the event is handled before the call returns. Move events carry NoButton as
// their cause and list the held buttons in buttons; press and release name the left button.
void SendMouse(QWidget* widget, QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
    QMouseEvent event(type, at, widget->mapToGlobal(at),
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons,
                      Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

// A vertical angle delta of 120 is one standard wheel notch, and positive values zoom in in the
// tests below; no pixel delta is given.
void SendWheel(QWidget* widget, QPoint at, int angle) {
    QWheelEvent event(at, widget->mapToGlobal(at), QPoint(), QPoint(0, angle), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(widget, &event);
}

// Returns an empty string past the end, so a short list fails the comparison instead of indexing
// out of range.
QString TextAt(const QStringList& texts, int index) {
    return index < texts.size() ? texts[index] : QString();
}

// A WID-7 log of `records` records, one a minute.
std::string LongLog(int records) {
    std::string text = test::kWid7LogHeader;
    for (std::size_t n = 0; n < static_cast<std::size_t>(records); ++n) {
        // The third argument cycles from 380 to 476, so the trace values vary from record to
        // record.
        text += test::Wid7RecordLine(n, n, 380 + n % 97, 1);
    }
    // The trailer count matches the records written; with zero records the file is only a header
    // and a trailer, which the refusal test relies on.
    return text + ";Logging Stopped after " + std::to_string(records) + " record(s)\r\n";
}

// The caller owns the returned object because the drag and drop events only borrow it, so the
// tests keep it in a unique_ptr.
QMimeData* DataFileMime(const QString& path) {
    auto* data = new QMimeData;
    data->setUrls({QUrl::fromLocalFile(path)});
    return data;
}

}  // namespace

// init gives each test a fresh fake clock and a shown 900 by 560 MainWindow; files the tests write
// go into one temporary directory kept for the whole object, and only the tests that need a
// connection start a simulator.
class ReviewWindowTest : public QObject {
    Q_OBJECT

  private slots:
    void init() {
        QVERIFY(dir_.isValid());
        iniPath_ = dir_.filePath(QStringLiteral("Harvold.ini"));
        // The year from the (fake) clock, so that dates do not depend on
        // when the fixtures were checked out.
        WriteSettings("LastInstrument=2\r\nComPort=1\r\n", "[EXPORT]\r\nSeedYear=0\r\n");
        // The clock is replaced only after cleanup has destroyed the previous window, which held a
        // pointer to the old clock.
        clock_ = std::make_unique<FakeClock>(kNow);
        window_ = std::make_unique<MainWindow>(iniPath_.toStdString(), clock_.get());
        window_->Initialise();
        window_->resize(900, 560);
        window_->show();
        // Waits until the window is exposed, so the review has a real size to draw into.
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    }

    // The window goes first and the simulator second, so the port closes after the window that
    // used it.
    void cleanup() {
        window_.reset();
        sim_.reset();
    }

    // pointAtSecond is how far past the series' first time the pointer is moved, and panelDate is
    // the record the panel should then show. For DYK-2, 5*60+50 puts the pointer 350 s after
    // 11:20:00, at 11:25:50, and the panel shows the 11:26:00 record.
    void opensEachKindOfFileOnATimeAxis_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("instrument");
        QTest::addColumn<int>("records");
        QTest::addColumn<QString>("range");
        QTest::addColumn<int>("diagnostics");
        QTest::addColumn<int>("probeChanges");
        QTest::addColumn<int>("pointAtSecond");
        QTest::addColumn<QString>("panelDate");
        QTest::addColumn<QString>("firstValue");
        QTest::newRow("WID-7 capture-all log with a Diagnostics block")
            << "export/wid7_capture_diag.dat"
            << "WID-7" << 2 << "30/11/2026 09:05:00 - 30/11/2026 09:10:00" << 1 << 0 << 60
            << "30/11 09:05:00"
            << "412";
        QTest::newRow("DYK-2 transfer with a WID7Data block")
            << "datafile/dyk2_transfer.dat"
            << "DYK-2" << 4 << "05/12/2026 11:20:00 - 05/12/2026 11:30:00" << 0 << 2 << 5 * 60 + 50
            << "05/12 11:26:00"
            << "389";
        // A single record: the run is shown a minute wide around it.
        QTest::newRow("LUN-3 log") << "datafile/lun3_log.dat"
                                   << "LUN-3" << 1 << "05/12/2026 14:29:37 - 05/12/2026 14:30:37"
                                   << 0 << 0 << 10 << "05/12 14:30:07"
                                   << "412";
    }
    void opensEachKindOfFileOnATimeAxis() {
        QFETCH(QString, file);
        QFETCH(QString, instrument);
        QFETCH(int, records);
        QFETCH(QString, range);
        QFETCH(int, diagnostics);
        QFETCH(int, probeChanges);
        QFETCH(int, pointAtSecond);
        QFETCH(QString, panelDate);
        QFETCH(QString, firstValue);
        test::ScriptedUser user;
        const std::string path = DataFile(file.toLatin1().constData());
        QVERIFY(window_->OpenDataFile(path));
        // Nothing was said to the user while opening.
        QVERIFY(user.Texts().isEmpty());

        ReviewWindow* review = window_->Review();
        QVERIFY(review->isVisible());
        // The review covers exactly the area of the live display.
        QCOMPARE(review->geometry(), window_->Display()->geometry());
        QCOMPARE(window_->windowTitle(), QStringLiteral("Reviewing ") + QFileInfo(file).fileName() +
                                             QStringLiteral(" \u2014 Harvold"));
        const ReviewSeries& series = *review->Series();
        QCOMPARE(QString::fromStdString(VariableCatalogue::InstrumentName(series.Instrument())),
                 instrument);
        QCOMPARE(series.RecordCount(), static_cast<size_t>(records));
        QCOMPARE(series.DiagnosticsBlocks().size(), static_cast<size_t>(diagnostics));
        QCOMPARE(series.ProbeChanges().size(), static_cast<size_t>(probeChanges));

        // The whole run on the time axis, drawn into the widget.
        ReviewView& view = *review->View();
        QCOMPARE(QString::fromStdString(view.StatusText()), range);
        // QTRY is used because the picture may be drawn only once the event loop runs.
        QTRY_VERIFY(!review->Picture().isNull());
        // Compared in device-independent pixels, so the check holds at any screen scale.
        QCOMPARE(review->Picture().deviceIndependentSize().toSize(), review->contentsRect().size());

        // The value panel follows the record under the pointer.
        const Rect plot = view.PlotRect();
        // XOfTime works in view coordinates; FromView turns them into widget coordinates for the
        // mouse event, here halfway down the plot.
        const int x = view.XOfTime(series.MinTime() + pointAtSecond);
        QTest::mouseMove(review, review->FromView(x, plot.top + plot.Height() / 2));
        const ReviewRecord* shown = view.ShownRecord();
        QVERIFY(shown != nullptr);
        const ReviewValuePanel panel = view.ValuePanel(*shown);
        QCOMPARE(QString::fromStdString(panel.date), panelDate);
        QVERIFY(!panel.lines.empty());
        QCOMPARE(QString::fromStdString(panel.lines[0].text), firstValue);
        // The button shows the view's text after ChartText formatting.
        QCOMPARE(review->ValueButton()->text(), ChartText(view.ButtonText()));

        // File > Close Data File brings the live display back.
        QVERIFY(CommandAction(*window_, "closeDataFile")->isEnabled());
        CommandAction(*window_, "closeDataFile")->trigger();
        QVERIFY(!review->isVisible());
        QCOMPARE(window_->windowTitle(),
                 QString::fromStdString(WindowTitle(window_->Engine().State(), false)));
        // Disabled again, since no file is open.
        QVERIFY(!CommandAction(*window_, "closeDataFile")->isEnabled());
    }

    void wheelDragDoubleClickAndKeysMoveTheTimeAxis() {
        QVERIFY(window_->OpenDataFile(DataFile("review/wid7_new_year.dat")));
        ReviewWindow* review = window_->Review();
        ReviewView& view = *review->View();
        const ReviewSeconds first = review->Series()->FirstTime();
        const ReviewSeconds last = review->Series()->LastTime();
        const Rect plot = view.PlotRect();
        const int y = plot.top + 20;

        // The wheel zooms around the pointer: the time under it stays.
        const int x = plot.left + plot.Width() / 4;
        // The time under the pointer before zooming, used to check that the zoom keeps it in
        // place.
        const ReviewSeconds pinned = view.TimeAtX(x);
        SendWheel(review, review->FromView(x, y), 120);
        // One notch in shows a span of 120 s.
        QCOMPARE(view.To() - view.From(), ReviewSeconds{120});
        // One second of drift is allowed, because x positions are whole pixels.
        QVERIFY(std::abs(view.TimeAtX(x) - pinned) <= 1);
        SendWheel(review, review->FromView(x, y), -120);
        // One notch out returns exactly to the whole run.
        QCOMPARE(view.To() - view.From(), last - first);

        // Dragging right shows earlier times.
        SendWheel(review, review->FromView(plot.right, y), 240);
        const ReviewSeconds zoomedFrom = view.From();
        QVERIFY(zoomedFrom > first);
        // Press, move an eighth of the plot width to the right with the button held, then release
        // with no button held.
        SendMouse(review, QEvent::MouseButtonPress, review->FromView(x, y), Qt::LeftButton);
        SendMouse(review, QEvent::MouseMove, review->FromView(x + plot.Width() / 8, y),
                  Qt::LeftButton);
        SendMouse(review, QEvent::MouseButtonRelease, review->FromView(x + plot.Width() / 8, y),
                  Qt::NoButton);
        QVERIFY(view.From() < zoomedFrom);
        // Moving without a button only moves the pointer.
        const ReviewSeconds panned = view.From();
        SendMouse(review, QEvent::MouseMove, review->FromView(x, y), Qt::NoButton);
        QCOMPARE(view.From(), panned);

        // A double click shows the whole run again.
        QTest::mouseDClick(review, Qt::LeftButton, {}, review->FromView(x, y));
        QCOMPARE(view.From(), first);
        QCOMPARE(view.To(), last);

        // Keys: +/- zoom about the middle, arrows pan, Home shows all.
        const struct {
            Qt::Key key;
            ReviewSeconds from;
            ReviewSeconds to;
        } keys[] = {
            {Qt::Key_Plus, first + 30, last - 30},  {Qt::Key_Left, first + 18, last - 42},
            {Qt::Key_Right, first + 30, last - 30}, {Qt::Key_Minus, first, last},
            {Qt::Key_Plus, first + 30, last - 30},  {Qt::Key_Home, first, last},
        };
        // Pans move by pixels, not whole seconds.
        for (const auto& step : keys) {
            QTest::keyClick(review, step.key);
            QVERIFY(std::abs(view.From() - step.from) < 0.5);
            QVERIFY(std::abs(view.To() - step.to) < 0.5);
        }

        // The comment mark, at the record before it, answers the pointer
        // with its own stamp and its text.
        const int commentX = view.XOfTime(ToReviewSeconds({2026, 12, 31, 23, 59, 0}));
        const QPoint mark = review->FromView(commentX, plot.bottom + 4);
        // A ToolTip help event is what Qt sends when the pointer rests; sending it directly avoids
        // the wait.
        QHelpEvent tip(QEvent::ToolTip, mark, review->mapToGlobal(mark));
        QApplication::sendEvent(review, &tip);
        // QTRY is used because the tooltip may appear only after the event loop turns.
        QTRY_COMPARE(QToolTip::text(),
                     QStringLiteral("31/12/2026 23:59:30\nprobe swapped\nfor the night"));
        // Hidden so the shared tooltip does not carry over into later tests.
        QToolTip::hideText();

        // The value button steps through the plotted traces.
        const QString before = review->ValueButton()->text();
        review->ValueButton()->click();
        QVERIFY(review->ValueButton()->text() != before);
        QCOMPARE(review->ValueButton()->text(), ChartText(view.ButtonText()));
    }

    // Either file of the two-file run can be opened, and the whole run must come out the same from
    // both.
    void wholeRunFollowsTheContinuationsWithOneClick_data() {
        QTest::addColumn<QString>("opened");
        QTest::newRow("first file") << "review/run.dat";
        QTest::newRow("continuation") << "review/run@05122026_143007.dat";
    }
    void wholeRunFollowsTheContinuationsWithOneClick() {
        QFETCH(QString, opened);
        QVERIFY(window_->OpenDataFile(DataFile(opened.toLatin1().constData())));
        const ReviewWindow* review = window_->Review();
        // Opening one file shows only that file's two records.
        QCOMPARE(review->Series()->RecordCount(), size_t{2});
        QAction* wholeRun = CommandAction(*window_, "wholeRun");
        QVERIFY(wholeRun->isEnabled());

        wholeRun->trigger();
        const ReviewSeries& series = *review->Series();
        QCOMPARE(series.Files().size(), size_t{2});
        QCOMPARE(series.RecordCount(), size_t{4});
        // The run is named by its first file, even when the continuation was the file opened.
        QCOMPARE(QString::fromStdString(review->Path()),
                 QString::fromStdString(DataFile("review/run.dat")));
        QCOMPARE(QString::fromStdString(review->View()->StatusText()),
                 QStringLiteral("05/12/2026 14:28:00 - 05/12/2026 14:31:00"));
        QCOMPARE(window_->windowTitle(),
                 QStringLiteral("Reviewing run.dat (whole run, 2 files) \u2014 Harvold"));
        // Disabled once the whole run is shown.
        QVERIFY(!wholeRun->isEnabled());
    }

    void newGraphOptionsReachTheReview() {
        // CO2 (slot 2) plotted: the analyser range scales its axis.
        WriteSettings("LastInstrument=4\r\n",
                      "[LUN-3]\r\nIRGARange=1\r\n[LUN-3_Var]\r\nGraphVar0=2\r\nGraphVar1=1000\r\n"
                      "GraphVar2=1000\r\nGraphVar3=1000\r\n");
        MainWindow window(iniPath_.toStdString(), clock_.get());
        window.Initialise();
        window.show();
        QVERIFY(window.OpenDataFile(DataFile("datafile/lun3_log.dat")));
        ReviewView* before = window.Review()->View();
        // Zoomed first, so the checks below can show that the visible range survives the options
        // change.
        before->ZoomAt(2.0, before->PlotRect().left);
        const ReviewSeconds from = before->From();
        const ReviewSeconds to = before->To();
        QCOMPARE(before->TracesFor(0)[0].slot, 2);
        // The top of the slot 2 axis before the analyser range changes.
        const int topBefore = before->TracesFor(0)[0].axisMax;

        // Registered before the action is triggered, so the options dialog it opens gets the range
        // set to index 3 and OK pressed.
        test::AnswerModal<QDialog>([](QDialog* options) {
            auto* range = options->findChild<QComboBox*>(QStringLiteral("analyserRange"));
            QVERIFY(range != nullptr);
            range->setCurrentIndex(3);
            options->findChild<QPushButton*>(QStringLiteral("ok"))->click();
        });
        CommandAction(window, "graphing")->trigger();
        // The view is asked for again after the change instead of reusing before.
        ReviewView& after = *window.Review()->View();
        QVERIFY(after.TracesFor(0)[0].axisMax != topBefore);
        // Exact equality: the range is carried over, not worked out again.
        QCOMPARE(after.From(), from);
        QCOMPARE(after.To(), to);
    }

    void refusedFilesAreToldAndLeaveTheReviewAsItWas() {
        const QString garbage = dir_.filePath(QStringLiteral("notes.dat"));
        // The file has no header line naming an instrument, so reading fails at its second line.
        WriteFile(garbage, "shopping list\r\nmilk\r\n");
        const QString missing = dir_.filePath(QStringLiteral("missing.dat"));
        const QString empty = dir_.filePath(QStringLiteral("empty.dat"));
        // Only a header and a trailer.
        WriteFile(empty, LongLog(0));
        test::ScriptedUser user;
        // A good file is opened first, so the test can show that the failures leave it in place.
        QVERIFY(window_->OpenDataFile(DataFile("datafile/lun3_log.dat")));
        QVERIFY(!window_->OpenDataFile(garbage.toStdString()));
        QVERIFY(!window_->OpenDataFile(missing.toStdString()));
        QVERIFY(!window_->OpenDataFile(empty.toStdString()));
        // One message for each failed open, in the order they were tried.
        QCOMPARE(user.Texts().size(), 3);
        // Message boxes show CR LF as one line break.
        QCOMPARE(TextAt(user.Texts(), 0),
                 QStringLiteral("Unable to review\n'") + garbage +
                     QStringLiteral("'\nErrors processing file\nLine 2, "
                                    "Error = 10\nLine = 'milk'\nNo header line names the "
                                    "instrument before this line."));
        QCOMPARE(TextAt(user.Texts(), 1), QStringLiteral("Unable to Open\n'") + missing +
                                              QStringLiteral("'\nNo such file or directory"));
        QCOMPARE(TextAt(user.Texts(), 2),
                 u'\'' + empty + QStringLiteral("' holds no records; there is nothing to show."));
        // The LUN-3 review from before the failures is still shown.
        QVERIFY(window_->Review()->isVisible());
        QCOMPARE(window_->Review()->Series()->Instrument(), kLun3);
        QVERIFY(window_->windowTitle().startsWith(QStringLiteral("Reviewing lun3_log.dat ")));
    }

    void aTornLastLineIsToldOnceAndTheRestShown() {
        const std::string whole = ReadFile(kDataDir + QStringLiteral("/review/wid7_new_year.dat"));
        // Searching back from size-3 skips the file's final CR LF, so cut lands on the line end
        // before the last line. cut+12 keeps that CR LF and the first ten characters of the last
        // line, with no line end.
        const size_t cut = whole.rfind("\r\n", whole.size() - 3);
        const QString torn = dir_.filePath(QStringLiteral("torn.dat"));
        WriteFile(torn, whole.substr(0, cut + 12));
        test::ScriptedUser user;
        QVERIFY(window_->OpenDataFile(torn.toStdString()));
        // One message names the incomplete line; the records before it are shown.
        QCOMPARE(user.Texts().size(), 1);
        QVERIFY2(TextAt(user.Texts(), 0).contains(QStringLiteral("is incomplete")),
                 qPrintable(TextAt(user.Texts(), 0)));
        QCOMPARE(window_->Review()->Series()->RecordCount(), size_t{4});
        // Moving about the review does not tell it again; the file is untouched.
        ReviewWindow* review = window_->Review();
        // Zooming and moving the pointer redraw the review but must not report the torn line
        // again.
        QTest::keyClick(review, Qt::Key_Plus);
        QTest::mouseMove(review, review->FromView(review->View()->PlotRect().left + 5, 80));
        QCOMPARE(user.Texts().size(), 1);
        // Reviewing only reads, so the file's bytes stay as written.
        QCOMPARE(ReadFile(torn), whole.substr(0, cut + 12));
    }

    void cancellingALongOpenKeepsTheReviewAsItWas() {
        const QString path = dir_.filePath(QStringLiteral("long.dat"));
        // Forty times the progress step is large enough for the progress dialog to appear.
        WriteFile(path, LongLog(40 * kReviewProgressLines));
        test::ScriptedUser user;
        QVERIFY(window_->OpenDataFile(DataFile("datafile/lun3_log.dat")));
        const QString title = window_->windowTitle();
        // With zero delay the progress dialog shows at once, so the timer below can find it.
        window_->Review()->SetProgressDelay(std::chrono::milliseconds(0));
        // The file is read on another thread: the window goes on taking
        // events (a resize, a second open refused) and Cancel stops the read.
        bool shown = false;
        // A zero timer fires inside the event loop that OpenDataFile keeps turning while it reads,
        // which is how this lambda runs before the open returns. A failing QVERIFY leaves the
        // lambda early, so shown stays false and the check after the open fails.
        QTimer::singleShot(0, this, [&] {
            auto* progress =
                window_->Review()->findChild<QProgressDialog*>(QStringLiteral("reviewProgress"));
            QVERIFY(progress != nullptr);
            QVERIFY(window_->Review()->IsOpening());
            // A second open during the read is refused, and that refusal is the single message
            // checked below.
            QVERIFY(!window_->OpenDataFile(DataFile("datafile/lun3_log.dat")));
            const QSize size = window_->size();
            window_->resize(size + QSize(20, 10));
            QCOMPARE(window_->size(), size + QSize(20, 10));
            shown = true;
            progress->cancel();
        });
        // Returns false once Cancel stops the read.
        QVERIFY(!window_->OpenDataFile(path.toStdString()));
        QVERIFY(shown);
        QCOMPARE(user.Texts().size(), 1);
        QVERIFY2(TextAt(user.Texts(), 0).contains(QStringLiteral("is still being read")),
                 qPrintable(TextAt(user.Texts(), 0)));
        // Clears the recorded requests, after which Texts() is empty.
        user.requests.clear();
        QVERIFY(user.Texts().isEmpty());
        // Cancelling keeps the previous review and its title.
        QCOMPARE(window_->Review()->Series()->Instrument(), kLun3);
        QCOMPARE(window_->windowTitle(), title);
    }

    void aRangeThatCanNoLongerBeReadIsToldOnce() {
        const QString path = dir_.filePath(QStringLiteral("huge.dat"));
        // 20000 records past kReviewDetailLimit, so the whole-run view is an overview rather than
        // single records.
        WriteFile(path, LongLog(static_cast<int>(kReviewDetailLimit) + 20000));
        test::ScriptedUser user;
        QVERIFY(window_->OpenDataFile(path.toStdString()));
        ReviewView& view = *window_->Review()->View();
        QVERIFY(!view.ShowsRecords());
        // Removed after opening, so any later read of records from the file fails.
        QVERIFY(QFile::remove(path));
        // Six steps in are expected to narrow the view enough that records are read, which fails.
        for (int i = 0; i < 6; ++i) {
            QTest::keyClick(window_->Review(), Qt::Key_Plus);
        }
        QVERIFY(!view.LoadError().empty());
        // The message arrives through the event loop, so QTRY keeps the loop turning until it
        // comes.
        QTRY_COMPARE(user.Texts().size(), 1);
        QVERIFY2(TextAt(user.Texts(), 0).contains(path) &&
                     TextAt(user.Texts(), 0).contains(QStringLiteral("No such file or directory")),
                 qPrintable(TextAt(user.Texts(), 0)));
        // A pan after the failure must not repeat the message.
        QTest::keyClick(window_->Review(), Qt::Key_Right);
        // A message would be queued as the first one was.
        QCoreApplication::processEvents();
        QCOMPARE(user.Texts().size(), 1);
        // The overview stays on the chart.
        QVERIFY(!view.ShowsRecords());
        QVERIFY(window_->Review()->IsOpen());
    }

    void dropOpensADataFileAndRefusesOtherFiles() {
        const QString path = QString::fromStdString(DataFile("datafile/lun3_log.dat"));
        const QString other = kDataDir + QStringLiteral("/datafile/wid7_transfer.org");
        // The .org file is refused when the drag enters, before any drop.
        std::unique_ptr<QMimeData> refused(DataFileMime(other));
        QDragEnterEvent enterOther(QPoint(50, 50), Qt::CopyAction, refused.get(), Qt::LeftButton,
                                   Qt::NoModifier);
        QApplication::sendEvent(window_.get(), &enterOther);
        QVERIFY(!enterOther.isAccepted());

        std::unique_ptr<QMimeData> data(DataFileMime(path));
        QDragEnterEvent enter(QPoint(50, 50), Qt::CopyAction, data.get(), Qt::LeftButton,
                              Qt::NoModifier);
        QApplication::sendEvent(window_.get(), &enter);
        QVERIFY(enter.isAccepted());
        // The drop event takes a QPointF, unlike the enter event; both borrow data.
        QDropEvent drop(QPointF(50, 50), Qt::CopyAction, data.get(), Qt::LeftButton,
                        Qt::NoModifier);
        QApplication::sendEvent(window_.get(), &drop);
        // QTRY is used because the open may run after the drop event returns.
        QTRY_VERIFY(window_->Review()->IsOpen());
        QCOMPARE(QString::fromStdString(window_->Review()->Path()), path);
    }

    void ctrlOChoosesTheFileToOpen() {
        const QString reviewed = QString::fromStdString(DataFile("datafile/lun3_log.dat"));
        const QString next = QString::fromStdString(DataFile("review/wid7_new_year.dat"));
        QVERIFY(window_->OpenDataFile(reviewed.toStdString()));
        QStringList offered;
        // The chooser is answered when it opens: first it is read for the file it offers, then it
        // is given the next file.
        test::AnswerModal<QFileDialog>([&](QFileDialog* chooser) {
            offered = chooser->selectedFiles();
            chooser->selectFile(next);
            // QFileDialog hides its accept(); as a dialog it takes the selection.
            static_cast<QDialog*>(chooser)->accept();
        });
        QTest::keyClick(window_.get(), Qt::Key_O, Qt::ControlModifier);
        // The chooser starts at the file under review.
        QCOMPARE(offered, QStringList{reviewed});
        QCOMPARE(QString::fromStdString(window_->Review()->Path()), next);
    }

    void exportOffersTheReviewedFile() {
        const std::string path = DataFile("datafile/lun3_log.dat");
        QVERIFY(window_->OpenDataFile(path));
        QStringList offered;
        // Nested answers: once the export dialog shows, it arms an answer for the file chooser
        // that its open action brings up, then cancels both, so nothing is exported.
        test::AnswerModal<QDialog>([&offered](QDialog* exportDialog) {
            test::AnswerModal<QFileDialog>([&offered](QFileDialog* chooser) {
                offered = chooser->selectedFiles();
                chooser->reject();
            });
            exportDialog->findChild<QAction*>(QStringLiteral("open"))->trigger();
            exportDialog->reject();
        });
        CommandAction(*window_, "export")->trigger();
        // The chooser offered the file under review.
        QCOMPARE(offered, QStringList{QString::fromStdString(path)});
    }

    void aConnectionClosesTheReviewAndAFileOpenedMeanwhileIsFollowedBesideIt() {
        // A live WID-7 with no fault, so the connection stays up through the test.
        StartSim({"--model", "WID-7", "--live", "--every", "0.05", "--no-status", "--fast"});
        test::ScriptedUser user;
        QVERIFY(window_->OpenDataFile(DataFile("datafile/lun3_log.dat")));
        // Starting a connection closes the main review.
        window_->StartLogWith(LoggingOption::ViewOnly);
        QVERIFY(window_->Engine().Connected());
        QVERIFY(!window_->Review()->IsOpen());
        QVERIFY(!window_->Review()->isVisible());
        QCOMPARE(window_->windowTitle(),
                 QString::fromStdString(WindowTitle(window_->Engine().State(), true)));
        // Opening stays allowed while connected; what changes is where the file is shown.
        QVERIFY(CommandAction(*window_, "openDataFile")->isEnabled());
        QVERIFY(!CommandAction(*window_, "closeDataFile")->isEnabled());
        // A View Only log writes no file: there is no run to show.
        QVERIFY(!CommandAction(*window_, "showWholeRun")->isEnabled());

        // A log being written: opened beside the live chart, read only, and
        // followed as it grows; a torn last line waits for its end.
        const std::string whole = ReadFile(kDataDir + QStringLiteral("/review/wid7_new_year.dat"));
        // third is where the third record line starts, just past the line end before it.
        const size_t third = whole.find("\r\n01\t0003") + 2;
        const QString growing = dir_.filePath(QStringLiteral("growing.dat"));
        // Two whole records and five characters of the third with no line end, which makes a torn
        // last line.
        WriteFile(growing, whole.substr(0, third + 5));
        QVERIFY(window_->OpenDataFile(growing.toStdString()));
        ReviewFollowWindow* follow = window_->FollowedReview();
        QVERIFY(follow->isVisible());
        QVERIFY(follow->windowTitle().startsWith(QStringLiteral("growing.dat (following")));
        ReviewWindow* followed = follow->Review();
        // The torn line is held back, so two records are shown.
        QCOMPARE(followed->Series()->RecordCount(), size_t{2});
        QCOMPARE(user.Texts().size(), 1);  // the torn line, told once
        // Nothing new has been written, so Refresh returns false.
        QVERIFY(!followed->Refresh());

        // The file up to the trailer completes the torn record and adds the fourth.
        WriteFile(growing, whole.substr(0, whole.find(";Logging")));
        QVERIFY(followed->Refresh());
        QCOMPARE(followed->Series()->RecordCount(), size_t{4});
        // The view's end follows the newest record.
        QCOMPARE(followed->View()->To(), followed->Series()->MaxTime());
        QCOMPARE(user.Texts().size(), 1);
        QVERIFY(window_->Engine().Connected());
        QVERIFY(!window_->Review()->IsOpen());
        // Following only reads, so the file is unchanged.
        QCOMPARE(ReadFile(growing), whole.substr(0, whole.find(";Logging")));
        // Another file put in its place is read whole; a file gone is told
        // once, and no longer followed.
        const QString other = dir_.filePath(QStringLiteral("other.dat"));
        WriteFile(other, whole.substr(0, third));
        // std::rename returns 0 on success; the new file takes the followed file's name.
        QCOMPARE(std::rename(other.toLocal8Bit().constData(), growing.toLocal8Bit().constData()),
                 0);
        QVERIFY(followed->Refresh());
        // The new file is shorter than the old one, so it is read from the start and gives two
        // records again.
        QCOMPARE(followed->Series()->RecordCount(), size_t{2});
        QVERIFY(QFile::remove(growing));
        // With the file gone, Refresh fails and a second message names the path; the records
        // already shown stay.
        QVERIFY(!followed->Refresh());
        QCOMPARE(user.Texts().size(), 2);
        QVERIFY2(TextAt(user.Texts(), 1).contains(growing), qPrintable(TextAt(user.Texts(), 1)));
        QCOMPARE(followed->Series()->RecordCount(), size_t{2});

        // Once the connection ends, an open goes back to the main review; the follow window keeps
        // its own review until it is closed.
        CommandButton(*window_, "stop")->click();
        QTRY_VERIFY_WITH_TIMEOUT(!window_->Engine().Connected(), 10000);
        QVERIFY(window_->OpenDataFile(DataFile("datafile/lun3_log.dat")));
        QVERIFY(window_->Review()->IsOpen());
        follow->close();
        QVERIFY(!followed->IsOpen());
    }

    void savedChartsArePngOrSvgAtTheChosenSize() {
        test::ScriptedUser user;
        QVERIFY(window_->OpenDataFile(DataFile("review/wid7_new_year.dat")));
        QAction* save = CommandAction(*window_, "saveChart");
        QVERIFY(save->isEnabled());
        QCOMPARE(save->shortcut(), QKeySequence(QStringLiteral("Ctrl+Shift+S")));
        ReviewWindow* review = window_->Review();
        const QSize shown = review->Picture().size();

        const QString png = dir_.filePath(QStringLiteral("chart.png"));
        // SaveChart draws at the size asked for, not at the window's size.
        QVERIFY(review->SaveChart(png, QSize(500, 300)));
        const QImage image(png);
        QCOMPARE(image.size(), QSize(500, 300));
        // The corner pixel is the white background.
        QCOMPARE(image.pixel(2, 2), qRgb(255, 255, 255));
        // The window goes on showing the chart at its own size.
        QCOMPARE(review->Picture().size(), shown);
        // The plot is laid out for the window again, with its right edge 5 pixels in from the
        // picture's.
        QCOMPARE(review->View()->PlotRect().right, shown.width() - 5);

        // The extension is in capitals, and the SVG format is still chosen.
        const QString svg = dir_.filePath(QStringLiteral("chart.SVG"));
        QVERIFY(review->SaveChart(svg, QSize(640, 320)));
        const std::string document = ReadFile(svg);
        QVERIFY(document.starts_with("<?xml"));
        // The SVG carries the chosen size and the instrument's name as text.
        QVERIFY(document.find(R"(width="640" height="320")") != std::string::npos);
        QVERIFY(document.find(">WID-7</text>") != std::string::npos);
        QVERIFY(user.Texts().isEmpty());

        // A failure says where and why, and nothing is left behind.
        const QString nowhere = dir_.filePath(QStringLiteral("missing/chart.png"));
        // Fails because the folder does not exist, and gives one message with the path and the
        // reason.
        QVERIFY(!review->SaveChart(nowhere, QSize(500, 300)));
        QCOMPARE(user.Texts().size(), 1);
        QVERIFY2(TextAt(user.Texts(), 0).contains(nowhere) &&
                     TextAt(user.Texts(), 0).contains(QStringLiteral("No such file or directory")),
                 qPrintable(TextAt(user.Texts(), 0)));
        // A .jpg name is refused and leaves no file.
        QVERIFY(!review->SaveChart(dir_.filePath(QStringLiteral("chart.jpg")), QSize(500, 300)));
        QVERIFY(!QFile::exists(dir_.filePath(QStringLiteral("chart.jpg"))));
        window_->CloseDataFile();
        // Saving is offered only while a file is open.
        QVERIFY(!save->isEnabled());
    }

    // Each row holds the program arguments, the expected exit code, the text expected on standard
    // error, and the PNG size to check; rows with an invalid size check no PNG size.
    void exportChartDrawsWithoutAWindow_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("said");
        QTest::addColumn<QSize>("size");
        const QString log = kDataDir + QStringLiteral("/review/wid7_new_year.dat");
        const QString png = dir_.filePath(QStringLiteral("out.png"));
        const QString svg = dir_.filePath(QStringLiteral("out.svg"));
        // With no --chart-size the PNG is 1200 by 600.
        QTest::newRow("png") << QStringList{QStringLiteral("--export-chart"), png, log} << 0
                             << QStringLiteral("chart saved: ") + png << QSize(1200, 600);
        QTest::newRow("png, sized")
            << QStringList{QStringLiteral("--export-chart"), png, QStringLiteral("--chart-size"),
                           QStringLiteral("300x200"), log}
            << 0 << QStringLiteral("chart saved: ") + png << QSize(300, 200);
        QTest::newRow("svg") << QStringList{QStringLiteral("--export-chart"), svg, log} << 0
                             << QStringLiteral("chart saved: ") + svg << QSize();
        // Usage errors exit with 2; a file that cannot be reviewed exits with 1 and gives the same
        // message as the window does.
        QTest::newRow("no data file")
            << QStringList{QStringLiteral("--export-chart"), png} << 2
            << QStringLiteral("--export-chart needs a data file") << QSize();
        QTest::newRow("bad size") << QStringList{QStringLiteral("--export-chart"), png,
                                                 QStringLiteral("--chart-size"),
                                                 QStringLiteral("99x20"), log}
                                  << 2 << QStringLiteral("--chart-size is WIDTHxHEIGHT") << QSize();
        QTest::newRow("not a picture")
            << QStringList{QStringLiteral("--export-chart"), dir_.filePath(QStringLiteral("o.gif")),
                           log}
            << 2 << QStringLiteral("writes a .png or an .svg file") << QSize();
        QTest::newRow("not a data file")
            << QStringList{QStringLiteral("--export-chart"), png, iniPath_} << 1
            << QStringLiteral("Unable to review\n'") + iniPath_ << QSize();
    }
    void exportChartDrawsWithoutAWindow() {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, said);
        QFETCH(QSize, size);
        // Removed first, so a file left by an earlier row cannot make this row pass.
        QFile::remove(dir_.filePath(QStringLiteral("out.png")));
        QFile::remove(dir_.filePath(QStringLiteral("out.svg")));
        QProcess program;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // HARVOLD_INI points the program at the test's settings file.
        environment.insert(QStringLiteral("HARVOLD_INI"), iniPath_);
        // No display: the chart needs none.
        environment.remove(QStringLiteral("DISPLAY"));
        environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
        environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
        program.setProcessEnvironment(environment);
        // HARVOLD_BINARY_DIR is set at build time.
        program.start(QStringLiteral(HARVOLD_BINARY_DIR "/harvold"), arguments);
        QVERIFY(program.waitForFinished(60000));
        const QString errors = QString::fromLocal8Bit(program.readAllStandardError());
        // A crash fails here, before the exit code is read.
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QVERIFY2(program.exitCode() == exitCode, qPrintable(errors));
        QVERIFY2(errors.contains(said), qPrintable(errors));
        // On failure only the PNG path is checked for absence; standard error is printed if the
        // exit code differs.
        if (exitCode != 0) {
            QVERIFY(!QFile::exists(dir_.filePath(QStringLiteral("out.png"))));
            return;
        }
        if (size.isValid()) {
            const QImage image(dir_.filePath(QStringLiteral("out.png")));
            QCOMPARE(image.size(), size);
        } else {
            // The SVG is checked only for its closing tag.
            QVERIFY(ReadFile(dir_.filePath(QStringLiteral("out.svg"))).find("</svg>") !=
                    std::string::npos);
        }
    }

    void screenshotOfADataFile_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<bool>("firstRun");
        const QString log = kDataDir + QStringLiteral("/review/wid7_new_year.dat");
        QTest::newRow("WID-7 log") << log << 0 << false;
        // No settings file yet: no question stands between the user and the file.
        QTest::newRow("first run") << log << 0 << true;
        QTest::newRow("missing file") << dir_.filePath(QStringLiteral("gone.dat")) << 1 << false;
    }
    void screenshotOfADataFile() {
        QFETCH(QString, file);
        QFETCH(int, exitCode);
        QFETCH(bool, firstRun);
        const QString png = dir_.filePath(QStringLiteral("shot.png"));
        QFile::remove(png);
        // On a first run the settings path lies in a folder that does not exist, and the program
        // must not create the file there.
        const QString ini = firstRun ? dir_.filePath(QStringLiteral("none/Harvold.ini")) : iniPath_;
        QProcess program;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HARVOLD_INI"), ini);
        // HARVOLD_SCREENSHOT names where the program writes the picture; the offscreen platform
        // needs no display.
        environment.insert(QStringLiteral("HARVOLD_SCREENSHOT"), png);
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        program.setProcessEnvironment(environment);
        program.start(QStringLiteral(HARVOLD_BINARY_DIR "/harvold"), {file});
        QVERIFY(program.waitForFinished(60000));
        const QString errors = QString::fromLocal8Bit(program.readAllStandardError());
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QVERIFY2(program.exitCode() == exitCode, qPrintable(errors));
        // The settings file exists only when the test wrote it, because the program creates none.
        QCOMPARE(QFile::exists(ini), !firstRun);
        if (exitCode != 0) {
            QVERIFY(!QFile::exists(png));
            QVERIFY2(errors.contains(QStringLiteral("Unable to Open\n'") + file +
                                     QStringLiteral("'\nNo such file or directory")),
                     qPrintable(errors));
            return;
        }
        const QImage image(png);
        QVERIFY(!image.isNull());
        // Drawn: the traces' and marks' colours, not a blank window.
        std::set<QRgb> colours;
        // Sampling every second pixel each way is enough to gather the colours drawn.
        for (int y = 0; y < image.height(); y += 2) {
            for (int x = 0; x < image.width(); x += 2) {
                colours.insert(image.pixel(x, y));
            }
        }
        QVERIFY2(colours.size() > 8, qPrintable(QString::number(colours.size())));
        // std::set::count returns 0 or 1, so this checks that the colour occurs at least once.
        QVERIFY(colours.count(qRgb(200, 0, 200)) == 1);
    }

  private:
    // program goes into the [HARVOLD] section and more follows it, possibly as whole sections;
    // [PORTS] always comes last, with Com1 at the pty path.
    void WriteSettings(const std::string& program, const std::string& more) {
        const std::string text = "[HARVOLD]\r\n" + program + more + "[PORTS]\r\nCom1=" +
                                 dir_.filePath(QStringLiteral("pty")).toStdString() + "\r\n";
        WriteFile(iniPath_, text);
    }

    // A QVERIFY in a helper returns only from the helper, though QtTest still records the failure.
    static void WriteFile(const QString& path, const std::string& bytes) {
        QVERIFY(test::WriteFile(path.toStdString(), bytes));
    }

    static std::string ReadFile(const QString& path) { return test::ReadFile(path.toStdString()); }

    // Callers pass the full argument list; the port is the pty path that the settings name.
    void StartSim(const QStringList& args) {
        sim_ = std::make_unique<test::Simulator>(args, dir_.filePath(QStringLiteral("pty")));
        QVERIFY(sim_->Ready());
    }

    // Kept for the whole test object, so files written by one test remain for the next; init
    // rewrites only the settings file.
    QTemporaryDir dir_;
    QString iniPath_;
    // Declared before window_, so on destruction the window goes first.
    std::unique_ptr<FakeClock> clock_;
    std::unique_ptr<MainWindow> window_;
    std::unique_ptr<test::Simulator> sim_;
};

// QTEST_MAIN creates the application and runs each private slot as a test, with init before it and
// cleanup after it; a _data slot supplies the rows for its test.
QTEST_MAIN(ReviewWindowTest)
#include "review_wnd_test.moc"
