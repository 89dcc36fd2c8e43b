#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QUuid>

#include "app/application.h"
#include "app/singleinstance.h"
#include "common/error.h"
#include "uitest.h"

class TestStartup : public QObject {
  Q_OBJECT

  static QString uniqueName() {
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
    QTRY_COMPARE(activated.count(), 1);

    // A third start later on is answered the same way.
    QVERIFY(TSingleInstance::activateRunning(name));
    QTRY_COMPARE(activated.count(), 2);
  }

  void noRunningInstance() { QVERIFY(!TSingleInstance::activateRunning(uniqueName(), 200)); }

  void socketLeftByCrashedRunIsTakenOver() {
    const QString name = uniqueName();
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
    TScriptedUi ui;
    QPushButton button(QStringLiteral("go"));
    int clicks = 0;
    QObject::connect(&button, &QPushButton::clicked, [&clicks] {
      ++clicks;
      throw TError(QStringLiteral("出错了"));
    });
    button.show();
    QTest::mouseClick(&button, Qt::LeftButton);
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
