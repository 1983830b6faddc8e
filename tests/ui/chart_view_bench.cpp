// Cost of one record on the live display window: the persistent picture (a
// QImage at the window's pixel ratio) brought up to date and the window
// repainted from it, early in a log and after a long one. A measurement, not a test: built beside
// the tests, never run by CTest. The 100000-record row takes minutes: run with -maxwarnings 0 and
// QTEST_FUNCTION_TIMEOUT=900000.

#include <QtTest>
#include <ctime>
#include <string>

#include "ui/chart_view.h"

using namespace harvold;

namespace {

// CPU time of this thread, unaffected by other programs sharing the machine.
double ThreadCpuMicroseconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e6 + static_cast<double>(now.tv_nsec) / 1e3;
}

constexpr int kMeasuredRecords = 2000;

const std::string kLine =
    "1\t17\t12\t6\t10\t30\t360.5\t-1.25\t1200\t15.25\t2.5\t25.5\t6.25\t250\t-3\t0\t0\t"
    "24.1\t-12.5\t280";

}  // namespace

class GraphWndBench : public QObject {
    Q_OBJECT

  private slots:
    void addRecordAndRepaint_data();
    void addRecordAndRepaint();
};

void GraphWndBench::addRecordAndRepaint_data() {
    QTest::addColumn<int>("recordsBefore");
    QTest::newRow("after 10 records") << 10;
    QTest::newRow("after 100000 records") << 100000;
}

void GraphWndBench::addRecordAndRepaint() {
    QFETCH(int, recordsBefore);
    ChartView window;
    window.resize(900, 400);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.Configure({.instrument = kKolva3,
                      .probe = 0,
                      .mode = ConnectionMode::Log,
                      .plotSpan = 0,
                      .analyserRange = 1,
                      .graphVar = {0, 2, 11, 12}});
    for (int i = 0; i < recordsBefore; ++i) {
        window.AddRecord(kKolva3, kLine, {.stored = false, .showStatus = true});
    }
    const double start = ThreadCpuMicroseconds();
    for (int i = 0; i < kMeasuredRecords; ++i) {
        window.AddRecord(kKolva3, kLine, {.stored = false, .showStatus = true});
        QCoreApplication::processEvents();
    }
    qInfo("%.1f microseconds of CPU per record and repaint",
          (ThreadCpuMicroseconds() - start) / kMeasuredRecords);
}

QTEST_MAIN(GraphWndBench)
#include "chart_view_bench.moc"
