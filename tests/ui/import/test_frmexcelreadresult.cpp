/*
 * Tests the import check dialog on in-memory import tables: each test builds a table from a
 * layout, binds a checker to a fresh database, shows the dialog so the check runs, then presses
 * its buttons. init replaces message boxes, file dialogs and the shell with scripted objects, so
 * answers are queued ahead and calls are recorded; cleanup removes them and drops the database
 * before its home folder. The cases cover clean and faulty rows, the error file and a full disk,
 * long error texts, failed checks and imports, cancelling, replacing scores and the dialog's
 * width.
 */
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

#include "core/data/database.h"
#include "core/import/classchecker.h"
#include "core/import/importreader.h"
#include "core/import/scorechecker.h"
#include "core/import/studentchecker.h"
#include "faildevice.h"
#include "importtables.h"
#include "testhome.h"
#include "ui/common/dialogs.h"
#include "ui/common/shell.h"
#include "ui/import/frmexcelreadresult.h"
#include "ui/import/importtablemodel.h"

namespace {

// Marks every row with an error text far past the table's 1024-byte limit.
class TLongErrorChecker : public TClassChecker {
 protected:
  // The condition 1=1 marks every row with 700 copies of one character plus a semicolon.
  void runRules(const QString& table) override {
    markRows(table, QString(700, QChar(0x9519)) + u';', QStringLiteral("1=1"));
  }
};

}  // namespace

class TestExcelReadResult : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<TTestHome> FHome;
  std::unique_ptr<TDatabase> FDb;
  // Owned by what the Set* calls installed; valid from init until cleanup passes nullptr.
  TScriptedMessages* FMessages = nullptr;
  TScriptedFileDialogs* FFiles = nullptr;
  TRecordingShell* FShell = nullptr;

  // The checker works on the test database and on table, and drops its temporary table when
  // destroyed, as the cancel test shows.
  template <class TChecker>
  std::unique_ptr<TChecker> checkerFor(TImportTable* table) {
    auto checker = std::make_unique<TChecker>();
    checker->setConnection(FDb.get());
    checker->setDataSet(table);
    return checker;
  }

  // Shows the dialog and lets the check that follows the first showing run.
  static void showAndCheck(TfrmExcelReadResult& dlg) {
    dlg.show();
    QCoreApplication::processEvents();
    // A second pass, so that work queued during the first pass also runs before the test reads
    // results.
    QCoreApplication::processEvents();
  }

  // Looks only at the last message shown.
  void expectMessage(QMessageBox::Icon icon, const QString& caption, const QString& text) {
    QVERIFY(!FMessages->shown.empty());
    const auto& m = FMessages->shown.back();
    QCOMPARE(m.icon, icon);
    QCOMPARE(m.caption, caption);
    QCOMPARE(m.text, text);
  }

  // The text of the 检查结果 column, row by row.
  static QStringList results(const TImportTable& t) {
    QStringList list;
    const int c = t.columnIndex(QStringLiteral("检查结果"));
    for (int r = 0; r < t.rowCount(); ++r) list << t.text(r, c);
    return list;
  }

  qint64 count(const QString& sql) { return FDb->scalar(sql).toLongLong(); }

 private slots:
  // Each test gets a fresh home and database holding one class, C1 in grade 31, so student rows
  // naming C1 pass and SchoolClass starts at one row.
  void init() {
    FHome = std::make_unique<TTestHome>();
    FDb = std::make_unique<TDatabase>(FHome->file(QStringLiteral("Brenlow.db")));
    FDb->exec(QStringLiteral(
        "INSERT INTO SchoolClass(Code,ClassName,ParentCode,Grade) VALUES('C1','一班','00',31)"));
    auto messages = std::make_unique<TScriptedMessages>();
    FMessages = messages.get();
    SetMessages(std::move(messages));
    auto files = std::make_unique<TScriptedFileDialogs>();
    FFiles = files.get();
    SetFileDialogs(std::move(files));
    auto shell = std::make_unique<TRecordingShell>();
    FShell = shell.get();
    SetShell(std::move(shell));
  }

  void cleanup() {
    SetMessages(nullptr);
    SetFileDialogs(nullptr);
    SetShell(nullptr);
    // The database is closed before the home folder holding its file goes away.
    FDb.reset();
    FHome.reset();
  }

  void cleanFileIsMarkedOkAndImported() {
    auto table = MakeTable(ClassLayout(), {{"C2", "二班", "31"}, {"C3", "三班", "32"}});
    auto checker = checkerFor<TClassChecker>(table.get());
    TfrmExcelReadResult dlg;
    dlg.setDataSet(table.get());
    dlg.setChecker(checker.get());
    QCOMPARE(dlg.windowTitle(), QStringLiteral("导入检查"));
    QCOMPARE(dlg.dbgData()->columnWidth(0), 40);
    QCOMPARE(dlg.dbgData()->columnWidth(1), 80);
    QCOMPARE(dlg.dbgData()->columnWidth(4), 180);
    QCOMPARE(dlg.btnImport()->text(), QStringLiteral("导入(&I)"));
    QCOMPARE(dlg.btnSaveError()->text(), QStringLiteral("保存错误记录(&E)"));
    QCOMPARE(dlg.btnCancel()->text(), QStringLiteral("取消(&C)"));
    QCOMPARE(dlg.dbgData()->model()->headerData(1, Qt::Horizontal).toString(),
             QStringLiteral("班级编号"));

    showAndCheck(dlg);
    QCOMPARE(results(*table), (QStringList{"OK", "OK"}));
    QVERIFY(dlg.btnImport()->isEnabled());
    // A row that passed has no foreground colour set.
    QVERIFY(!dlg.model()->data(dlg.model()->index(0, 1), Qt::ForegroundRole).isValid());

    dlg.btnSaveError()->click();
    expectMessage(QMessageBox::Critical, QStringLiteral("保存"),
                  QStringLiteral("没有错误信息需要保存!"));
    // With no errors to save, no file dialog is asked for at all.
    QVERIFY(FFiles->titles.isEmpty());

    dlg.btnImport()->click();
    expectMessage(QMessageBox::Information, QStringLiteral("导入"),
                  QStringLiteral("导入数据已完成!"));
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    QVERIFY(!dlg.isVisible());
    // The one class from init plus the two imported: 1 + 2 = 3.
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM SchoolClass")), 3);
  }

  void faultyRowIsRedAndSavedToTheErrorFile() {
    std::vector<QStringList> rows;
    for (int i = 0; i < 6; ++i)
      rows.push_back({QStringLiteral("K%1").arg(i), QStringLiteral("班"), "31"});
    // Grade 34 is rejected while 31 and 32 pass. The name contains a quote character, which must
    // come out unchanged in the error file.
    rows[3] = {"K3", "O'Neil 班", "34"};
    auto table = MakeTable(ClassLayout(), rows);
    auto checker = checkerFor<TClassChecker>(table.get());
    TfrmExcelReadResult dlg;
    dlg.setDataSet(table.get());
    dlg.setChecker(checker.get());
    showAndCheck(dlg);

    // A single failing row disables import for the whole table.
    QVERIFY(!dlg.btnImport()->isEnabled());
    QCOMPARE(results(*table), (QStringList{"OK", "OK", "OK", "年级代码不合法;", "OK", "OK"}));
    for (int r = 0; r < 6; ++r) {
      const QVariant colour = dlg.model()->data(dlg.model()->index(r, 2), Qt::ForegroundRole);
      if (r == 3)
        QCOMPARE(colour.value<QColor>(), QColor(173, 0, 58));
      else
        QVERIFY(!colour.isValid());
    }

    // Cancelled: nothing written, nothing opened.
    FFiles->saveAnswers.push_back(QString());
    dlg.btnSaveError()->click();
    QCOMPARE(FShell->count, 0);

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("errors.txt"));
    FFiles->saveAnswers.push_back(file);
    dlg.btnSaveError()->click();
    QCOMPARE(FFiles->titles.last(), QStringLiteral("保存错误记录"));
    QCOMPARE(FShell->opened, file);
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray expected = QStringLiteral(
                                    "行号\t班级编号\t班级名称\t年级\t检查结果\r\n"
                                    "4\tK3\tO'Neil 班\t34\t年级代码不合法;\r\n")
                                    .toUtf8();
    // Only the failing row is written, tab-separated with CRLF endings in UTF-8, after a header
    // that leads with 行号. Its row number is 4 for table index 3, so the numbers are 1-based.
    QCOMPARE(f.readAll(), expected);
    f.close();

    // A full disk part-way: the cause is named and the earlier file stays whole.
    {
      const TDiskFullAfter full(10);
      FFiles->saveAnswers.push_back(file);
      try {
        // Called directly instead of through click(), so the TError reaches the test.
        dlg.btnSaveErrorClick();
        QFAIL("no error");
      } catch (const TError& e) {
        QVERIFY2(e.message().contains(DiskFullText()), qPrintable(e.message()));
      }
    }
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), expected);
    // The failed save left no second or hidden file beside errors.txt.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("errors.txt")});

    dlg.btnCancel()->click();
    QCOMPARE(dlg.result(), int(QDialog::Rejected));
    // Cancelling imported nothing; SchoolClass still holds only the class from init.
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM SchoolClass")), 1);
  }

  void errorTextsAreCutToTheResultColumn() {
    auto table = MakeTable(ClassLayout(), {{"C2", "二班", "31"}});
    auto checker = checkerFor<TLongErrorChecker>(table.get());
    TfrmExcelReadResult dlg;
    dlg.setDataSet(table.get());
    dlg.setChecker(checker.get());
    showAndCheck(dlg);
    // Exactly 512 characters are kept, so the remaining 188 and the semicolon are dropped.
    QCOMPARE(results(*table).first(), QString(512, QChar(0x9519)));
  }

  void failedCheckClosesTheDialog() {
    auto table = MakeTable(ClassLayout(), {{"C2", "二班", "31"}});
    // This checker is given no connection, so its check fails.
    TClassChecker checker;
    checker.setDataSet(table.get());
    TfrmExcelReadResult dlg;
    dlg.setDataSet(table.get());
    dlg.setChecker(&checker);
    // exec blocks; the timer ends the dialog after five seconds if the failed check does not close
    // it.
    QTimer::singleShot(5000, &dlg, &QDialog::reject);  // never hang the suite
    const int result = dlg.exec();
    QCOMPARE(result, int(QDialog::Rejected));
    QCOMPARE(FMessages->shown.size(), std::size_t(1));
    QCOMPARE(FMessages->shown[0].caption, QStringLiteral("错误"));
    // The check's failure closes the dialog with a single message, whose text carries the
    // temporary table error.
    QVERIFY(FMessages->shown[0].text.startsWith(
        QStringLiteral("检查数据发生异常错误:无法创建数据库临时表:")));
  }

  void failedImportCanBeRetried() {
    auto table = MakeTable(StudentLayout(), {{"S1", "甲", "男", "C1", "11010119900307123X", "1"},
                                             {"S2", "乙", "女", "C1", "110101199003071231", "1"}});
    auto checker = checkerFor<TStudentChecker>(table.get());
    TfrmExcelReadResult dlg;
    dlg.setDataSet(table.get());
    dlg.setChecker(checker.get());
    showAndCheck(dlg);
    QVERIFY(dlg.btnImport()->isEnabled());

    // S2 is inserted behind the checker's back after the check passed, so the import hits a row
    // that already exists.
    FDb->exec(QStringLiteral("INSERT INTO Student(Code,ClassCode) VALUES('S2','C1')"));
    dlg.btnImport()->click();
    QCOMPARE(FMessages->shown.back().caption, QStringLiteral("错误"));
    QVERIFY(FMessages->shown.back().text.startsWith(QStringLiteral("导入数据时发生错误:")));
    QVERIFY(dlg.isVisible());
    // S1 is not stored either, so a failed import leaves no rows behind and the dialog stays open
    // for another try.
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM Student WHERE Code='S1'")), 0);

    FDb->exec(QStringLiteral("DELETE FROM Student WHERE Code='S2'"));
    dlg.btnImport()->click();
    expectMessage(QMessageBox::Information, QStringLiteral("导入"),
                  QStringLiteral("导入数据已完成!"));
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    // Once the clash is removed, the same dialog imports both rows.
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM Student")), 2);
  }

  void cancelStoresNothingAndTheCheckerDropsItsTable() {
    auto table = MakeTable(StudentLayout(), {{"S1", "甲", "男", "C1", "11010119900307123X", "1"}});
    auto checker = checkerFor<TStudentChecker>(table.get());
    {
      TfrmExcelReadResult dlg;
      dlg.setDataSet(table.get());
      dlg.setChecker(checker.get());
      showAndCheck(dlg);
      QVERIFY(dlg.btnImport()->isEnabled());
      dlg.btnCancel()->click();
      QCOMPARE(dlg.result(), int(QDialog::Rejected));
    }
    // Closing the dialog leaves the checker's temporary table in place; only destroying the
    // checker drops it.
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM sqlite_temp_master WHERE type='table'")),
             1);
    checker.reset();
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM sqlite_temp_master WHERE type='table'")),
             0);
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM Student")), 0);
  }

  void scoreImportAsksBeforeReplacingResults() {
    FDb->exec(QStringLiteral(
        "INSERT INTO Student(Code,StudentName,Sex,ClassCode) VALUES('S1','甲','男','C1'),"
        "('S2','乙','女','C1');"
        "INSERT INTO TermScore(StudentCode,Term,Height,Score,ScoreGrade,CalcTimes) VALUES"
        " ('S2','2024-2025-1',150,88,'良好',1);"));
    const QStringList items = {"170", "60", "3500", "7.5", "2.3", "12.5", "3.45", "12"};
    auto table = MakeTable(ScoreLayout(),
                           {QStringList{"S1", "甲"} + items, QStringList{"s2", "乙"} + items});
    auto checker = checkerFor<TScoreChecker>(table.get());
    checker->setImportTerm(QStringLiteral("2024-2025-1"));
    TfrmExcelReadResult dlg;
    dlg.setDataSet(table.get());
    dlg.setChecker(checker.get());
    showAndCheck(dlg);
    QVERIFY(dlg.btnImport()->isEnabled());

    const QString question = QStringLiteral(
        "有1名学生在2024-2025-1学期已有成绩，导入将替换这些成绩。"
        "是否继续导入？");
    FMessages->answers = {QMessageBox::No};
    dlg.btnImport()->click();
    expectMessage(QMessageBox::Question, QStringLiteral("导入"), question);
    // No is the default button, so a plain Enter keeps the existing scores.
    QCOMPARE(FMessages->shown.back().defaultButton, QMessageBox::No);
    QVERIFY(dlg.isVisible());
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM TermScore")), 1);
    // Answering No leaves S2's score of 88 untouched.
    QCOMPARE(count(QStringLiteral("SELECT Score FROM TermScore WHERE StudentCode='S2'")), 88);

    FMessages->answers = {QMessageBox::Yes};
    dlg.btnImport()->click();
    expectMessage(QMessageBox::Information, QStringLiteral("导入"),
                  QStringLiteral("导入数据已完成!"));
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM TermScore")), 2);
    // The replaced row has CalcTimes 0, not the 1 it had.
    QCOMPARE(count(QStringLiteral("SELECT CalcTimes FROM TermScore WHERE StudentCode='S2'")), 0);
  }

  void opensWideEnoughForTheResultColumnAndWholeHeaders() {
    for (const TImportLayout* layout : {&ClassLayout(), &StudentLayout(), &ScoreLayout()}) {
      // No rows and no checker; only the widths are checked.
      auto table = MakeTable(*layout, {});
      TfrmExcelReadResult dlg;
      dlg.setDataSet(table.get());
      dlg.show();
      QCoreApplication::processEvents();
      QHeaderView* header = dlg.dbgData()->horizontalHeader();
      int columns = 0;
      for (int c = 0; c < table->columnCount(); ++c) {
        // No column is narrower than its header needs.
        QVERIFY2(header->sectionSize(c) >= header->sectionSizeHint(c),
                 qPrintable(table->column(c).name));
        columns += header->sectionSize(c);
      }
      QVERIFY(dlg.width() >= 543);
      // Where the screen has the room, every column is in view, "检查结果" last.
      const int available = dlg.screen()->availableGeometry().width() * 9 / 10;
      QVERIFY(dlg.width() >= std::min(columns, available));
      if (dlg.width() < available) QVERIFY(dlg.dbgData()->viewport()->width() >= columns);
    }
  }
};

// Provides main and the application object for the tests above.
QTEST_MAIN(TestExcelReadResult)
#include "test_frmexcelreadresult.moc"
