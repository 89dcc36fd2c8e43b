/*
 * Tests the online tip window and the ReadTip parser behind it. ReadTip takes the lines between a
 * "#key" line and a matching "#key#" line from tip.txt in UTF-8, UTF-8 with BOM or GBK, and the
 * data rows pin down its edge cases. The window cases check that it is a tool window that does not
 * stay on top, centres over the main window, closes on Escape and opens the built-in help. They
 * also check that the "do not show again" tick is stored per key whether the window is closed by
 * button or close box.
 */
#include <QCheckBox>
#include <QFile>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include "core/common/textcodec.h"
#include "core/config/config.h"
#include "testhome.h"
#include "ui/common/linklabel.h"
#include "ui/help/frmhelp.h"
#include "ui/maintenance/onlinehelp.h"
#include "uitest.h"

namespace {

// QVERIFY here only leaves this helper, so the test goes on and the following read will fail.
void WriteFile(const QString& file, const QByteArray& bytes) {
  QFile f(file);
  QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(bytes);
}

}  // namespace

class TestOnlineHelp : public QObject {
  Q_OBJECT

 private slots:
  void tipRuns_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("tip");
    const QByteArray chinese = QStringLiteral("#2001\r\n体育老师请注意\r\n#2001#\r\n").toUtf8();
    // Markers match without regard to case: "#TipA" opens and "#TIPA#" closes the run for key
    // "tipa".
    QTest::newRow("markers ignore letter case")
        << QByteArray("#TipA\r\nline one\r\n#TIPA#\r\nafter\r\n") << "tipa"
        << "line one";
    // With no closing marker the run goes to the end of the file; blank lines inside are kept, and
    // the trailing line break is dropped.
    QTest::newRow("no closing marker: to the end") << QByteArray("#2001\nA\n\nB\n") << "2001"
                                                   << "A\n\nB";
    // Only whole lines count: "#20011" and " #2001" do not open, and "#2001 #" does not close, so
    // the run is the three lines from the real "#2001" up to "#2001#".
    QTest::newRow("markers match whole lines only")
        << QByteArray("#20011\nX\n #2001\nY\n#2001\nZ\n#2001 #\nW\n#2001#\nV\n") << "2001"
        << "Z\n#2001 #\nW";
    QTest::newRow("other keys' runs are skipped")
        << QByteArray("#2002\nno\n#2002#\n#2001\nyes\n#2001#\n#2002\nno\n") << "2001"
        << "yes";
    // A key with no run gives an empty string, not an error.
    QTest::newRow("key missing") << QByteArray("#2002\nno\n#2002#\n") << "2001"
                                 << "";
    QTest::newRow("UTF-8") << chinese << "2001"
                           << "体育老师请注意";
    QTest::newRow("UTF-8 with BOM") << QByteArray("\xEF\xBB\xBF") + chinese << "2001"
                                    << "体育老师请注意";
    // The same text in GBK bytes must decode to the same tip.
    QTest::newRow("GBK") << EncodeGbk(QString::fromUtf8(chinese)) << "2001"
                         << "体育老师请注意";
  }
  void tipRuns() {
    QFETCH(QByteArray, file);
    QFETCH(QString, key);
    QFETCH(QString, tip);
    TTestHome home;
    WriteFile(home.file(QStringLiteral("tip.txt")), file);
    QCOMPARE(ReadTip(home.file(QStringLiteral("tip.txt")), key), tip);
  }

  void shippedTips() {
    // Reads the tip file from the source tree, so it checks the file as it is shipped.
    const QString file = QStringLiteral(BRENLOW_SOURCE_DIR "/resources/tip.txt");
    QVERIFY(ReadTip(file, QStringLiteral("2001")).contains(QStringLiteral("学期成绩")));
    QVERIFY(ReadTip(file, QStringLiteral("2002")).contains(QStringLiteral("年度成绩")));
    // No marker line may leak into the shown text.
    QVERIFY(!ReadTip(file, QStringLiteral("2001")).contains(QLatin1Char('#')));
  }

  void windowShowsTheTip() {
    TTestHome home;
    WriteFile(home.file(QStringLiteral("tip.txt")), "#2002\nfirst\nsecond\n#2002#\n");
    QWidget owner;
    // The owner widget deletes the window when the test ends.
    auto* w = new TfrmOnlineHelp(&owner);
    w->setTipKey(QStringLiteral("2002"));
    QVERIFY(w->isWindow());
    // A stay-on-top flag would put the tip over modal dialogs.
    QVERIFY(!w->windowFlags().testFlag(Qt::WindowStaysOnTopHint));  // never over a dialog
    QCOMPARE(w->windowType(), Qt::Tool);
    w->show();
    QCOMPARE(w->mmHelp->toPlainText(), QStringLiteral("first\nsecond"));
    QVERIFY(w->mmHelp->isReadOnly());
    QCOMPARE(w->windowTitle(), QStringLiteral("在线帮助"));
  }

  void opensOverTheMainWindowAndEscCloses() {
    TTestHome home;
    QWidget mainWindow;
    mainWindow.setGeometry(120, 80, 1000, 700);
    mainWindow.show();
    QVERIFY(QTest::qWaitForWindowExposed(&mainWindow));
    QWidget child(&mainWindow);  // the score window that owns the tip
    // The parent is a child widget, not the main window, yet the tip must centre on the top-level
    // window.
    auto* w = new TfrmOnlineHelp(&child);
    w->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<TfrmOnlineHelp> alive(w);
    w->show();
    QVERIFY(QTest::qWaitForWindowActive(w));
    const QPoint offset = w->frameGeometry().center() - mainWindow.frameGeometry().center();
    // Up to 4 pixels off centre is allowed, to cover window-manager rounding.
    QVERIFY2(offset.manhattanLength() <= 4,
             qPrintable(QStringLiteral("%1,%2").arg(offset.x()).arg(offset.y())));

    QTest::keyClick(w->mmHelp, Qt::Key_Escape);
    // WA_DeleteOnClose deletes the window after Escape closes it; QTRY_VERIFY polls until the
    // QPointer sees the deletion.
    QTRY_VERIFY(alive.isNull());
  }

  void missingFileShowsEmptyWindow() {
    TTestHome home;
    QFile::remove(home.file(QStringLiteral("tip.txt")));
    TScriptedUi ui;
    TfrmOnlineHelp w;
    w.setTipKey(QStringLiteral("2001"));
    w.show();
    QVERIFY(w.isVisible());
    QVERIFY(w.mmHelp->toPlainText().isEmpty());
    // A missing file gives an empty window and no error box.
    QVERIFY(ui.messages->shown.empty());
  }

  void notAgainDisablesOnlyThatKey() {
    TTestHome home;
    {
      TfrmOnlineHelp w;
      w.setTipKey(QStringLiteral("2001"));
      w.show();
      w.btnClose->click();  // not ticked
    }
    // Closing without the tick must not disable the key.
    QVERIFY(!TConfig().TipDisabled(QStringLiteral("2001")));
    {
      TfrmOnlineHelp w;
      w.setTipKey(QStringLiteral("2001"));
      w.show();
      w.cbNotDisplay->setChecked(true);
      w.btnClose->click();
      QVERIFY(!w.isVisible());
    }
    QVERIFY(TConfig().TipDisabled(QStringLiteral("2001")));
    // Disabling is per key: 2002 stays enabled after 2001 is turned off.
    QVERIFY(!TConfig().TipDisabled(QStringLiteral("2002")));
    {
      TfrmOnlineHelp w;  // the close box counts as well
      w.setTipKey(QStringLiteral("2002"));
      w.show();
      w.cbNotDisplay->setChecked(true);
      w.close();
    }
    QVERIFY(TConfig().TipDisabled(QStringLiteral("2002")));
  }

  void fullHelpLink() {
    TTestHome home;
    TScriptedUi ui;
    TfrmOnlineHelp w;
    w.show();
    QCOMPARE(w.urlFullHelp->text(), QStringLiteral("点击此处查看完整帮助"));
    QVERIFY(w.urlFullHelp->font().underline());
    // The guide is shown by the program itself (the help tests follow it to the page).
    QTest::mouseClick(w.urlFullHelp, Qt::LeftButton);
    // The click opens the program's own help window; the scripted shell must record no external
    // open.
    QVERIFY(TfrmHelp::Existing() && TfrmHelp::Existing()->isVisible());
    delete TfrmHelp::Existing();
    QCOMPARE(ui.shell->count, 0);
  }
};

// Called from main with the shared argc and argv; returns the number of failed cases.
int RunOnlineHelpTests(int argc, char** argv) {
  TestOnlineHelp t;
  return QTest::qExec(&t, argc, argv);
}

#include "test_onlinehelp.moc"
