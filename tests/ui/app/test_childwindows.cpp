// The main window as a teacher uses it: the child windows opened one after another, each used
// (a node clicked, a year changed, a filter chosen) while the others stay open, checked by
// what the model holds and by what the screen shows.
#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTest>
#include <QTreeWidget>
#include <memory>
#include <vector>

#include "core/config/config.h"
#include "core/data/database.h"
#include "core/data/dm.h"
#include "core/terms/terms.h"
#include "testhome.h"
#include "ui/analysis/frmanalysis.h"
#include "ui/app/background.h"
#include "ui/app/mainwindow.h"
#include "ui/common/gradeclasstree.h"
#include "ui/common/querytablemodel.h"
#include "ui/help/frmhelp.h"
#include "ui/help/help.h"
#include "ui/maintenance/setup.h"
#include "ui/registry/frmclassmanage.h"
#include "ui/registry/frmeditclass.h"
#include "ui/registry/frmeditstudent.h"
#include "ui/registry/frmstudentmanage.h"
#include "ui/registry/frmteststatus.h"
#include "ui/scores/frmeditretest.h"
#include "ui/scores/frmedittermscore.h"
#include "ui/scores/frmexportreport.h"
#include "ui/scores/frmtermscoremanage.h"
#include "ui/scores/frmyearscoremanage.h"
#include "uitest.h"

namespace {

// Two grades, three classes, twelve students; this test year's two terms and year results
// for the first nine.
void FillSchool(TDatabase& db, int year) {
  // TermsOfYear yields the year's two term codes. Each of the first nine students gets a TermScore
  // row for both terms and one YearScore row for the year.
  const auto [first, second] = TermsOfYear(year);
  db.exec(QStringLiteral(
      "INSERT INTO SchoolClass (Code, ClassName, ParentCode, Grade, DisplayOrder) VALUES "
      "('C11','高一(1)班','00',31,1),('C12','高一(2)班','00',31,2),('C21','高二(1)班','00',32,1)"
      ";"));
  // Class of each student by index: S01 to S04 in C11, S05 to S08 in C12, S09 to S12 in C21.
  const char* classes[] = {"C11", "C11", "C11", "C11", "C12", "C12",
                           "C12", "C12", "C21", "C21", "C21", "C21"};
  for (int i = 0; i < 12; ++i) {
    // Codes are padded to two digits: i = 0 gives S01 and i = 11 gives S12.
    const QString code = QStringLiteral("S%1").arg(i + 1, 2, 10, QLatin1Char('0'));
    db.exec(QStringLiteral("INSERT INTO Student (Code, StudentName, Sex, ClassCode) VALUES "
                           "('%1','学生%2','%3','%4')")
                .arg(code)
                .arg(i + 1)
                .arg(i % 2 ? QStringLiteral("女") : QStringLiteral("男"))
                .arg(QLatin1String(classes[i])));
    // Students S10 to S12 (i from 9 to 11) get no results, so C21 holds the only students without
    // any.
    if (i >= 9) continue;
    for (const QString& term : {first, second})
      db.exec(QStringLiteral("INSERT INTO TermScore (StudentCode, Term, Height, Weight, Score, "
                             "ScoreGrade, CalcTimes) VALUES ('%1','%2',170.5,60.2,85.0,'良好',1)")
                  .arg(code, term));
    db.exec(QStringLiteral("INSERT INTO YearScore (StudentCode, ScoreYear, Height, Weight, Score, "
                           "ScoreGrade) VALUES ('%1',%2,170.5,60.2,85.0,'良好')")
                .arg(code)
                .arg(year));
  }
}

// Rows of the grid's viewport that carry ink (text) in a picture of the viewport.
int RowsWithInk(QTableView* grid, const QImage& picture) {
  // Converting to RGB32 makes every pixel() value a plain RGB value that qGray can read.
  const QImage image = picture.convertToFormat(QImage::Format_RGB32);
  int rows = 0;
  // Each row's rectangle spans its first two columns and is clipped to the picture. The first row
  // that falls outside the picture ends the count, so rows scrolled past the viewport are never
  // counted.
  for (int r = 0; r < grid->model()->rowCount(); ++r) {
    const QRect row = grid->visualRect(grid->model()->index(r, 0))
                          .united(grid->visualRect(grid->model()->index(r, 1)))
                          .intersected(image.rect());
    if (row.isEmpty()) break;
    int dark = 0;
    for (int y = row.top(); y <= row.bottom(); ++y)
      for (int x = row.left(); x <= row.right(); ++x)
        if (qGray(image.pixel(x, y)) < 128) ++dark;
    // A row counts only with five or more pixels darker than mid grey. Fewer dark pixels are not
    // taken as text.
    if (dark >= 5) ++rows;
  }
  return rows;
}

// What the screen shows where the widget is.
QImage OnScreen(QWidget* w) {
  QWidget* top = w->window();
  // The grab starts at the widget's offset inside its top-level window. The result is what the
  // screen composited there, not what the widget would paint on its own.
  const QPoint at = w->mapTo(top, QPoint(0, 0));
  return top->screen()
      ->grabWindow(top->winId(), at.x(), at.y(), w->width(), w->height())
      .toImage()
      .convertToFormat(QImage::Format_RGB32);
}

// The grid's rows are painted: the widget paints them, and the screen shows that painting.
void CheckPainted(QTableView* grid, const char* where) {
  // Pending events and a short wait let layout and painting finish before the grabs.
  QCoreApplication::processEvents();
  QTest::qWait(50);
  QVERIFY2(grid->isVisible(), where);
  // Expects ink in at least min(rows, 3) rows. Eight rows need three; an empty model fails at
  // once, so every checked grid must hold data.
  const int expected = std::min(grid->model()->rowCount(), 3);
  QVERIFY2(expected > 0, where);
  const QImage painted = grid->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
  QVERIFY2(RowsWithInk(grid, painted) >= expected, where);
  // The widget's own rendering and the screen capture are both checked. A grid that paints
  // correctly but is not shown on screen fails the second check.
  const QImage screen = OnScreen(grid->viewport());
  QVERIFY2(RowsWithInk(grid, screen) >= expected, where);
  QVERIFY2(grid->viewport()->updatesEnabled(), where);
}

void ClickNode(QTreeWidget* tree, QTreeWidgetItem* node) {
  QVERIFY(node);
  // Scrolling first puts the node inside the viewport, so the click at its rectangle's centre
  // lands on it.
  tree->scrollToItem(node);
  QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(node).center());
}

// Values come out in model order with duplicates kept, so a student with two term rows appears
// twice.
QStringList Codes(TQueryGrid* grid, const QString& field = QStringLiteral("Code")) {
  QStringList codes;
  for (int r = 0; r < grid->queryModel()->rowCount(); ++r)
    codes << grid->queryModel()->fieldValue(r, field).toString();
  return codes;
}

template <typename T>
T* Child(TfrmMain& frm, TChildKind kind) {
  // Null when no subwindow of that kind is open or its widget is not a T; callers check this with
  // QVERIFY.
  QMdiSubWindow* sub = frm.childWindow(kind);
  return sub ? qobject_cast<T*>(sub->widget()) : nullptr;
}

}  // namespace

class TestChildWindows : public QObject {
  Q_OBJECT

 private slots:
  // Clears the current import term before each test, so no test inherits another's setting.
  void init() { SetCurrentImportTerm(QString()); }

  void aTeachersRoundThroughTheWindows() {
    TTestHome home;
    TScriptedUi ui;
    const int year = QDate::currentDate().year();
    {
      // The database is filled in its own scope, so this TDatabase is closed before the main
      // window opens the same file.
      TDatabase db(home.file(QStringLiteral("Brenlow.db")));
      FillSchool(db, year);
    }
    {
      TConfig config;
      // The import term is set to the year's second term. The TConfig object is gone before
      // TfrmMain is built, and tips 2001 and 2002 are disabled.
      config.setImportTerm(TermsOfYear(year).second);
      config.DisableTip(QStringLiteral("2001"));
      config.DisableTip(QStringLiteral("2002"));
    }
    TfrmMain frm;
    frm.resize(1024, 768);
    frm.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frm));

    // 班级管理: a grade's classes.
    frm.actClassManage->trigger();
    auto* classes = Child<TfrmClassManage>(frm, TChildKind::ClassManage);
    QVERIFY(classes);
    ClickNode(classes->tvAcademy, classes->tvAcademy->findNode(TGradeClassTree::kGrade, "31"));
    // Grade 31 holds exactly C11 and C12.
    QCOMPARE(Codes(classes->dbClass), QStringList({"C11", "C12"}));
    CheckPainted(classes->dbClass, "班级管理");

    // 学生基本资料 over it: one click on 高一 lists its students.
    frm.actStudentManage->trigger();
    auto* students = Child<TfrmStudentManage>(frm, TChildKind::StudentManage);
    QVERIFY(students);
    QTest::qWait(50);
    ClickNode(students->tvClass, students->tvClass->findNode(TGradeClassTree::kGrade, "31"));
    // Grade 31 has four students in C11 and four in C12, which gives 8.
    QCOMPARE(students->dbgStudent->recordCount(), 8);
    CheckPainted(students->dbgStudent, "学生基本资料");

    // 学期成绩管理: a class, then only those with results, then the year before (none).
    frm.actTermScore->trigger();
    auto* terms = Child<TfrmTermScoreManage>(frm, TChildKind::TermScore);
    QVERIFY(terms);
    QTest::qWait(50);
    ClickNode(terms->tvClass, terms->tvClass->findNode(TGradeClassTree::kClass, "C21"));
    // C21 lists S09 twice, once per term, and S10 to S12 once each; only S09 has results.
    QCOMPARE(Codes(terms->dbgScore), QStringList({"S09", "S09", "S10", "S11", "S12"}));
    CheckPainted(terms->dbgScore, "学期成绩管理");
    QTest::mouseClick(terms->rbHasScore, Qt::LeftButton);
    // The has-results filter leaves the two S09 rows.
    QCOMPARE(Codes(terms->dbgScore), QStringList({"S09", "S09"}));
    // The previous year holds no data, so the list empties. Going back to this year gives the two
    // S09 rows again, with the filter still on.
    terms->selectYear(year - 1);
    QCOMPARE(terms->dbgScore->recordCount(), 0);
    terms->selectYear(year);
    QCOMPARE(terms->dbgScore->recordCount(), 2);
    CheckPainted(terms->dbgScore, "学期成绩管理, 有成绩");

    // 年度成绩管理 opens on the whole school and paints it.
    frm.actYearScore->trigger();
    auto* years = Child<TfrmYearScoreManage>(frm, TChildKind::YearScore);
    QVERIFY(years);
    // QTRY waits for the list to reach all twelve students, those without a year result included.
    QTRY_COMPARE(years->dbgScore->recordCount(), 12);
    QCOMPARE(years->spRecord->text(), QStringLiteral("记录数:12"));
    CheckPainted(years->dbgScore, "年度成绩管理");
    QTest::mouseClick(years->rbNoScore, Qt::LeftButton);
    // The no-result filter over the whole school leaves the three students without a YearScore
    // row.
    QCOMPARE(Codes(years->dbgScore), QStringList({"S10", "S11", "S12"}));
    ClickNode(years->tvClass, years->tvClass->findNode(TGradeClassTree::kGrade, "31"));
    // Every grade 31 student has a year result, so the no-result filter shows 0 and the all filter
    // shows 8.
    QCOMPARE(years->dbgScore->recordCount(), 0);
    QTest::mouseClick(years->rbAll, Qt::LeftButton);
    QCOMPARE(years->dbgScore->recordCount(), 8);
    CheckPainted(years->dbgScore, "年度成绩管理, 高一");

    // 成绩分析 of the test year.
    frm.actScoreAnalysis->trigger();
    auto* analysis = Child<TfrmAnalysis>(frm, TChildKind::ScoreAnalysis);
    QVERIFY(analysis);
    QTest::qWait(50);
    QTest::mouseClick(analysis->rbByYear, Qt::LeftButton);
    // A grade analysis by year must fill the grade list without raising any message box.
    QTest::mouseClick(analysis->btnGradeAnalysis, Qt::LeftButton);
    QVERIFY(analysis->lvGrade->topLevelItemCount() > 0);
    QVERIFY(ui.messages->shown.empty());

    // Back to the windows opened first: they show what they held.
    frm.actClassManage->trigger();
    CheckPainted(classes->dbClass, "班级管理 again");
    frm.actYearScore->trigger();
    CheckPainted(years->dbgScore, "年度成绩管理 again");
    QCOMPARE(years->dbgScore->recordCount(), 8);
  }

  // A screen reader names every entry box by the caption a teacher reads beside it (a label's
  // buddy, a group box or an accessible name), in every window and entry dialog.
  void everyEntryBoxHasAName() {
    TTestHome home;
    TScriptedUi ui;
    const int year = QDate::currentDate().year();
    {
      TDatabase db(home.file(QStringLiteral("Brenlow.db")));
      FillSchool(db, year);
    }
    TfrmMain frm;
    frm.show();
    // The dialogs have no parent and are owned by unique_ptr, so they are deleted when the test
    // ends.
    std::vector<std::unique_ptr<QWidget>> dialogs;
    dialogs.push_back(std::make_unique<TfrmEditStudent>(nullptr, PubConn()));
    dialogs.push_back(std::make_unique<TfrmEditClass>(nullptr, PubConn()));
    dialogs.push_back(std::make_unique<TfrmEditTermScore>(nullptr, PubConn()));
    dialogs.push_back(
        std::make_unique<TfrmEditRetest>(nullptr, PubConn(), QStringLiteral("S01"), year));
    dialogs.push_back(std::make_unique<TfrmExportReport>(nullptr, PubConn()));
    dialogs.push_back(std::make_unique<TfrmSetup>(nullptr));
    dialogs.push_back(std::make_unique<TfrmTestStatus>(nullptr, PubConn(), QStringLiteral("S01"),
                                                       QStringLiteral("学生1")));
    QList<QWidget*> windows;
    // Each action opens its child window; that window becomes active, and its widget is collected.
    for (QAction* open : {frm.actClassManage, frm.actStudentManage, frm.actTermScore,
                          frm.actYearScore, frm.actScoreAnalysis}) {
      open->trigger();
      windows << frm.mdiArea()->activeSubWindow()->widget();
    }
    for (auto& d : dialogs) windows << d.get();
    // An empty topic opens the help window, reached through Existing and deleted at the end of the
    // test.
    ShowHelp(QString());
    windows << TfrmHelp::Existing();
    QStringList unnamed;
    for (QWidget* window : windows) {
      QList<QWidget*> boxes;
      // findChildren searches all descendants, not only direct children.
      for (QWidget* w : window->findChildren<QWidget*>()) {
        // The editor inside a spin or combo box is named through its box.
        if (qobject_cast<QAbstractSpinBox*>(w->parentWidget()) ||
            qobject_cast<QComboBox*>(w->parentWidget()))
          continue;
        if (qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w) ||
            qobject_cast<QAbstractSpinBox*>(w))
          boxes << w;
      }
      for (QWidget* box : boxes) {
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(box);
        // A box is unnamed when it has no accessible interface or its Name is blank after
        // trimming. It is reported as window.box by object name.
        if (!face || face->text(QAccessible::Name).trimmed().isEmpty())
          unnamed << window->objectName() + u'.' + box->objectName();
      }
    }
    QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(u' ')));
    delete TfrmHelp::Existing();
  }
};

// Returns the suite's failure count, which main adds to the others.
int RunChildWindowTests(int argc, char** argv) {
  TestChildWindows t;
  return QTest::qExec(&t, argc, argv);
}

#include "test_childwindows.moc"
