/*
 * Drives each dialog directly with clicks, key presses and field edits, then checks what it shows,
 * what it returns and what it writes. Message boxes are answered by a test::ScriptedUser created
 * inside the test. It records every request with its text, caption, buttons, icon and default
 * button, and it is constructed with the button it answers with. init runs before every test: it
 * resets settings_, rewrites the settings file with a stored instrument and an interval of 60, and
 * makes the dev and sys directories passed to the preferences dialog as its roots.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QtTest>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "support/scripted_user.h"
#include "support/text_files.h"
#include "ui/about_dialog.h"
#include "ui/capture_dialog.h"
#include "ui/comment_dialog.h"
#include "ui/export_dlg.h"
#include "ui/graph_options_dialog.h"
#include "ui/help_viewer.h"
#include "ui/instrument_select_dialog.h"
#include "ui/logging_option_dialog.h"
#include "ui/message_box.h"
#include "ui/preferences_dialog.h"

using namespace harvold;

using DialogFactory = std::function<QDialog*()>;
// Registers the factory type so a QTest column can hold it; each row's dialog is built only when
// the test body calls the factory.
Q_DECLARE_METATYPE(DialogFactory)

namespace {

// Options for kKolva3 with four graph variables (0, 2, 11 and 12) already chosen, which fills the
// limit the graph dialog enforces.
GraphOptions Kolva3Options() {
    GraphOptions options;
    options.instrument = kKolva3;
    options.graphVar = {0, 2, 11, 12};
    return options;
}

// Counts every checked QCheckBox among the dialog's descendants, not only the variable boxes.
int CheckedBoxes(const QWidget& dialog) {
    int checked = 0;
    for (const QCheckBox* box : dialog.findChildren<QCheckBox*>()) {
        checked += box->isChecked() ? 1 : 0;
    }
    return checked;
}

}  // namespace

class DialogsTest : public QObject {
    Q_OBJECT

  private slots:
    void init() {
        QVERIFY(dir_.isValid());
        QVERIFY(QDir().mkpath(dir_.filePath(QStringLiteral("dev"))));
        QVERIFY(QDir().mkpath(dir_.filePath(QStringLiteral("sys"))));
        // The roots are passed to the dialog as std::string paths; both directories start empty,
        // so the port list starts empty too.
        roots_.dev = dir_.filePath(QStringLiteral("dev")).toStdString();
        roots_.sys = dir_.filePath(QStringLiteral("sys")).toStdString();
        settings_ = PreferenceSettings();
        settings_.iniPath = dir_.filePath(QStringLiteral("Harvold.ini")).toStdString();
        // The stored instrument decides the dialog's title, and Interval=60 is the value that a
        // cancelled refusal restores.
        QVERIFY(
            test::WriteFile(settings_.iniPath, "[HARVOLD]\r\nLastInstrument=2\r\nInterval=60\r\n"));
    }

    // Rows sit just past each end of the accepted range of 2 to 32000, plus an empty field.
    void preferencesRefuseIntervalOutOfRange_data() {
        QTest::addColumn<QString>("typed");
        QTest::newRow("below") << QStringLiteral("1");
        QTest::newRow("above") << QStringLiteral("32001");
        QTest::newRow("empty") << QString();
    }
    // Checks one warning with Ok and Cancel, the dialog still open, and the stored value restored
    // after Cancel; a valid 45 is then accepted and read back through settings().
    void preferencesRefuseIntervalOutOfRange() {
        QFETCH(QString, typed);
        test::ScriptedUser user(QMessageBox::Cancel);
        PreferencesDialog dialog(settings_, nullptr, roots_);
        dialog.show();
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Preferences for WID-7"));
        auto* interval = dialog.findChild<QLineEdit*>(QStringLiteral("interval"));
        interval->setText(typed);
        dialog.findChild<QPushButton*>(QStringLiteral("ok"))->click();

        // Exactly one request shows the refusal neither repeats nor leads into another box.
        QCOMPARE(user.requests.size(), size_t{1});
        QCOMPARE(user.requests[0].text,
                 QStringLiteral("Interval Error\nInterval must be between 2 and 32000."));
        QCOMPARE(user.requests[0].caption, QStringLiteral("Veltrana Harvold Software"));
        QCOMPARE(user.requests[0].buttons, QMessageBox::Ok | QMessageBox::Cancel);
        QCOMPARE(user.requests[0].icon, QMessageBox::Warning);
        QVERIFY(dialog.isVisible());
        // Cancel in the refusal brings the stored value back.
        QCOMPARE(interval->text(), QStringLiteral("60"));

        interval->setText(QStringLiteral("45"));
        dialog.findChild<QPushButton*>(QStringLiteral("ok"))->click();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(dialog.settings().interval, 45);
    }

    // With the stored instrument, interval is enabled and frequency is disabled; switching to
    // kKolva3 retitles the dialog and disables interval and recording blocks.
    void preferencesLoggingFieldsFollowInstrument() {
        PreferencesDialog dialog(settings_, nullptr, roots_);
        auto* instrument = dialog.findChild<QComboBox*>(QStringLiteral("instrument"));
        QVERIFY(dialog.findChild<QLineEdit*>(QStringLiteral("interval"))->isEnabled());
        QVERIFY(!dialog.findChild<QLineEdit*>(QStringLiteral("frequency"))->isEnabled());
        instrument->setCurrentIndex(ToInt(kKolva3));
        // setCurrentIndex never emits activated, which fires only on a user's pick, so the test
        // emits it the way a pick would.
        emit instrument->activated(ToInt(kKolva3));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Preferences for KOLVA-3"));
        QVERIFY(!dialog.findChild<QLineEdit*>(QStringLiteral("interval"))->isEnabled());
        QVERIFY(!dialog.findChild<QCheckBox*>(QStringLiteral("recordingBlocks"))->isEnabled());
    }

    // The port box lists what is plugged in (and follows it), takes a typed
    // path, and says when nothing is there, with No to keep it as the default.
    void preferencesChooseASerialDeviceByPath() {
        PreferencesDialog dialog(settings_, nullptr, roots_);
        dialog.show();
        auto* port = dialog.findChild<QComboBox*>(QStringLiteral("port"));
        QVERIFY(port->isEditable());
        QCOMPARE(port->count(), 0);
        // An adapter plugged in: the kernel's entry first, then its node.
        QVERIFY(QDir().mkpath(dir_.filePath(QStringLiteral("sys/class/tty/ttyACM0"))));
        QFile node(dir_.filePath(QStringLiteral("dev/ttyACM0")));
        QVERIFY(node.open(QIODevice::WriteOnly));
        node.close();
        QTRY_COMPARE(port->count(), 1);
        // The item's data holds the full node path under the dev root, not a bare device name.
        QCOMPARE(port->itemData(0).toString(), dir_.filePath(QStringLiteral("dev/ttyACM0")));
        // Picking a device leaves its bare path in the box.
        port->setCurrentIndex(0);
        emit port->activated(0);
        QCOMPARE(port->currentText(), dir_.filePath(QStringLiteral("dev/ttyACM0")));

        const QString missing = dir_.filePath(QStringLiteral("dev/ttyUSB4"));
        // A typed path with nothing behind it makes OK ask a question whose default button is No;
        // answering No keeps the dialog open.
        port->setEditText(missing);
        {
            test::ScriptedUser user(QMessageBox::No);
            dialog.findChild<QPushButton*>(QStringLiteral("ok"))->click();
            QCOMPARE(user.requests.size(), size_t{1});
            QVERIFY(user.requests[0].text.startsWith(
                QStringLiteral("There is no serial device at ") + missing));
            QCOMPARE(user.requests[0].defaultButton, QMessageBox::No);
        }
        QVERIFY(dialog.isVisible());
        // /dev/null exists, so OK is accepted with no question asked, and the path is saved as the
        // last line of the PORTS section, ending in CR LF.
        port->setEditText(QStringLiteral("/dev/null"));
        dialog.findChild<QPushButton*>(QStringLiteral("ok"))->click();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QVERIFY(test::ReadFile(settings_.iniPath).ends_with("[PORTS]\r\nCom1=/dev/null\r\n"));
    }

    // With four variables already on, clicking a visible free box brings an Ok-only message. The
    // box is unchecked again, the count stays 4 and changed() stays false, so the refusal leaves
    // no trace.
    void graphOptionsRefuseAFifthVariable() {
        test::ScriptedUser user;
        GraphOptionsDialog dialog(settings_, Kolva3Options());
        dialog.show();
        QCOMPARE(CheckedBoxes(dialog), 4);
        auto* free = dialog.findChild<QCheckBox*>(QStringLiteral("box1"));
        QVERIFY(free->isVisible());
        free->click();

        QCOMPARE(user.requests.size(), size_t{1});
        QCOMPARE(user.requests[0].text, QStringLiteral("Only 4 Variables can be selected"));
        QCOMPARE(user.requests[0].buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        QVERIFY(!free->isChecked());
        QCOMPARE(CheckedBoxes(dialog), 4);
        QVERIFY(!dialog.changed());
    }

    void escapeAndCloseBoxDoNotEndTheseDialogs_data() {
        QTest::addColumn<DialogFactory>("make");
        QTest::newRow("logging option") << DialogFactory([] { return new LoggingOptionDialog; });
        QTest::newRow("comment") << DialogFactory([] { return new CommentDialog; });
        // The graph options row captures this, so the factory reads settings_ when it runs rather
        // than when the row is added.
        QTest::newRow("graph options")
            << DialogFactory([this] { return new GraphOptionsDialog(settings_, Kolva3Options()); });
    }
    // close() returning false shows the close event was ignored; a zero count on finished shows
    // that Escape did not end the dialog through QDialog's reject either.
    void escapeAndCloseBoxDoNotEndTheseDialogs() {
        QFETCH(DialogFactory, make);
        const std::unique_ptr<QDialog> dialog(make());
        QSignalSpy finished(dialog.get(), &QDialog::finished);
        dialog->show();
        QTest::keyClick(dialog.get(), Qt::Key_Escape);
        QVERIFY(!dialog->close());
        QVERIFY(dialog->isVisible());
        QCOMPARE(finished.count(), 0);
    }

    // Unlike the dialogs above, this one closes on Escape as a rejection, and selection() stays
    // kKolva3 because the list was never touched.
    void instrumentSelectionEndsWithEscape() {
        InstrumentSelectDialog dialog;
        dialog.show();
        QTest::keyClick(&dialog, Qt::Key_Escape);
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QCOMPARE(dialog.selection(), kKolva3);
    }

    // Each row gives the button's object name, the option expected afterwards and the result;
    // cancel expects ViewOnly together with Rejected.
    void loggingOptionButtons_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("option");
        QTest::addColumn<int>("result");
        QTest::newRow("auto") << "autoLogging" << int(LoggingOption::AutoLogging)
                              << int(QDialog::Accepted);
        QTest::newRow("manual") << "manualLogging" << int(LoggingOption::ManualLogging)
                                << int(QDialog::Accepted);
        QTest::newRow("all") << "captureAll" << int(LoggingOption::CaptureAll)
                             << int(QDialog::Accepted);
        QTest::newRow("view") << "viewOnly" << int(LoggingOption::ViewOnly)
                              << int(QDialog::Accepted);
        QTest::newRow("cancel") << "cancel" << int(LoggingOption::ViewOnly)
                                << int(QDialog::Rejected);
    }
    void loggingOptionButtons() {
        QFETCH(QString, button);
        QFETCH(int, option);
        QFETCH(int, result);
        LoggingOptionDialog dialog;
        dialog.show();
        dialog.findChild<QPushButton*>(button)->click();
        QCOMPARE(int(dialog.option()), option);
        QCOMPARE(dialog.result(), result);
    }

    // 499 characters are inserted, then two key presses: b makes 500 and is kept, c would be the
    // 501st and is dropped, so the text ends with b.
    void commentTakesAtMost500Characters() {
        CommentDialog dialog;
        dialog.show();
        auto* edit = dialog.findChild<QPlainTextEdit*>(QStringLiteral("comment"));
        edit->setFocus();
        edit->insertPlainText(QString(499, QLatin1Char('a')));
        QTest::keyClick(edit, Qt::Key_B);
        QTest::keyClick(edit, Qt::Key_C);  // the 501st
        QCOMPARE(edit->toPlainText().size(), 500);
        QVERIFY(edit->toPlainText().endsWith(QLatin1Char('b')));

        edit->clear();
        // Inserted text is cut as well: 2 plus 600 characters become 500.
        edit->insertPlainText(QStringLiteral("x\n") + QString(600, QLatin1Char('y')));
        QCOMPARE(edit->toPlainText().size(), 500);
        dialog.findChild<QPushButton*>(QStringLiteral("ok"))->click();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(dialog.text().size(), size_t{501});  // the line break arrives as CR LF
        QVERIFY(dialog.text().starts_with("x\r\nyy"));
    }

    // Opens two topics by value and checks each page's URL, title and body. The unknown value 4242
    // returns false and leaves the index page showing. Search finds a page for a phrase it
    // contains and returns nothing for an absent word.
    void helpViewerOpensTopics() {
        HelpViewer viewer;
        QVERIFY(viewer.OpenTopic(HelpTopic::Preferences));
        QCOMPARE(viewer.CurrentPage(), QUrl(QStringLiteral("qrc:/help/preferences.html")));
        QCOMPARE(viewer.CurrentTitle(), QStringLiteral("Preferences"));
        QVERIFY(viewer.findChild<QTextBrowser*>(QStringLiteral("page"))
                    ->toPlainText()
                    .contains(QStringLiteral("Record/Block Interval")));

        QVERIFY(viewer.OpenTopic(HelpTopic::Capture));
        QCOMPARE(viewer.CurrentPage(), QUrl(QStringLiteral("qrc:/help/capture.html")));
        QVERIFY(!viewer.OpenTopic(static_cast<HelpTopic>(4242)));
        QCOMPARE(viewer.CurrentPage(), QUrl(QStringLiteral("qrc:/help/index.html")));
        QVERIFY(viewer.Search(QStringLiteral("DIALOUT group"))
                    .contains(QStringLiteral("Connecting an instrument")));
        QVERIFY(viewer.Search(QStringLiteral("nosuchwordanywhere")).isEmpty());
    }

    // The minor number is padded to two digits, so 5 becomes 05; with 0 as the third number there
    // is no tag, and with 3 the tag reads [BETA 03].
    void aboutVersionLine() {
        QCOMPARE(AboutDialog::VersionText(1, 5, 0), QStringLiteral("Version 1.05"));
        QCOMPARE(AboutDialog::VersionText(1, 5, 3), QStringLiteral("Version 1.05 [BETA 03]"));
    }

    // Update takes a running byte total and the newest chunk: the total label shows the last
    // total, 87, not a sum of the two. The data label shows CR and LF escaped and then a line
    // break.
    void captureStopsOnlyAfterYes() {
        CaptureDialog dialog;
        QSignalSpy stop(&dialog, &CaptureDialog::stopRequested);
        dialog.show();
        dialog.Update(85, "ab#c");
        dialog.Update(87, "\r\n");
        QCOMPARE(dialog.findChild<QLabel*>(QStringLiteral("totalBytes"))->text(),
                 QStringLiteral("87"));
        // The chunks build up a tail with the line ends shown.
        QCOMPARE(dialog.findChild<QLabel*>(QStringLiteral("data"))->text(),
                 QStringLiteral("ab#c\\r\\n\n"));
        {
            // Escape asks the stop question with no icon, and No emits nothing and keeps the
            // dialog; OK later asks again, and Yes emits stopRequested once.
            test::ScriptedUser user(QMessageBox::No);
            QTest::keyClick(&dialog, Qt::Key_Escape);
            QCOMPARE(user.requests.size(), size_t{1});
            QCOMPARE(user.requests[0].text, QStringLiteral("Stop Capture?"));
            QCOMPARE(user.requests[0].icon, QMessageBox::NoIcon);
        }
        QCOMPARE(stop.count(), 0);
        QVERIFY(dialog.isVisible());
        test::ScriptedUser user(QMessageBox::Yes);
        dialog.findChild<QPushButton*>(QStringLiteral("ok"))->click();
        QCOMPARE(stop.count(), 1);
    }

    void exportDialogPresentsTheSeparatorRule() {
        // Appends an EXPORT section to the settings file: DecSep=0 shows as comma, enabled while
        // FieldSeparator is 0.
        QVERIFY(
            test::WriteFile(settings_.iniPath,
                            test::ReadFile(settings_.iniPath) +
                                "[EXPORT]\r\nModifyFormat=1\r\nDecSep=0\r\nFieldSeparator=0\r\n"));
        ExportDialog dialog(kWid7, settings_.iniPath);
        QVERIFY(dialog.Initialise());
        auto* decimal = dialog.findChild<QComboBox*>(QStringLiteral("decimalSeparator"));
        auto* field = dialog.findChild<QComboBox*>(QStringLiteral("fieldSeparator"));
        QCOMPARE(decimal->currentText(), QStringLiteral("comma ','"));
        QVERIFY(decimal->isEnabled());

        // Field separator 1 forces the decimal separator to dot and locks it, and close saves
        // FieldSeparator=1 and DecSep=1.
        field->setCurrentIndex(1);
        emit field->activated(1);
        QCOMPARE(decimal->currentText(), QStringLiteral("dot '.'"));
        QVERIFY(!decimal->isEnabled());
        // The close button accepts rather than rejects, and the separators are found in the file
        // once it has been clicked.
        dialog.findChild<QPushButton*>(QStringLiteral("close"))->click();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        const std::string saved = test::ReadFile(settings_.iniPath);
        QVERIFY(saved.find("FieldSeparator=1") != std::string::npos);
        QVERIFY(saved.find("DecSep=1") != std::string::npos);
    }

    // Instrument value 7 is outside the known set: OpenExportDialog returns 2 and warns once, with
    // the value in brackets.
    void exportDialogRefusesAnUnknownInstrument() {
        test::ScriptedUser user;
        QCOMPARE(ExportDialog::OpenExportDialog(static_cast<InstrumentType>(7), settings_.iniPath,
                                                nullptr),
                 2);
        QCOMPARE(user.requests.size(), size_t{1});
        QCOMPARE(user.requests[0].text,
                 QStringLiteral("Unknown Instrument [7]\nPlease Report this to Veltrana."));
        QCOMPARE(user.requests[0].icon, QMessageBox::Warning);
    }

  private:
    // Lives across every test of the object; init recreates what each test needs inside it.
    QTemporaryDir dir_;
    // The dev and sys paths passed to PreferencesDialog as its roots.
    SystemRoots roots_;
    // Reset in init so no test sees another's changes; only iniPath is filled in.
    PreferenceSettings settings_;
};

QTEST_MAIN(DialogsTest)
#include "dialogs_test.moc"
