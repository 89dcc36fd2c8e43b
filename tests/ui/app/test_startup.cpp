/*
 * Qt Test cases for startup: single-instance election, Chinese dialog texts, and reporting of
 * errors thrown from slots. A TSingleInstance built on a shared name starts as Primary and
 * listens, or as Secondary and asks the listener to emit activateRequested. While the Primary has
 * called beginClosing, a new start is Closing and can wait with waitUntilClosed until the name is
 * free. RunStartupTests runs the class through QTest::qExec, so the caller supplies the
 * application, which the error case requires to be a TApplication.
 */
#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTranslator>
#include <QUuid>

#include "core/common/error.h"
#include "ui/app/application.h"
#include "ui/app/singleinstance.h"
#include "uitest.h"

class TestStartup : public QObject {
  Q_OBJECT

  static QString uniqueName() {
    // A fresh UUID per test keeps server names apart between tests and runs; Id128 gives 32 hex
    // digits with no braces or dashes.
    return QStringLiteral("BrenlowTest-") + QUuid::createUuid().toString(QUuid::Id128);
  }

 private slots:
  void secondStartAsksFirstToComeForwardAndEnds() {
    const QString name = uniqueName();
    TSingleInstance first(name);
    QCOMPARE(first.start(), TSingleInstance::TRole::Primary);
    QVERIFY(first.isListening());
    QSignalSpy activated(&first, &TSingleInstance::activateRequested);

    TSingleInstance second(name);
    QCOMPARE(second.start(), TSingleInstance::TRole::Secondary);
    QVERIFY(!second.isListening());
    // QTRY_COMPARE keeps running the event loop until the count matches, because the request
    // arrives over a local socket after start() returns.
    QTRY_COMPARE(activated.count(), 1);

    // A third start later on is answered the same way.
    QVERIFY(TSingleInstance::activateRunning(name));
    QTRY_COMPARE(activated.count(), 2);
  }

  // While the first copy compacts on its way out, a second start waits for it instead of
  // handing its request to a window that is gone.
  void secondStartWaitsForAClosingFirst() {
    const QString name = uniqueName();
    auto first = std::make_unique<TSingleInstance>(name);
    QCOMPARE(first->start(), TSingleInstance::TRole::Primary);
    first->beginClosing();

    TSingleInstance second(name);
    QCOMPARE(second.start(), TSingleInstance::TRole::Closing);
    int ticks = 0;
    // The callback always returns true, so the wait runs until the 300 ms limit and fails while
    // the first still exists; ticks shows the callback was called during the wait.
    QVERIFY(!second.waitUntilClosed(300, [&ticks] { return ++ticks > 0; }));
    QVERIFY(ticks > 0);
    QVERIFY(!second.isListening());
    QVERIFY(!second.waitUntilClosed(5000, [] { return false; }));  // the user gave up

    // Destroying the first frees the name, so the following wait succeeds and the second instance
    // takes over listening.
    first.reset();
    QVERIFY(second.waitUntilClosed(5000));
    QVERIFY(second.isListening());
  }

  // Qt's own texts are Chinese; the message boxes are, even without the translation file.
  void dialogsSpeakChinese_data() {
    QTest::addColumn<bool>("withTranslations");
    QTest::newRow("translations loaded") << true;
    QTest::newRow("translation file missing") << false;
  }
  void dialogsSpeakChinese() {
    QFETCH(bool, withTranslations);
    const QList<QTranslator*> translators = qApp->findChildren<QTranslator*>();
    if (withTranslations) {
      QVERIFY2(!translators.isEmpty(), "qtbase_zh_CN.qm not loaded");
      QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("取消"));
      QVERIFY(QCoreApplication::translate("QFileDialog", "Look in:") != QStringLiteral("Look in:"));
      QVERIFY(QCoreApplication::translate("QColorDialog", "&Red:") != QStringLiteral("&Red:"));
    }
    // For the row without translations, every translator is removed before the box and reinstalled
    // before any QCOMPARE, so a failure cannot leave later tests untranslated.
    for (QTranslator* t : translators)
      if (!withTranslations) QCoreApplication::removeTranslator(t);

    QStringList texts;
    // WhenModal polls for the box once show() enters its modal loop, records every button text,
    // then clicks No to end that loop.
    WhenModal([&texts](QWidget* w) {
      auto* box = qobject_cast<QMessageBox*>(w);
      if (!box) return;
      for (QAbstractButton* b : box->buttons()) texts << b->text();
      box->button(QMessageBox::No)->click();
    });
    const auto answer = Messages().show(
        nullptr, QMessageBox::Question, QStringLiteral("问"), QStringLiteral("继续?"),
        QMessageBox::Yes | QMessageBox::No | QMessageBox::Ok | QMessageBox::Cancel,
        QMessageBox::No);
    for (QTranslator* t : translators)
      if (!withTranslations) QCoreApplication::installTranslator(t);
    QCOMPARE(answer, QMessageBox::No);
    // Both lists are sorted because the box orders its buttons by platform layout, not by the
    // order of the flags.
    texts.sort();
    QStringList expected{QStringLiteral("确定"), QStringLiteral("取消"), QStringLiteral("是(&Y)"),
                         QStringLiteral("否(&N)")};
    expected.sort();
    QCOMPARE(texts, expected);
  }

  void noRunningInstance() { QVERIFY(!TSingleInstance::activateRunning(uniqueName(), 200)); }

  void socketLeftByCrashedRunIsTakenOver() {
    const QString name = uniqueName();
    // A plain file with the server's name in the temp directory stands in for a socket left
    // behind; start() must still end up Primary and answer requests.
    const QString path = QDir(QDir::tempPath()).filePath(name);
    {
      QFile stale(path);
      QVERIFY(stale.open(QIODevice::WriteOnly));
    }
    TSingleInstance instance(name);
    QCOMPARE(instance.start(), TSingleInstance::TRole::Primary);
    QVERIFY(instance.isListening());
    QSignalSpy activated(&instance, &TSingleInstance::activateRequested);
    QVERIFY(TSingleInstance::activateRunning(name));
    QTRY_COMPARE(activated.count(), 1);
  }

  // A client that writes something other than the activation request must not raise
  // activateRequested; the 100 ms wait gives the server time to read it.
  void strangerConnectionIsNoRequest() {
    const QString name = uniqueName();
    TSingleInstance instance(name);
    QCOMPARE(instance.start(), TSingleInstance::TRole::Primary);
    QSignalSpy activated(&instance, &TSingleInstance::activateRequested);
    QLocalSocket socket;
    socket.connectToServer(name);
    QVERIFY(socket.waitForConnected(1000));
    socket.write("hello\n");
    socket.waitForBytesWritten(1000);
    socket.disconnectFromServer();
    QTest::qWait(100);
    QCOMPARE(activated.count(), 0);
  }

  // An error no window caught is shown by the application, which goes on.
  void uncaughtErrorIsReportedAndProgramGoesOn() {
    QVERIFY(qobject_cast<TApplication*>(qApp));
    // Swaps in scripted messages for this test's lifetime, so the reports are recorded instead of
    // shown.
    TScriptedUi ui;
    QPushButton button(QStringLiteral("go"));
    int clicks = 0;
    QObject::connect(&button, &QPushButton::clicked, [&clicks] {
      ++clicks;
      throw TError(QStringLiteral("出错了"));
    });
    button.show();
    QTest::mouseClick(&button, Qt::LeftButton);
    // A second click proves the application keeps dispatching events after the first throw; each
    // throw yields one message.
    QTest::mouseClick(&button, Qt::LeftButton);
    QCOMPARE(clicks, 2);
    QCOMPARE(ui.messages->shown.size(), size_t(2));
    QCOMPARE(ui.messages->shown[0].icon, QMessageBox::Critical);
    QCOMPARE(ui.messages->shown[0].caption, QStringLiteral("错误"));
    QCOMPARE(ui.messages->shown[0].text, QStringLiteral("出错了"));
  }
};

int RunStartupTests(int argc, char** argv) {
  TestStartup t;
  return QTest::qExec(&t, argc, argv);
}

#include "test_startup.moc"
