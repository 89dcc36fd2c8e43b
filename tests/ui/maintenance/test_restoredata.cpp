/*
 * Tests the restore dialog over a Backup folder built by init. It holds a good daily zip, a safety
 * copy made later and a damaged archive, with a different student count in each and in the live
 * database. The cases check the list order and counts, that No or a damaged archive leaves the
 * data alone, and that a restore first saves a safety copy and then closes the connection. They
 * also check that an archive picked through the file dialog works the same way. Student counts
 * tell which archive's data ended up in the database.
 */
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <memory>

#include "core/data/dm.h"
#include "core/data/safetycopy.h"
#include "core/data/zipwriter.h"
#include "testhome.h"
#include "ui/maintenance/restoredata.h"
#include "uitest.h"

namespace {

int Students(TDatabase& db) {
  return db.scalar(QStringLiteral("SELECT count(*) FROM Student")).toInt();
}

// Every student goes into class C1, which init creates first.
void AddStudent(TDatabase& db, const QString& code) {
  db.execute(QStringLiteral("INSERT INTO Student (Code, StudentName, Sex, ClassCode) "
                            "VALUES (:S, '学生', '男', 'C1')"),
             {{QStringLiteral(":S"), code}});
}

// Collects one column's text from every top-level row, in display order.
QStringList Column(QTreeWidget* list, int column) {
  QStringList texts;
  for (int i = 0; i < list->topLevelItemCount(); ++i) texts << list->topLevelItem(i)->text(column);
  return texts;
}

}  // namespace

class TestRestoreData : public QObject {
  Q_OBJECT

  std::unique_ptr<TTestHome> FHome;
  std::unique_ptr<TDM> FDM;

 private slots:
  // Backup/ holds: a safety copy of 2 students, the daily backup of 1, a damaged archive;
  // the open database has 3 students.
  void init() {
    FHome = std::make_unique<TTestHome>();
    const QString backup = FHome->file(QStringLiteral("Backup"));
    {
      // The inner scope closes this connection before TDM opens the same file.
      TDatabase db(FHome->file(QStringLiteral("Brenlow.db")));
      db.exec(QStringLiteral(
          "INSERT INTO SchoolClass (Code, ClassName, Grade) VALUES ('C1', '高一(1)班', 31)"));
      AddStudent(db, QStringLiteral("S1"));
      QDir().mkpath(backup);
      // The daily zip is taken with only S1 present, so it holds one student.
      WriteZipFile(backup + QStringLiteral("/20261211.bak"), db.fileName(),
                   QStringLiteral("Brenlow.db"));
      AddStudent(db, QStringLiteral("S2"));
      // The safety copy is taken after S2, so it holds two; S3 then leaves three in the live file.
      WriteSafetyCopy(db, backup, QStringLiteral("upgrade-v3-v4"),
                      QDateTime(QDate(2026, 12, 13), QTime(8, 0)));
      AddStudent(db, QStringLiteral("S3"));
    }
    QFile damaged(backup + QStringLiteral("/20261212.bak"));
    QVERIFY(damaged.open(QIODevice::WriteOnly));
    // Starts with a zip header but has no valid archive behind it, so reading it must fail.
    damaged.write("PK\x03\x04 and nothing more");
    damaged.close();
    FDM = std::make_unique<TDM>(FHome->path());
  }
  void cleanup() {
    FDM.reset();
    FHome.reset();
  }

  void listsTheBackupsWithTheStudentsTheyHold() {
    TScriptedUi ui;
    TfrmRestoreData dlg(nullptr, *FDM);
    QCOMPARE(dlg.windowTitle(), QStringLiteral("恢复数据"));
    // Rows are sorted newest first: the safety copy, then the damaged daily archive, then the good
    // one.
    QCOMPARE(Column(dlg.lvBackups, 0),
             QStringList({"2026-12-13 08:00:00", "2026-12-12", "2026-12-11"}));
    QCOMPARE(Column(dlg.lvBackups, 1), QStringList({"安全副本(升级前)", "每日备份", "每日备份"}));
    // Student counts are filled in later, so the test polls until the dialog says all are read.
    QTRY_VERIFY(dlg.countsRead());
    // Counts: 2 for the safety copy, an unreadable mark for the damaged archive, 1 for the good
    // daily zip.
    QCOMPARE(Column(dlg.lvBackups, 3), QStringList({"2", "无法读取", "1"}));
    QVERIFY(!dlg.lvBackups->topLevelItem(1)->toolTip(3).isEmpty());
    QVERIFY(dlg.btnCancel->isDefault());
    // Restore is not auto-default, so Enter cannot start a restore.
    QVERIFY(!dlg.btnRestore->autoDefault());
    // Reading the archives left nothing beside the database.
    QCOMPARE(QDir(FHome->path()).entryList({QStringLiteral("*.tmp")}, QDir::Files), QStringList());
  }

  // The first row is selected by default; answering No shows one box, whose default button is No,
  // and leaves the dialog open.
  void noKeepsTheDataAndADamagedArchiveIsRefused() {
    TScriptedUi ui;
    TfrmRestoreData dlg(nullptr, *FDM);
    ui.messages->answers = {QMessageBox::No};
    dlg.btnRestore->click();
    QCOMPARE(ui.messages->shown.size(), size_t(1));
    QCOMPARE(ui.messages->shown[0].defaultButton, QMessageBox::No);
    QCOMPARE(dlg.result(), int(QDialog::Rejected));

    dlg.lvBackups->setCurrentItem(dlg.lvBackups->topLevelItem(1));
    ui.messages->answers = {QMessageBox::Yes};
    dlg.btnRestore->click();
    // Three boxes in all: the earlier No, this confirmation and the failure.
    QCOMPARE(ui.messages->shown.size(), size_t(3));
    QCOMPARE(
        ui.messages->shown[1].text,
        QStringLiteral("将用2026-12-12的数据替换当前数据,当前数据先保存为安全副本。是否继续?"));
    QCOMPARE(ui.messages->shown[2].icon, QMessageBox::Critical);
    QVERIFY2(ui.messages->shown[2].text.startsWith(QStringLiteral("恢复数据失败:")),
             qPrintable(ui.messages->shown[2].text));
    // The failed restore left the three live students in place and no "-restore" safety copy
    // behind.
    QCOMPARE(Students(PubConn()), 3);
    QVERIFY(QDir(FDM->backupDir()).entryList({QStringLiteral("*-restore.zip")}).isEmpty());
  }

  void yesRestoresAfterASafetyCopyAndClosesTheConnection() {
    TScriptedUi ui;
    TfrmRestoreData dlg(nullptr, *FDM);
    // Row 2 is the good daily zip with one student.
    dlg.lvBackups->setCurrentItem(dlg.lvBackups->topLevelItem(2));
    dlg.btnRestore->click();
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    QVERIFY(!FDM->isOpen());
    // After a restore the connection is closed, and asking for it throws.
    QVERIFY_THROWS_EXCEPTION(std::exception, PubConn());
    {
      TDatabase db(FDM->databaseFile());
      QCOMPARE(Students(db), 1);
    }
    // Today's three students went into the safety copy first.
    const QStringList copies =
        QDir(FDM->backupDir()).entryList({QStringLiteral("*-restore.zip")}, QDir::Files);
    QCOMPARE(copies.size(), 1);
    TfrmRestoreData again(nullptr, *FDM);
    QTRY_VERIFY(again.countsRead());
    // The new safety copy is the newest entry, so it is first and holds the three students from
    // before.
    QCOMPARE(Column(again.lvBackups, 3).first(), QStringLiteral("3"));
  }

  void anotherArchiveFileCanBeChosen() {
    TScriptedUi ui;
    auto files = std::make_unique<TScriptedFileDialogs>();
    files->openAnswers = {FHome->file(QStringLiteral("Backup/20261211.bak"))};
    // The previous file dialogs are kept and put back right after the click, so later tests get
    // their usual dialogs.
    auto previous = SetFileDialogs(std::move(files));
    TfrmRestoreData dlg(nullptr, *FDM);
    dlg.btnOtherFile->click();
    SetFileDialogs(std::move(previous));
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    // For a file picked this way the confirmation names the file instead of a date.
    QCOMPARE(
        ui.messages->shown[0].text,
        QStringLiteral("将用20261211.bak的数据替换当前数据,当前数据先保存为安全副本。是否继续?"));
    TDatabase db(FDM->databaseFile());
    QCOMPARE(Students(db), 1);
  }
};

int RunRestoreDataTests(int argc, char** argv) {
  TestRestoreData t;
  return QTest::qExec(&t, argc, argv);
}

#include "test_restoredata.moc"
