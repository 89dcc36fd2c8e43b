// The merge and recalculation progress dialogs, driven offscreen with scripted message boxes.
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSemaphore>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <memory>

#include "core/data/database.h"
#include "core/data/dm.h"
#include "testhome.h"
#include "ui/common/dialogs.h"
#include "ui/scoring/frmcalc.h"
#include "ui/scoring/frmmergescore.h"

namespace {

// A job that reports a start and some progress, then waits until the test lets it go on.
struct TGate {
  // Starts with no permits, so the job blocks in acquire until the test calls release once.
  // Meanwhile the test keeps clicking the dialog and polling it, so these tests rely on the job
  // not running on the thread that drives the dialog.
  QSemaphore release;
  // Atomic because the job writes it and the test reads it. The two QString fields are read only
  // after the dialog has closed, once the job has finished.
  std::atomic<int> year{0};
  QString beginTerm, endTerm;
};

// Sets the range to 10 and reports 3, then waits on the gate. Once released, it reports 10 and
// returns true. So while the job is held, the UI shows 3 of 10, and 10 of 10 after it finishes.
bool GatedRun(TGate& gate, const TRunReport& report) {
  report.start(10);
  report.progress(3);
  gate.release.acquire();
  report.progress(10);
  return true;
}

// Creates one class with two students, each with a single term score. S1's term 2015-2016-2 and
// S2's term 2015-2016-1 give the merge dialog the years 2015 and 2016.
void FillSchool(TDatabase& db) {
  db.exec(QStringLiteral(
      "INSERT INTO SchoolClass (Code, ClassName, ParentCode, Grade) VALUES ('C1','一班','00',31);"
      "INSERT INTO Student (Code, StudentName, Sex, ClassCode) VALUES ('S1','甲','男','C1'),"
      " ('S2','乙','女','C1');"
      "INSERT INTO TermScore (StudentCode, Term, Height, Weight, Lung, M50, Jump, QianQu, M8001K,"
      " OneMinute) VALUES ('S1','2015-2016-2',170,60,3800,7.7,2.43,19.4,4.15,11),"
      " ('S2','2015-2016-1',160,50,2500,9.0,1.70,10.5,3.50,40);"));
}

}  // namespace

class TestScoringDialogs : public QObject {
  Q_OBJECT

 private:
  // Not owned: init hands the object to SetMessages. The pointer stays valid until cleanup
  // replaces the messages with nullptr.
  TScriptedMessages* FMessages = nullptr;
  std::unique_ptr<TTestHome> FHome;
  std::unique_ptr<TDatabase> FDb;

 private slots:
  // Runs before every test, so each test gets new scripted messages, a new home folder and an
  // empty database.
  void init() {
    auto messages = std::make_unique<TScriptedMessages>();
    // The raw pointer is taken before the move, because the unique_ptr is empty afterwards.
    FMessages = messages.get();
    SetMessages(std::move(messages));
    FHome = std::make_unique<TTestHome>();
    FDb = std::make_unique<TDatabase>(FHome->file(QStringLiteral("Brenlow.db")));
  }
  void cleanup() {
    // The database is closed before the home folder that holds its file is removed.
    FDb.reset();
    FHome.reset();
    SetMessages(nullptr);
  }

  // With no term scores, the constructor itself is expected to warn once. It leaves no year to
  // pick and Merge disabled, while Cancel still rejects.
  void mergeWithoutTermResultsCannotStart() {
    TfrmMergeScore dlg(nullptr, *FDb);
    QCOMPARE(FMessages->shown.size(), size_t(1));
    QCOMPARE(FMessages->shown[0].icon, QMessageBox::Warning);
    QCOMPARE(FMessages->shown[0].caption, QStringLiteral("合并"));
    QCOMPARE(FMessages->shown[0].text, QStringLiteral("您暂无学期成绩，无法进行年度成绩合并"));
    QCOMPARE(dlg.cbYear->count(), 0);
    QVERIFY(!dlg.btnMerge->isEnabled());
    dlg.show();
    QTest::mouseClick(dlg.btnCancel, Qt::LeftButton);
    QVERIFY(!dlg.isVisible());
    QCOMPARE(dlg.result(), int(QDialog::Rejected));
  }

  void mergeRefusesToCloseWhileRunning() {
    FillSchool(*FDb);
    TGate gate;
    TfrmMergeScore dlg(
        nullptr, *FDb,
        [&gate](int year, const QString& b, const QString& e, const TRunReport& report) {
          // Records what the dialog passes in, so the test can check which year and term range a
          // merge of the chosen year uses.
          gate.year = year;
          gate.beginTerm = b;
          gate.endTerm = e;
          return GatedRun(gate, report);
        });
    // Stored terms 2015-2016-2 and 2015-2016-1: years 2015 and 2016, the latest chosen.
    QCOMPARE(dlg.cbYear->count(), 2);
    QCOMPARE(dlg.cbYear->itemText(0), QStringLiteral("2015年度"));
    QCOMPARE(dlg.cbYear->currentText(), QStringLiteral("2016年度"));
    QVERIFY(dlg.lblExplain->text().startsWith(QStringLiteral("在此进行年度成绩的合并操作。\n\n")));
    QVERIFY(FMessages->shown.empty());

    dlg.show();
    QTest::mouseClick(dlg.btnMerge, Qt::LeftButton);
    // Polls until the job's progress(3) reaches the bar, which shows the job is now held at the
    // gate.
    QTRY_COMPARE(dlg.pbProgress->value(), 3);
    QCOMPARE(dlg.pbProgress->maximum(), 10);
    QVERIFY(!dlg.btnMerge->isEnabled());
    // All three ways of closing (close(), Escape and Cancel) must be refused while the job is
    // held, so the dialog stays visible.
    dlg.close();
    QTest::keyClick(&dlg, Qt::Key_Escape);
    QTest::mouseClick(dlg.btnCancel, Qt::LeftButton);
    QVERIFY(dlg.isVisible());

    // One permit lets the job report 10 and return true. The dialog is then expected to close
    // itself with Accepted.
    gate.release.release();
    QTRY_VERIFY(!dlg.isVisible());
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    // Year 2016 spans the second term of 2015-2016 through the first term of 2016-2017.
    QCOMPARE(gate.year.load(), 2016);
    QCOMPARE(gate.beginTerm, QStringLiteral("2015-2016-2"));
    QCOMPARE(gate.endTerm, QStringLiteral("2016-2017-1"));
  }

  void mergeFailureShowsTheErrorAndStaysOpen() {
    FillSchool(*FDb);
    // The trigger aborts every insert into YearScore with its own message. The error text must
    // show that message after the fixed prefix.
    FDb->exec(
        QStringLiteral("CREATE TRIGGER Boom BEFORE INSERT ON YearScore "
                       "BEGIN SELECT RAISE(ABORT, '磁盘已满'); END;"));
    TfrmMergeScore dlg(nullptr, *FDb);
    dlg.show();
    QTest::mouseClick(dlg.btnMerge, Qt::LeftButton);
    QTRY_COMPARE(FMessages->shown.size(), size_t(1));
    QCOMPARE(FMessages->shown[0].icon, QMessageBox::Critical);
    QCOMPARE(FMessages->shown[0].caption, QStringLiteral("错误"));
    QCOMPARE(FMessages->shown[0].text, QStringLiteral("合并成绩发生异常错误:磁盘已满"));
    QVERIFY(dlg.isVisible());
    QVERIFY(dlg.btnMerge->isEnabled());
    QVERIFY(!dlg.isMerging());

    // The user may try again: this time it works.
    FDb->exec(QStringLiteral("DROP TRIGGER Boom"));
    // With the trigger gone, the real merge runs. Only S1's term 2015-2016-2 falls in 2016, so
    // exactly one YearScore row is expected.
    QTest::mouseClick(dlg.btnMerge, Qt::LeftButton);
    QTRY_VERIFY(!dlg.isVisible());
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    QCOMPARE(
        FDb->scalar(QStringLiteral("SELECT COUNT(*) FROM YearScore WHERE ScoreYear=2016")).toInt(),
        1);
  }

  void mergePreselectsTheLatestYearWithResultsAndRefusesAnEmptyOne() {
    FillSchool(*FDb);
    // The extra term adds year 2017, giving three years. The preselection still lands on 2016.
    FDb->exec(QStringLiteral(
        "INSERT INTO TermScore (StudentCode, Term, Lung) VALUES ('S1','2016-2017-1',3000)"));
    TfrmMergeScore dlg(nullptr, *FDb);
    // 2016-2017-1 names 2017 too, but it is the second term of test year 2016.
    QCOMPARE(dlg.cbYear->count(), 3);
    QCOMPARE(dlg.cbYear->currentText(), QStringLiteral("2016年度"));

    dlg.show();
    // Year 2017 would need terms 2016-2017-2 or 2017-2018-1, and none is stored. So the merge only
    // informs the user and writes nothing.
    dlg.cbYear->setCurrentIndex(dlg.cbYear->findText(QStringLiteral("2017年度")));
    QTest::mouseClick(dlg.btnMerge, Qt::LeftButton);
    QTRY_COMPARE(FMessages->shown.size(), size_t(1));
    QCOMPARE(FMessages->shown[0].icon, QMessageBox::Information);
    QCOMPARE(FMessages->shown[0].caption, QStringLiteral("合并"));
    QCOMPARE(FMessages->shown[0].text, QStringLiteral("所选年度没有学期成绩，无需合并。"));
    QVERIFY(dlg.isVisible());
    // Polled, because the button may come back only after the message has been handled.
    QTRY_VERIFY(dlg.btnMerge->isEnabled());
    QCOMPARE(FDb->scalar(QStringLiteral("SELECT COUNT(*) FROM YearScore")).toInt(), 0);
  }

  void mergeFromTheSharedConnectionTellsWhereToLook() {
    FillSchool(*FDb);
    // The test's own connection is closed first, so that TDM can open the same database file
    // through its shared connection.
    FDb.reset();
    TDM dm(FHome->path());
    // A zero timeout fires only once ExecuteMergeScore's modal loop handles events, when the
    // dialog is the active modal widget. If no merge dialog is found, nothing is clicked.
    QTimer::singleShot(0, [] {
      auto* dlg = qobject_cast<TfrmMergeScore*>(QApplication::activeModalWidget());
      if (dlg) QTest::mouseClick(dlg->btnMerge, Qt::LeftButton);
    });
    QVERIFY(ExecuteMergeScore(nullptr, dm.PubConn()));
    QCOMPARE(FMessages->shown.size(), size_t(1));
    QCOMPARE(FMessages->shown[0].icon, QMessageBox::Information);
    QCOMPARE(FMessages->shown[0].caption, QStringLiteral("合并"));
    QCOMPARE(FMessages->shown[0].text,
             QStringLiteral("年度成绩合并完成,请在菜单中选择[年度成绩管理]查看合并后的成绩。"));
    QCOMPARE(dm.PubConn().scalar(QStringLiteral("SELECT Score FROM YearScore")).toDouble(), 82.1);
  }

  void calcScoresAndCloses() {
    FillSchool(*FDb);
    // The dialog is expected to start calculating on show and close itself. The label shows
    // finished/total, from 0/0 before it runs to 2/2 for the two term rows.
    TfrmCalc dlg(nullptr, *FDb);
    QCOMPARE(dlg.lblProgress->text(), QStringLiteral("0/0"));
    dlg.show();
    QTRY_VERIFY(!dlg.isVisible());
    QVERIFY(dlg.Succeeded());
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    QCOMPARE(dlg.lblProgress->text(), QStringLiteral("2/2"));
    QVERIFY(FMessages->shown.empty());
    QCOMPARE(FDb->scalar(QStringLiteral("SELECT Score FROM TermScore WHERE StudentCode='S1'"))
                 .toDouble(),
             82.1);

    // Nothing left at mark 0 after an entry: closes at once, "0/0".
    FDb->exec(QStringLiteral("UPDATE TermScore SET CalcTimes=1"));
    // A second dialog on the same database finds no rows left to calculate.
    TfrmCalc none(nullptr, *FDb);
    none.show();
    QTRY_VERIFY(!none.isVisible());
    QCOMPARE(none.lblProgress->text(), QStringLiteral("0/0"));
  }

  void calcRefusesToCloseWhileRunning() {
    TGate gate;
    // The database is empty here, because the injected job never touches it. The total 10 comes
    // only from start(10), and the lambda discards GatedRun's result.
    TfrmCalc dlg(nullptr, *FDb, [&gate](const TRunReport& report) { GatedRun(gate, report); });
    dlg.show();
    QTRY_COMPARE(dlg.lblProgress->text(), QStringLiteral("3/10"));
    // Both close() and Escape must be refused while the job is held.
    dlg.close();
    QTest::keyClick(&dlg, Qt::Key_Escape);
    QVERIFY(dlg.isVisible());
    gate.release.release();
    QTRY_VERIFY(!dlg.isVisible());
    QCOMPARE(dlg.lblProgress->text(), QStringLiteral("10/10"));
    QVERIFY(FMessages->shown.empty());
  }

  void calcFailureClosesAndShowsTheError() {
    FillSchool(*FDb);
    // The trigger aborts every update of TermScore, so the calculation fails. Unlike the merge,
    // the dialog still closes, reports no success and shows one error.
    FDb->exec(
        QStringLiteral("CREATE TRIGGER Boom BEFORE UPDATE ON TermScore "
                       "BEGIN SELECT RAISE(ABORT, '数据库已锁定'); END;"));
    TfrmCalc dlg(nullptr, *FDb);
    dlg.show();
    QTRY_VERIFY(!dlg.isVisible());
    QVERIFY(!dlg.Succeeded());
    QCOMPARE(FMessages->shown.size(), size_t(1));
    QCOMPARE(FMessages->shown[0].icon, QMessageBox::Critical);
    QCOMPARE(FMessages->shown[0].caption, QStringLiteral("错误"));
    QCOMPARE(FMessages->shown[0].text, QStringLiteral("计算分值发生错误:数据库已锁定"));
    // No row may keep a grade, so a failed run must leave no partial results behind.
    QCOMPARE(
        FDb->scalar(QStringLiteral("SELECT COUNT(*) FROM TermScore WHERE ScoreGrade IS NOT NULL"))
            .toInt(),
        0);
  }
};

// Creates the QApplication the widgets need and runs each private slot as a test, with init and
// cleanup around each one.
QTEST_MAIN(TestScoringDialogs)
#include "test_scoringdialogs.moc"
