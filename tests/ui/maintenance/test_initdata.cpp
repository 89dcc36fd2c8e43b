/*
 * Tests the data initialisation dialog against a real TDM in a throwaway home. init seeds exactly
 * one row into each of YearScore, TermScore, Student and SchoolClass, and cleanup destroys the TDM
 * before the home. The cases check that Enter and Escape cancel without touching data, and that OK
 * empties those four tables while keeping Grade and Standard. They also check that a zipped safety
 * copy and the day's backup both still hold the old rows, and that any failure rolls everything
 * back and leaves the dialog open for a retry.
 */
#include <sqlite3.h>

#include <QDate>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <memory>

#include "core/data/dm.h"
#include "testhome.h"
#include "ui/maintenance/initdata.h"
#include "uitest.h"

namespace {

// The four tables the initialisation empties; each holds exactly one row after init.
const char* const kDataTables[] = {"YearScore", "TermScore", "Student", "SchoolClass"};

// The table name is pasted into the SQL, so only names from this file are passed.
int Count(TDatabase& db, const char* table) {
  return db.scalar(QStringLiteral("SELECT count(*) FROM %1").arg(QLatin1String(table))).toInt();
}

}  // namespace

class TestInitData : public QObject {
  Q_OBJECT

  std::unique_ptr<TTestHome> FHome;
  std::unique_ptr<TDM> FDM;

  // One row per table means nothing was deleted; it depends on the seeding in init.
  void expectDataIntact() {
    for (const char* table : kDataTables) QCOMPARE(Count(PubConn(), table), 1);
  }

 private slots:
  void init() {
    FHome = std::make_unique<TTestHome>();
    FDM = std::make_unique<TDM>(FHome->path());
    PubConn().exec(QStringLiteral(
        "INSERT INTO SchoolClass (Code, ClassName, Grade) VALUES ('C1', '高一(1)班', 31);"
        "INSERT INTO Student (Code, StudentName, Sex, ClassCode) VALUES ('S1', '李四', '女', 'C1');"
        "INSERT INTO TermScore (StudentCode, Term) VALUES ('S1', '2024-2025-2');"
        "INSERT INTO YearScore (StudentCode, ScoreYear) VALUES ('S1', 2025);"));
  }
  // The TDM goes first so its connection is closed before the home directory is removed.
  void cleanup() {
    FDM.reset();
    FHome.reset();
  }

  void layout() {
    TfrmInitData dlg(nullptr, *FDM);
    QCOMPARE(dlg.windowTitle(), QStringLiteral("数据初始化"));
    QCOMPARE(dlg.btnOK->text(), QStringLiteral("确定(&O)"));
    QCOMPARE(dlg.btnCancel->text(), QStringLiteral("取消(&C)"));
    QVERIFY(dlg.btnCancel->isDefault());
    QVERIFY(!dlg.btnOK->isDefault());
  }

  // Every row expects a cancel: Cancel is the default button, so even Enter with OK focused must
  // not start the initialisation.
  void enterAndEscapeCancel_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("focusOnOK");
    QTest::newRow("Enter") << int(Qt::Key_Return) << false;
    QTest::newRow("Enter with OK focused") << int(Qt::Key_Return) << true;
    QTest::newRow("keypad Enter with OK focused") << int(Qt::Key_Enter) << true;
    QTest::newRow("Escape") << int(Qt::Key_Escape) << false;
  }
  void enterAndEscapeCancel() {
    QFETCH(int, key);
    QFETCH(bool, focusOnOK);
    TScriptedUi ui;
    TfrmInitData dlg(nullptr, *FDM);
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    QWidget* target = focusOnOK ? static_cast<QWidget*>(dlg.btnOK) : &dlg;
    QTest::keyClick(target, Qt::Key(key));
    QCOMPARE(dlg.result(), int(QDialog::Rejected));
    QVERIFY(!dlg.isVisible());
    // A cancel shows no box at all, not even a confirmation.
    QVERIFY(ui.messages->shown.empty());
    expectDataIntact();
  }

  void emptiesTheFourTablesInOneGo() {
    TScriptedUi ui;
    TfrmInitData dlg(nullptr, *FDM);
    dlg.show();
    dlg.btnOK->click();
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    for (const char* table : kDataTables) QCOMPARE(Count(PubConn(), table), 0);
    // Reference tables are outside the four and must keep their rows.
    QVERIFY(Count(PubConn(), "Grade") > 0);
    QVERIFY(Count(PubConn(), "Standard") > 0);
    QCOMPARE(ui.messages->shown.size(), size_t(1));
    const auto& box = ui.messages->shown[0];
    QCOMPARE(box.icon, QMessageBox::Information);
    QCOMPARE(box.caption, QStringLiteral("初始化"));
    QCOMPARE(box.text,
             QStringLiteral("数据初始化成功，全部数据已清除！\n请关闭程序后重新运行本程序！"));
    QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));

    // The data of before stays recoverable from the safety copy.
    const QDir backup(FHome->file(QStringLiteral("Backup")));
    // The safety copy is a zip named with an "-init" suffix; exactly one is made per
    // initialisation.
    const QStringList copies = backup.entryList({QStringLiteral("*-init.zip")}, QDir::Files);
    QCOMPARE(copies.size(), 1);
    QTemporaryDir out;
    QCOMPARE(RunProcess(QStringLiteral("unzip"), {QStringLiteral("-q"), backup.filePath(copies[0]),
                                                  QStringLiteral("-d"), out.path()})
                 .exitCode,
             0);
    // The unzipped database still has one row per table, proving the copy was taken before the
    // deletes.
    TDatabase kept(out.filePath(QStringLiteral("Brenlow.db")));
    for (const char* table : kDataTables) QCOMPARE(Count(kept, table), 1);
  }

  // The exit after an initialisation keeps the day's backup, which holds the data; the warning
  // says where the data's copy goes and how it comes back.
  void theDaysBackupOfTheDataOutlivesTheExit() {
    const QString backupDir = FHome->file(QStringLiteral("Backup"));
    // Makes today's backup first, so the file exists before the initialisation and the exit.
    QVERIFY(FDM->backup());
    const QString daily = QDir(backupDir).filePath(
        QDate::currentDate().toString(QStringLiteral("yyyyMMdd")) + QStringLiteral(".bak"));
    QVERIFY(QFile::exists(daily));

    TScriptedUi ui;
    TfrmInitData dlg(nullptr, *FDM);
    const QList<QLabel*> labels = dlg.findChildren<QLabel*>();
    // The warning must name the backup folder in native separators and the menu path that restores
    // it.
    const bool warns = std::any_of(labels.begin(), labels.end(), [&](QLabel* l) {
      return l->text().contains(QDir::toNativeSeparators(backupDir)) &&
             l->text().contains(QStringLiteral("“系统”→“恢复数据”"));
    });
    QVERIFY(warns);
    dlg.show();
    dlg.btnOK->click();
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    // Destroying the TDM stands for closing the program; the day's backup must afterwards still
    // hold the pre-initialisation rows, not the emptied database.
    FDM.reset();  // the exit: compaction and the day's backup

    QTemporaryDir out;
    QCOMPARE(RunProcess(QStringLiteral("unzip"),
                        {QStringLiteral("-q"), daily, QStringLiteral("-d"), out.path()})
                 .exitCode,
             0);
    TDatabase kept(out.filePath(QStringLiteral("Brenlow.db")));
    for (const char* table : kDataTables) QCOMPARE(Count(kept, table), 1);
  }

  // The last delete fails after three have run: all four are rolled back.
  void failureLeavesEverythingAndTheDialogOpen_data() {
    // Three ways to fail: a trigger aborts the delete on SchoolClass, which is last in
    // kDataTables; another connection holds the write lock; or the safety copy cannot be written.
    QTest::addColumn<QString>("cause");
    QTest::newRow("fault in the last statement") << "trigger";
    QTest::newRow("database locked by another program") << "lock";
    QTest::newRow("no room for the safety copy") << "backup";
  }
  void failureLeavesEverythingAndTheDialogOpen() {
    QFETCH(QString, cause);
    TScriptedUi ui;
    std::unique_ptr<TDatabase> other;
    if (cause == QLatin1String("trigger")) {
      PubConn().exec(
          QStringLiteral("CREATE TRIGGER KeepClasses BEFORE DELETE ON SchoolClass "
                         "BEGIN SELECT RAISE(ABORT, '班级表被锁定'); END;"));
    } else if (cause == QLatin1String("backup")) {
      // A plain file named Backup takes the place of the backup folder, so the safety copy cannot
      // be written there.
      QFile blocker(FHome->file(QStringLiteral("Backup")));
      QVERIFY(blocker.open(QIODevice::WriteOnly));
    } else {
      other = std::make_unique<TDatabase>(FHome->file(QStringLiteral("Brenlow.db")));
      // BEGIN IMMEDIATE takes the write lock on the second connection; with a zero busy timeout
      // the dialog's connection fails at once instead of waiting.
      other->exec(QStringLiteral("BEGIN IMMEDIATE"));
      sqlite3_busy_timeout(PubConn().handle(), 0);
    }

    TfrmInitData dlg(nullptr, *FDM);
    dlg.show();
    dlg.btnOK->click();
    // On failure the dialog stays open with OK enabled and is not accepted.
    QVERIFY(dlg.isVisible());
    QCOMPARE(dlg.result(), int(QDialog::Rejected));
    QVERIFY(dlg.btnOK->isEnabled());
    QCOMPARE(ui.messages->shown.size(), size_t(1));
    const auto& box = ui.messages->shown[0];
    QCOMPARE(box.icon, QMessageBox::Critical);
    QCOMPARE(box.caption, QStringLiteral("错误"));
    // The message must carry detail after the fixed prefix, not just the prefix itself.
    QVERIFY2(box.text.startsWith(QStringLiteral("清空数据发生异常错误:")) &&
                 box.text.size() > QStringLiteral("清空数据发生异常错误:").size(),
             qPrintable(box.text));
    // No transaction may be left open, or the retry below would run inside it.
    QVERIFY(!PubConn().inTransaction());
    // Releases the other connection's lock before the retry.
    if (other) other->exec(QStringLiteral("ROLLBACK"));
    expectDataIntact();

    // Once the cause is gone the same dialog succeeds.
    if (cause == QLatin1String("trigger"))
      PubConn().exec(QStringLiteral("DROP TRIGGER KeepClasses"));
    // The blocker file was closed when its scope ended, so it can be deleted to let the folder be
    // made.
    if (cause == QLatin1String("backup")) QFile::remove(FHome->file(QStringLiteral("Backup")));
    // The same dialog object succeeds once the cause is removed, so a failure leaves no stale
    // state in it.
    dlg.btnOK->click();
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    QCOMPARE(Count(PubConn(), "SchoolClass"), 0);
  }
};

// Called from main with the shared argc and argv; returns the number of failed cases.
int RunInitDataTests(int argc, char** argv) {
  TestInitData t;
  return QTest::qExec(&t, argc, argv);
}

#include "test_initdata.moc"
