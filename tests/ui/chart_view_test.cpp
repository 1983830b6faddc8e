#include <QPushButton>
#include <QtTest>
#include <string>
#include <vector>

#include "support/kolva3_lines.h"
#include "ui/chart_view.h"

using namespace harvold;

namespace {

QRgb TraceRgb(int trace) {
    const Colour colour = kTraceColours[static_cast<size_t>(trace)];
    return qRgb(colour.red, colour.green, colour.blue);
}

}  // namespace

class GraphWndTest : public QObject {
    Q_OBJECT

  private slots:
    void init();
    void cleanup();
    void tracesLandAtTheirMappedPositions();
    void valueAboveTheAxisRunsAlongTheTopEdge();
    void chartScrollsByHalfTheSpanAfterTheLastPosition();
    void messagePanelIsFramedAndClosesOnAClick();
    void diagnosticsListingStaysUpOnAClick();
    void valueButtonCyclesTheScaledTrace();
    void resizeRedrawsTheRecordsAtTheNewSize();

  private:
    // Colour of the persistent picture at a point in client coordinates.
    QRgb PictureAt(int x, int y) const;
    // Colour of the window as shown (panel included) at a client point.
    QRgb ShownAt(const QImage& shown, int x, int y) const;
    void ConfigureKolva();

    ChartView* window_ = nullptr;
};

void GraphWndTest::init() {
    window_ = new ChartView;
    window_->resize(720, 420);
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_));
}

void GraphWndTest::cleanup() {
    delete window_;
    window_ = nullptr;
}

QRgb GraphWndTest::PictureAt(int x, int y) const {
    const QImage& picture = window_->Picture();
    const qreal ratio = picture.devicePixelRatio();
    return picture.pixel(qRound(x * ratio), qRound(y * ratio)) | 0xFF000000u;
}

QRgb GraphWndTest::ShownAt(const QImage& shown, int x, int y) const {
    const QPoint origin = window_->contentsRect().topLeft();
    const qreal ratio = shown.devicePixelRatio();
    return shown.pixel(qRound((origin.x() + x) * ratio), qRound((origin.y() + y) * ratio)) |
           0xFF000000u;
}

void GraphWndTest::ConfigureKolva() {
    // A log (chart cleared), span 80, analyser range 1 (CO2 axis 0..2000),
    // traces CO2, H2O, PN and Ci.
    window_->Configure({.instrument = kKolva3,
                        .probe = 0,
                        .mode = ConnectionMode::Log,
                        .plotSpan = 0,
                        .analyserRange = 1,
                        .graphVar = {0, 2, 11, 12}});
}

void GraphWndTest::tracesLandAtTheirMappedPositions() {
    ConfigureKolva();
    // A fifth of each axis apart and off the grid lines: CO2 0..2000, H2O
    // 0..100, PN -200..200, Ci -100..1000.
    const std::vector<float> values{500, 45, 60, 835};
    for (int record = 1; record <= 3; ++record) {
        window_->AddRecord(
            kKolva3,
            test::Kolva3Line(record, std::to_string(values[0]), std::to_string(values[1]),
                             std::to_string(values[2]), std::to_string(values[3])),
            {.stored = false, .showStatus = true});
    }
    const GraphModel& model = window_->Model();
    QCOMPARE(model.Count(), 4);
    // The last stroke ended at position 3; probe just left of its end.
    const int x = model.PlotRect().left + static_cast<int>(3 * model.XScale()) - 1;
    for (int trace = 0; trace < kTraceCount; ++trace) {
        const int y = model.MapY(trace, values[static_cast<size_t>(trace)]);
        QVERIFY(y > model.PlotRect().top && y < model.PlotRect().bottom);
        QCOMPARE(PictureAt(x, y), TraceRgb(trace));
    }
}

void GraphWndTest::valueAboveTheAxisRunsAlongTheTopEdge() {
    ConfigureKolva();
    // H2O 150 on a 0..100 axis, CO2 -50 below its 0..2000 axis.
    window_->AddRecord(kKolva3, test::Kolva3Line(1, "-50", "150"),
                       {.stored = false, .showStatus = true});
    window_->AddRecord(kKolva3, test::Kolva3Line(2, "-50", "150"),
                       {.stored = false, .showStatus = true});
    const GraphModel& model = window_->Model();
    const int x = model.PlotRect().left + static_cast<int>(1.5 * model.XScale());
    QCOMPARE(PictureAt(x, model.PlotRect().top), TraceRgb(1));
    QCOMPARE(PictureAt(x, model.PlotRect().bottom), TraceRgb(0));
}

void GraphWndTest::chartScrollsByHalfTheSpanAfterTheLastPosition() {
    ConfigureKolva();
    const GraphModel& model = window_->Model();
    // Between two grid lines, which are drawn again over the scrolled strokes.
    const int y = model.MapY(0, 1100);
    for (int record = 1; record <= 80; ++record) {
        // Only the last ten records reach the middle of the CO2 axis.
        window_->AddRecord(kKolva3, test::Kolva3Line(record, record > 70 ? "1100" : "0"),
                           {.stored = false, .showStatus = true});
    }
    const int left = model.PlotRect().left;
    const float xScale = model.XScale();
    const int nearRight = left + static_cast<int>(75.5 * xScale);
    QCOMPARE(PictureAt(nearRight, y), TraceRgb(0));
    QCOMPARE(model.FirstRecord(), 0);

    window_->AddRecord(kKolva3, test::Kolva3Line(81, "1100"),
                       {.stored = false, .showStatus = true});
    QCOMPARE(model.FirstRecord(), 40);
    QCOMPARE(model.Count(), 42);
    // The right half moved to the left half: the old right edge is blank and
    // the last records now sit 40 positions further left.
    QCOMPARE(PictureAt(nearRight, y), qRgb(255, 255, 255));
    QCOMPARE(PictureAt(left + static_cast<int>(35.5 * xScale), y), TraceRgb(0));
    // The 81st record continues at position 41.
    QCOMPARE(PictureAt(left + static_cast<int>(40.5 * xScale), y), TraceRgb(0));
}

void GraphWndTest::messagePanelIsFramedAndClosesOnAClick() {
    ConfigureKolva();
    window_->ShowMessage(true, "Com Port 1 opened....");
    const Rect plot = window_->Model().PlotRect();
    const Rect frame = plot.Shrunk(15);
    // Halfway between the first two horizontal grid lines.
    const int y = plot.top + plot.Height() * 15 / 100;
    const QImage shown = window_->grab().toImage();
    QCOMPARE(ShownAt(shown, frame.left, y), qRgb(0, 0, 0));
    QCOMPARE(ShownAt(shown, frame.left + 5, y), qRgb(0, 0, 0));
    QCOMPARE(ShownAt(shown, frame.left + 2, y), qRgb(255, 255, 255));
    // The panel is laid over a copy; the chart picture itself has no frame.
    QCOMPARE(PictureAt(frame.left, y), qRgb(255, 255, 255));

    QTest::mouseClick(window_, Qt::LeftButton, {}, QPoint(20, 20));
    QVERIFY(!window_->Model().TextPanelShown());
    QCOMPARE(ShownAt(window_->grab().toImage(), frame.left, y), qRgb(255, 255, 255));
}

void GraphWndTest::diagnosticsListingStaysUpOnAClick() {
    window_->Configure({.instrument = kMab6,
                        .probe = 0,
                        .mode = ConnectionMode::Log,
                        .plotSpan = 0,
                        .analyserRange = 1,
                        .graphVar = {0, 6, 7, 8}});
    window_->SetStatus(true, LineKind::Diagnostics, "1\t2\t3\t4\t5\t6\t7\t8\t9\t10\t11");
    const Rect plot = window_->Model().PlotRect();
    QTest::mouseClick(window_, Qt::LeftButton, {}, QPoint(20, 20));
    QVERIFY(window_->Model().TextPanelShown());
    // The panel's top frame, across the middle of the chart.
    QCOMPARE(ShownAt(window_->grab().toImage(), (plot.left + plot.right) / 2, plot.top + 15),
             qRgb(0, 0, 0));

    window_->AddRecord(kMab6, "1\t1\t1\t12\t6\t10\t30\t400\t10\t20\t1\t2\t3\t4\t5\t1000\t0",
                       {.stored = false, .showStatus = true});
    QVERIFY(!window_->Model().TextPanelShown());
}

void GraphWndTest::valueButtonCyclesTheScaledTrace() {
    ConfigureKolva();
    auto* button = window_->findChild<QPushButton*>();
    QVERIFY(button != nullptr);
    QCOMPARE(button->text(), QStringLiteral("Cr"));
    const QStringList expected{"Hr", "PN", "Ci", "Cr"};
    for (const QString& name : expected) {
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(button->text(), name);
    }
    // The swatch beside the button takes the colour of the scaled trace.
    QTest::mouseClick(button, Qt::LeftButton);
    const Rect swatch = window_->Model().SwatchRect();
    QCOMPARE(PictureAt(swatch.left + 3, swatch.top + 3), TraceRgb(1));
}

void GraphWndTest::resizeRedrawsTheRecordsAtTheNewSize() {
    ConfigureKolva();
    // CO2 alternating between two levels, so a probe tells the strokes apart.
    const std::vector<float> co2{600, 1400, 600, 1400};
    for (int record = 1; record <= 4; ++record) {
        window_->AddRecord(
            kKolva3,
            test::Kolva3Line(record, std::to_string(co2[static_cast<size_t>(record - 1)]), "50"),
            {.stored = false, .showStatus = true});
    }
    for (const QSize size : {QSize(1000, 640), QSize(560, 330)}) {
        window_->resize(size);
        QCoreApplication::processEvents();
        const GraphModel& model = window_->Model();
        QCOMPARE(window_->Picture().deviceIndependentSize().toSize(),
                 window_->contentsRect().size());
        QCOMPARE(model.Count(), 5);
        // Each record's point, just left of it on the stroke that reaches it.
        for (int position = 2; position <= 4; ++position) {
            const int x = model.PlotRect().left +
                          static_cast<int>(static_cast<float>(position) * model.XScale());
            const int y = model.MapY(0, co2[static_cast<size_t>(position - 1)]);
            QCOMPARE(PictureAt(x, y), TraceRgb(0));
        }
    }
    // The next record continues the redrawn trace.
    window_->AddRecord(kKolva3, test::Kolva3Line(5, "600", "50"),
                       {.stored = false, .showStatus = true});
    const GraphModel& model = window_->Model();
    const int x = model.PlotRect().left + static_cast<int>(5 * model.XScale());
    QCOMPARE(PictureAt(x, model.MapY(0, 600)), TraceRgb(0));
}

QTEST_MAIN(GraphWndTest)
#include "chart_view_test.moc"
