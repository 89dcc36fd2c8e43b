// The term and year score windows on the small school, offscreen.
#include <sqlite3.h>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTest>
#include <QToolButton>

#include "core/data/dm.h"
#include "core/scoring/mergescore.h"
#include "core/terms/terms.h"
#include "scoresui.h"
#include "ui/common/gradeclasstree.h"
#include "ui/common/querytablemodel.h"
#include "ui/maintenance/onlinehelp.h"
#include "ui/maintenance/setup.h"
#include "ui/scores/frmeditretest.h"
#include "ui/scores/frmedittermscore.h"
#include "ui/scores/frmexportreport.h"
#include "ui/scores/frmtermscoremanage.h"
#include "ui/scores/frmyearscoremanage.h"

namespace {

// Each window takes this as its current date, so the terms and years it lists do not depend on the
// clock.
const QDate kToday(2024, 10, 10);  // test year 2024 is the newest listed

// "code/period" of each grid row.
QStringList GridRows(TScoreManage& w, const QString& period) {
  // Rows are read in grid order; a period value that is not valid, as for a student with no
  // result, is written as "-", giving e.g. "S03/-".
  QStringList rows;
  TQueryTableModel* m = w.dbgScore->queryModel();
  for (int r = 0; r < m->rowCount(); ++r) {
    const QVariant p = m->fieldValue(r, period);
    rows << m->fieldValue(r, QStringLiteral("Code")).toString() + QLatin1Char('/') +
                (p.isValid() ? p.toString() : QStringLiteral("-"));
  }
  return rows;
}

// The root level ignores code; any other level looks up the node by level and code. A failed
// QVERIFY returns from this helper only, so the caller goes on.
void SelectNode(TScoreManage& w, TGradeClassTree::TLevel level, const QString& code = {}) {
  QTreeWidgetItem* node =
      level == TGradeClassTree::kRoot ? w.tvClass->root() : w.tvClass->findNode(level, code);
  QVERIFY(node);
  w.tvClass->setCurrentItem(node);
}

// Returns the first row whose code matches and whose field reads as period, or -1. An empty period
// matches the row of a student without a result.
int RowOf(TScoreManage& w, const QString& code, const QString& period, const QString& field) {
  TQueryTableModel* m = w.dbgScore->queryModel();
  for (int r = 0; r < m->rowCount(); ++r)
    if (m->fieldValue(r, QStringLiteral("Code")).toString() == code &&
        m->fieldValue(r, field).toString() == period)
      return r;
  return -1;
}

// Finds the column by its header title. The display role gives the cell's text; any other role
// gives the colour in that role as "#rrggbb". A missing title returns a marker that no expected
// value equals, so the comparison fails visibly.
QString Cell(TScoreManage& w, int row, const QString& title, int role = Qt::DisplayRole) {
  TQueryTableModel* m = w.dbgScore->queryModel();
  for (int c = 0; c < m->columnCount(); ++c)
    if (m->headerData(c, Qt::Horizontal).toString() == title)
      return role == Qt::DisplayRole ? m->index(row, c).data().toString()
                                     : m->index(row, c).data(role).value<QColor>().name();
  return QStringLiteral("<no column>");
}

// Guards against RowOf's -1 before the index is built.
void SelectRow(TScoreManage& w, int row) {
  QVERIFY(row >= 0);
  w.dbgScore->setCurrentIndex(w.dbgScore->model()->index(row, 0));
}

}  // namespace

// Exercises the term and year score windows on the TScoresWorld school through their widgets,
// actions and keys, with messages and file dialogs answered by stubs.
class TestScoreWindows : public QObject {
  Q_OBJECT

 private slots:
  // "0" keeps a digit, "#" drops it when it is zero: 176.0 under "###.#" reads "176" and 0 reads
  // "", while "0.0" keeps "90.0" and "0.0". 7.25 under "##.#" rounds to 7.3; a null value gives
  // "", and text that is no number passes through.
  void masksShowNumbersAsTheColumnsAsk() {
    const struct {
      QVariant value;
      const char* mask;
      const char* text;
    } cases[] = {
        {89.6, "0.0", "89.6"},
        {90.0, "0.0", "90.0"},
        {0.0, "0.0", "0.0"},
        {175.5, "###.#", "175.5"},
        {176.0, "###.#", "176"},
        {0.0, "###.#", ""},
        {3.45, "##.##", "3.45"},
        {3.5, "##.##", "3.5"},
        {7.25, "##.#", "7.3"},
        {-5.0, "##.#", "-5"},
        {2.4, "0.00", "2.40"},
        {QVariant(), "0.0", ""},
        {QStringLiteral("x"), "0.0", "x"},
    };
    for (const auto& c : cases)
      QCOMPARE(FormatMasked(c.value, QLatin1String(c.mask)), QString::fromUtf8(c.text));
  }

  // No digit left out that changes what a teacher reads: 0.8 never ".8", 3'40 never "3.4",
  // in the term and the year grid alike.
  void gridsShowTheDecimalsOfEachMeasure() {
    // One term row and one year row for S05, with values whose trailing or leading zeros a mask
    // could drop: 0.8, 3.4 and 1.5.
    TScoresWorld world;
    world.db().exec(QStringLiteral(
        "INSERT INTO TermScore (StudentCode, Term, Height, Weight, M50, QianQu, M8001K, Jump) "
        "VALUES ('S05','2024-2025-1',160,50.5,8,0.8,3.4,1.5);"
        "INSERT INTO YearScore (StudentCode, ScoreYear, Height, Weight, M50, QianQu, M8001K, Jump) "
        "VALUES ('S05',2024,160,50.5,8,-0.3,3.4,1.5);"));
    // Both windows share the public connection, so they see the rows just inserted.
    TfrmTermScoreManage term(PubConn(), nullptr, kToday);
    TfrmYearScoreManage year(PubConn(), nullptr, kToday);
    const struct {
      TScoreManage* w;
      const char* period;
      const char* field;
      const char* expected[6];  // 身高 体重 50米跑 坐位体前屈 800/1000 m 立定跳远
    } cases[] = {
        {&term, "2024-2025-1", "Term", {"160.0", "50.5", "8.0", "0.8", "3.40", "1.50"}},
        {&year, "2024", "ScoreYear", {"160.0", "50.5", "8.0", "-0.3", "3.40", "1.50"}},
    };
    for (const auto& c : cases) {
      c.w->show();
      // S05 is listed under class C32.
      SelectNode(*c.w, TGradeClassTree::kClass, QStringLiteral("C32"));
      // No title cut ("800/1000米跑成绩"), no value cut.
      QHeaderView* header = c.w->dbgScore->horizontalHeader();
      for (int i = 0; i < header->count(); ++i)
        QVERIFY2(c.w->dbgScore->columnWidth(i) >= header->sectionSizeHint(i),
                 qPrintable(c.w->dbgScore->model()->headerData(i, Qt::Horizontal).toString()));
      const int row =
          RowOf(*c.w, QStringLiteral("S05"), QLatin1String(c.period), QLatin1String(c.field));
      QVERIFY(row >= 0);
      // The two grids title the run column differently.
      const QString run =
          c.w == &term ? QStringLiteral("800/1000米跑") : QStringLiteral("800米/1000米跑");
      const QStringList titles = {QStringLiteral("身高"),
                                  QStringLiteral("体重"),
                                  QStringLiteral("50米跑"),
                                  QStringLiteral("坐位体前屈"),
                                  run,
                                  QStringLiteral("立定跳远")};
      for (int i = 0; i < titles.size(); ++i)
        QCOMPARE(Cell(*c.w, row, titles[i]), QString::fromUtf8(c.expected[i]));
    }
  }

  void termGridListsColoursAndFinds() {
    TScoresWorld world;
    // Five distinct colours in config.ini (low byte red), so that a swapped rating shows.
    TConfig config;
    // With the low byte as red, 0x010203 becomes red 03, green 02, blue 01, shown as "#030201";
    // the table below expects each rating's colour in that byte order.
    config.setYouXiuColor(0x010203);
    config.setLiangHaoColor(0x040506);
    config.setJiGeColor(0x070809);
    config.setBuJiGeColor(0x0A0B0C);
    config.setUnTestColor(0x0D0E0F);
    TfrmTermScoreManage w(PubConn(), nullptr, kToday);
    w.show();
    QCOMPARE(w.dbgScore->recordCount(), 0);  // nothing selected yet
    // The default year 2024 spans the terms 2023-2024-2 to 2024-2025-1.
    QCOMPARE(w.FBeginTerm(), QStringLiteral("2023-2024-2"));
    QCOMPARE(w.FEndTerm(), QStringLiteral("2024-2025-1"));
    QCOMPARE(w.cbYear->count(), 4);
    QCOMPARE(w.cbYear->itemText(0), QStringLiteral("2021年度"));

    SelectNode(w, TGradeClassTree::kRoot);
    // S01 has a row for each of its two terms; students without a result have one row with no
    // term.
    QCOMPARE(GridRows(w, QStringLiteral("Term")).join(' '),
             QStringLiteral("S01/2023-2024-2 S01/2024-2025-1 S04/2024-2025-1 S03/- S05/- "
                            "S02/2024-2025-1"));
    QCOMPARE(w.spRecord->text(), QStringLiteral("记录数:6"));

    // Colours by rating; numbers by their masks; the total with one decimal.
    const struct {
      const char* code;
      const char* term;
      const char* colour;
    } colours[] = {{"S01", "2023-2024-2", "#030201"},
                   {"S01", "2024-2025-1", "#060504"},
                   {"S02", "2024-2025-1", "#090807"},
                   {"S04", "2024-2025-1", "#0c0b0a"},
                   {"S03", "", "#0f0e0d"}};
    // The colour is read on the 学号 cell, one row per rating.
    for (const auto& c : colours) {
      const int row =
          RowOf(w, QLatin1String(c.code), QString::fromUtf8(c.term), QStringLiteral("Term"));
      QVERIFY(row >= 0);
      QCOMPARE(Cell(w, row, QStringLiteral("学号"), Qt::ForegroundRole), QLatin1String(c.colour));
    }
    const int s01 =
        RowOf(w, QStringLiteral("S01"), QStringLiteral("2024-2025-1"), QStringLiteral("Term"));
    // The height keeps its decimal, the jump two, the total one.
    QCOMPARE(Cell(w, s01, QStringLiteral("身高")), QStringLiteral("176.0"));
    QCOMPARE(Cell(w, s01, QStringLiteral("立定跳远")), QStringLiteral("2.40"));
    QCOMPARE(Cell(w, s01, QStringLiteral("总分")), QStringLiteral("85.0"));
    QCOMPARE(Cell(w, s01, QStringLiteral("最后修改时间")), QStringLiteral("2024-10-01 10:00:00"));

    // Filters and scopes.
    w.rbNoScore->click();
    // The no-score filter on the root leaves S03 and S05.
    QCOMPARE(GridRows(w, QStringLiteral("Term")).join(' '), QStringLiteral("S03/- S05/-"));
    // A class code containing an apostrophe; under the no-score filter its grid is empty.
    SelectNode(w, TGradeClassTree::kClass, QStringLiteral("O'31"));
    QCOMPARE(w.dbgScore->recordCount(), 0);
    // Switching to has-score in that class shows S02's result.
    w.rbHasScore->click();
    QCOMPARE(GridRows(w, QStringLiteral("Term")).join(' '), QStringLiteral("S02/2024-2025-1"));

    // Find mode: the whole school, whatever the node; a node change leaves it.
    w.rbFind->click();
    // Find mode enables the code box.
    QVERIFY(w.edtQueryStudentCode->isEnabled());
    // Return with an empty box refuses the search under the caption 查找.
    QTest::keyClick(w.edtQueryStudentCode, Qt::Key_Return);
    QCOMPARE(world.ui.messages->shown.back().text, QStringLiteral("请输入要查找的学生学号!"));
    QCOMPARE(world.ui.messages->shown.back().caption, QStringLiteral("查找"));
    // The padding around the code is ignored; the search covers the whole school whatever node is
    // current.
    w.edtQueryStudentCode->setText(QStringLiteral(" S03 "));
    QTest::keyClick(w.edtQueryStudentCode, Qt::Key_Return);
    QCOMPARE(GridRows(w, QStringLiteral("Term")).join(' '), QStringLiteral("S03/-"));
    QCOMPARE(w.spRecord->text(), QStringLiteral("记录数:1"));
    // Selecting a node leaves find mode: All is checked and the box is disabled and cleared.
    SelectNode(w, TGradeClassTree::kGrade, QStringLiteral("32"));
    QVERIFY(w.rbAll->isChecked());
    QVERIFY(!w.edtQueryStudentCode->isEnabled());
    QVERIFY(w.edtQueryStudentCode->text().isEmpty());
    QCOMPARE(GridRows(w, QStringLiteral("Term")).join(' '), QStringLiteral("S03/- S05/-"));

    // Another year: S03's result of test year 2022 shows.
    w.selectYear(2022);
    // In 2022 S03 has a result in term 2022-2023-1 and S05 none.
    QCOMPARE(GridRows(w, QStringLiteral("Term")).join(' '),
             QStringLiteral("S03/2022-2023-1 S05/-"));

    // Copy code.
    SelectRow(w, 0);
    // Copies the current row's code, S03 after the 2022 query.
    w.actCopyStudentCode->trigger();
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("S03"));
  }

  // A hand-edited colour that is no colour gives that rating its default colour, as the
  // settings dialog shows it; the window opens and the other colours stay as stored.
  void unparsableColourFallsBackToTheDefault() {
    // The stored colours are written by hand: YouXiu and JiGe in forms that do not parse, BuJiGe
    // empty, LiangHao and UnTest in the stored "$" form.
    TScoresWorld world;
    QFile ini(world.home.file(QStringLiteral("config.ini")));
    QVERIFY(ini.open(QIODevice::WriteOnly));
    ini.write(
        "[Color]\r\nYouXiu=$zz\r\nLiangHao=$040506\r\nJiGe=green\r\nBuJiGe=\r\n"
        "UnTest=$0D0E0F\r\n");
    ini.close();
    TfrmTermScoreManage w(PubConn(), nullptr, kToday);
    w.show();
    SelectNode(w, TGradeClassTree::kRoot);
    const struct {
      const char* code;
      const char* term;
      const char* colour;
    } colours[] = {{"S01", "2023-2024-2", "#49ad85"},  // 优秀: the default
                   {"S01", "2024-2025-1", "#060504"},  // 良好: as stored
                   {"S02", "2024-2025-1", "#000000"},  // 及格: the default
                   {"S04", "2024-2025-1", "#ff0000"},  // 不及格: the default, empty text
                   {"S03", "", "#0f0e0d"}};            // 未测试: as stored
    for (const auto& c : colours) {
      const int row =
          RowOf(w, QLatin1String(c.code), QString::fromUtf8(c.term), QStringLiteral("Term"));
      QVERIFY(row >= 0);
      QCOMPARE(Cell(w, row, QStringLiteral("学号"), Qt::ForegroundRole), QLatin1String(c.colour));
    }
    // Falling back to the defaults shows no message.
    QVERIFY(world.ui.messages->shown.empty());
  }

  // A long grid paints its first rows at once and loads the rest behind them: no statement
  // stays open on the shared connection meanwhile, the count is right once loading ends,
  // and a header's sort holds for the whole result.
  void longGridLoadsBehindItsFirstRows() {
    // firstScreenRows is static, so it is lowered to 2 for this window and restored at the end.
    TScoresWorld world;
    const int saved = TScoreManage::firstScreenRows;
    TScoreManage::firstScreenRows = 2;
    TfrmTermScoreManage w(PubConn(), nullptr, kToday);
    w.show();
    SelectNode(w, TGradeClassTree::kRoot);
    // Only the first screen of two rows is in the grid, and the record label says loading.
    QCOMPARE(w.dbgScore->recordCount(), 2);
    QVERIFY(w.isLoading());
    QCOMPARE(w.spRecord->text(), QStringLiteral("记录数:正在读取..."));
    // With a null argument sqlite3_next_stmt returns the connection's first prepared statement, so
    // null means none is prepared on it while the rest loads.
    QVERIFY(sqlite3_next_stmt(world.db().handle(), nullptr) == nullptr);
    // Sorted by 学号 descending while the rows load.
    const int codeColumn = 0;
    QCOMPARE(w.dbgScore->model()->headerData(codeColumn, Qt::Horizontal).toString(),
             QStringLiteral("学号"));
    // Two clicks on the same header, the second reversing the first, leave 学号 descending.
    w.dbgScore->horizontalHeader()->sectionClicked(codeColumn);
    w.dbgScore->horizontalHeader()->sectionClicked(codeColumn);
    // Waits until the load ends; the count and order then cover all six rows, not just the first
    // two.
    QTRY_VERIFY(!w.isLoading());
    QCOMPARE(w.spRecord->text(), QStringLiteral("记录数:6"));
    // The first row is S05 without a result, as the descending sort puts it first.
    QCOMPARE(GridRows(w, QStringLiteral("Term")).join(' ').left(7), QStringLiteral("S05/- S"));
    QStringList codes;
    for (const QString& row : GridRows(w, QStringLiteral("Term"))) codes << row.left(3);
    QCOMPARE(codes.join(' '), QStringLiteral("S05 S04 S03 S02 S01 S01"));

    // A newer query abandons the load under way; only its own rows arrive.
    SelectNode(w, TGradeClassTree::kGrade, QStringLiteral("32"));
    // Two node changes and a filter in quick succession; only the last query's rows may arrive.
    SelectNode(w, TGradeClassTree::kRoot);
    w.rbNoScore->click();
    QTRY_VERIFY(!w.isLoading());
    // Two students across the school have no result.
    QCOMPARE(w.spRecord->text(), QStringLiteral("记录数:2"));
    TScoreManage::firstScreenRows = saved;
  }

  // A filter chosen with the arrow keys or set as a screen reader sets it refreshes the grid
  // once, like a click.
  void filtersRefreshHoweverChosen() {
    // The year window starts on the school with five students.
    TScoresWorld world;
    TfrmYearScoreManage w(PubConn(), nullptr, kToday);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QCOMPARE(GridRows(w, QStringLiteral("ScoreYear")).join(' '),
             QStringLiteral("S01/2024 S04/- S03/- S05/- S02/2024"));
    // Counts refreshes from here on.
    QSignalSpy refreshes(&w, &TScoreManage::refreshed);
    w.rbAll->setFocus();
    // The right arrow moves the check from All to the next radio button, which must refresh the
    // grid once.
    QTest::keyClick(w.rbAll, Qt::Key_Right);
    QVERIFY(w.rbHasScore->isChecked());
    QCOMPARE(GridRows(w, QStringLiteral("ScoreYear")).join(' '),
             QStringLiteral("S01/2024 S02/2024"));
    QCOMPARE(refreshes.size(), 1);
    // A programmatic check refreshes like a click.
    w.rbNoScore->setChecked(true);
    QCOMPARE(GridRows(w, QStringLiteral("ScoreYear")).join(' '),
             QStringLiteral("S04/- S03/- S05/-"));
    QCOMPARE(refreshes.size(), 2);
    // Find mode only enables the code box; the grid keeps its rows until a search runs.
    w.rbFind->setChecked(true);
    QVERIFY(w.edtQueryStudentCode->isEnabled());
    QCOMPARE(refreshes.size(), 2);
    // Back to All disables the box and refreshes once more, listing all five.
    w.rbAll->click();
    QVERIFY(!w.edtQueryStudentCode->isEnabled());
    QCOMPARE(w.dbgScore->recordCount(), 5);
    QCOMPARE(refreshes.size(), 3);
  }

  // With no import term and No as the answer, showing the window asks once with a warning under
  // the caption 导入; QTRY waits because the question comes after show returns.
  void importTermStatusAndQuestion() {
    TScoresWorld world;
    SetCurrentImportTerm(QString());
    world.ui.messages->answers = {QMessageBox::No};
    TfrmTermScoreManage w(PubConn(), nullptr, kToday);
    w.show();
    QTRY_COMPARE(world.ui.messages->shown.size(), std::size_t(1));
    QCOMPARE(world.ui.messages->shown[0].icon, QMessageBox::Warning);
    QCOMPARE(world.ui.messages->shown[0].caption, QStringLiteral("导入"));
    QCOMPARE(w.spImportTerm->text(), QStringLiteral("导入学期未设置"));
    // Import without a term asks again and imports nothing.
    world.ui.messages->answers = {QMessageBox::No};
    // Importing without a term asks again; No ends it before any file dialog opens.
    w.actImportScore->trigger();
    QCOMPARE(world.ui.messages->shown.size(), std::size_t(2));
    QVERIFY(world.fileDialogs->titles.isEmpty());

    // Yes opens the settings dialog without waiting; its OK shows the chosen term.
    world.ui.messages->answers = {QMessageBox::Yes};
    // Yes opens the settings dialog as a child and returns at once; its OK stores the chosen term
    // and the status bar shows it.
    w.actImportScore->trigger();
    auto* setup = w.findChild<TfrmSetup*>();
    QVERIFY(setup && setup->isVisible());
    setup->cbImportTerm->setCurrentIndex(
        setup->cbImportTerm->findData(QStringLiteral("2023-2024-2")));
    setup->btnOK->click();
    QCOMPARE(CurrentImportTerm(), QStringLiteral("2023-2024-2"));
    QCOMPARE(w.spImportTerm->text(),
             QStringLiteral("导入成绩学期设置:2023-2024-2 [2024年度上学期]"));

    // The second term of 2015-2016 shows as the first half of 2016; the first term of 2016-2017 as
    // its second half.
    const std::pair<const char*, const char*> terms[] = {
        {"2016-2017-1", "导入成绩学期设置:2016-2017-1 [2016年度下学期]"},
        {"2015-2016-2", "导入成绩学期设置:2015-2016-2 [2016年度上学期]"},
    };
    for (const auto& [term, text] : terms) {
      SetCurrentImportTerm(QLatin1String(term));
      // The status text is rebuilt only when ShowImportTerm is called.
      w.ShowImportTerm();
      QCOMPARE(w.spImportTerm->text(), QString::fromUtf8(text));
    }
  }

  // The opening question comes over the painted window; the tip waits until no dialog is
  // open, so that it never hides one.
  void questionAfterPaintingTipAfterDialogs() {
    TScoresWorld world;
    SetCurrentImportTerm(QString());
    {
      // The block ends the QFile's life, so its destructor closes and writes the file before
      // TConfig reads it.
      QFile ini(world.home.file(QStringLiteral("config.ini")));
      QVERIFY(ini.open(QIODevice::ReadOnly));
      const QByteArray text = ini.readAll().replace("2001=1", "2001=0");
      ini.close();
      QVERIFY(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
      ini.write(text);
    }
    QVERIFY(!TConfig().TipDisabled(QStringLiteral("2001")));

    // Counts the window's paints, and how many there were when the question came.
    struct TPaints : QObject {
      int count = 0;
      bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) ++count;
        return false;
      }
    } paints;
    // Replaces the message service: records the paint count when the question comes and answers
    // Yes, which opens the settings dialog.
    struct TAsk : TMessageService {
      TPaints* paints;
      int atQuestion = -1;
      QMessageBox::StandardButton show(QWidget*, QMessageBox::Icon, const QString&, const QString&,
                                       QMessageBox::StandardButtons,
                                       QMessageBox::StandardButton) override {
        atQuestion = paints->count;
        return QMessageBox::Yes;
      }
    };
    auto ask = std::make_unique<TAsk>();
    ask->paints = &paints;
    TAsk* asked = ask.get();
    // SetMessages hands back the previous service, restored at the end.
    auto previous = SetMessages(std::move(ask));

    TfrmTermScoreManage w(PubConn(), nullptr, kToday);
    w.installEventFilter(&paints);
    w.show();
    // show() itself must not ask; the question comes later from the event loop.
    QCOMPARE(asked->atQuestion, -1);
    QTRY_VERIFY(asked->atQuestion >= 0);
    // At least one paint came before the question.
    QVERIFY(asked->atQuestion > 0);
    auto* setup = w.findChild<TfrmSetup*>();
    QVERIFY(setup && setup->isVisible());
    // While the settings dialog is open the tip stays away, even after more than a second.
    QTest::qWait(1200);
    QVERIFY(!w.findChild<TfrmOnlineHelp*>());
    // Closing the last dialog lets the tip appear.
    setup->btnCancel->click();
    QTRY_VERIFY(w.findChild<TfrmOnlineHelp*>() && w.findChild<TfrmOnlineHelp*>()->isVisible());
    SetMessages(std::move(previous));
  }

  // The world's S01 has two term results and a year result.
  void deleteRemovesTheYearResultWithTheLastTerm() {
    TScoresWorld world;
    TfrmTermScoreManage w(PubConn(), nullptr, kToday);
    w.show();
    SelectNode(w, TGradeClassTree::kRoot);

    // A row without result cannot be deleted; no current row neither.
    w.dbgScore->setCurrentIndex({});
    // With no current row the delete is refused.
    w.actDelScore->trigger();
    QCOMPARE(world.ui.messages->shown.back().text, QStringLiteral("请在表格中选择需要删除的记录!"));
    // S03's row has no term; deleting it is refused with its own message.
    SelectRow(w, RowOf(w, QStringLiteral("S03"), QString(), QStringLiteral("Term")));
    w.actDelScore->trigger();
    QCOMPARE(world.ui.messages->shown.back().text,
             QStringLiteral("当前选择的人员无成绩记录,无法完成删除操作!"));

    // No keeps the row; Yes deletes it, and the year result is stale while a term remains.
    SelectRow(
        w, RowOf(w, QStringLiteral("S01"), QStringLiteral("2023-2024-2"), QStringLiteral("Term")));
    // The question names the student and term and defaults to No; answering No keeps all six rows.
    world.ui.messages->answers = {QMessageBox::No};
    w.actDelScore->trigger();
    QCOMPARE(world.ui.messages->shown.back().text,
             QStringLiteral("是否删除张三2023-2024-2的成绩?"));
    QCOMPARE(world.ui.messages->shown.back().defaultButton, QMessageBox::No);
    QCOMPARE(w.dbgScore->recordCount(), 6);
    // Yes deletes the row; S01's other term remains, so the year row stays and the status asks for
    // a new merge.
    world.ui.messages->answers = {QMessageBox::Yes};
    w.actDelScore->trigger();
    QCOMPARE(w.dbgScore->recordCount(), 5);
    QVERIFY(w.sbStatus->currentMessage().contains(QStringLiteral("重新合并")));
    QCOMPARE(world.db()
                 .scalar(QStringLiteral("SELECT COUNT(*) FROM YearScore WHERE "
                                        "StudentCode='S01'"))
                 .toInt(),
             1);

    // The Delete key acts on the grid only.
    w.activateWindow();
    // Key clicks reach focus widgets only in the active window.
    QVERIFY(QTest::qWaitForWindowActive(&w));
    SelectRow(
        w, RowOf(w, QStringLiteral("S01"), QStringLiteral("2024-2025-1"), QStringLiteral("Term")));
    // Delete on the year combo must not delete anything.
    w.cbYear->setFocus();
    world.ui.messages->answers = {QMessageBox::Yes};
    const std::size_t before = world.ui.messages->shown.size();
    QTest::keyClick(w.cbYear, Qt::Key_Delete);
    QCOMPARE(world.ui.messages->shown.size(), before);
    w.dbgScore->setFocus();
    // Delete on the grid asks once; with the last term gone the year result goes too and the
    // status says so.
    QTest::keyClick(w.dbgScore, Qt::Key_Delete);
    QCOMPARE(world.ui.messages->shown.size(), before + 1);
    QCOMPARE(world.db()
                 .scalar(QStringLiteral("SELECT COUNT(*) FROM YearScore WHERE "
                                        "StudentCode='S01'"))
                 .toInt(),
             0);
    QVERIFY(w.sbStatus->currentMessage().contains(QStringLiteral("一并删除")));
  }

  // Each case selects a row and catches the edit dialog it opens.
  void editOpensTheRowsTermAndRequeries() {
    TScoresWorld world;
    TfrmTermScoreManage w(PubConn(), nullptr, kToday);
    w.show();
    SelectNode(w, TGradeClassTree::kRoot);
    const struct {
      const char* code;
      const char* term;
      const char* expectTerm;
    } cases[] = {
        {"S01", "2023-2024-2", "2023-2024-2"},
        {"S01", "2024-2025-1", "2024-2025-1"},
        // Without result: a term of the year shown, the import term when it is one.
        {"S05", "", "2024-2025-1"},
    };
    for (const auto& c : cases) {
      SelectRow(w, RowOf(w, QLatin1String(c.code), QLatin1String(c.term), QStringLiteral("Term")));
      QString seenTerm, seenCode;
      // The hook gets each modal widget; any other modal is closed, and the edit dialog reports
      // its term and code and is rejected.
      WhenModal([&](QWidget* modal) {
        auto* dlg = qobject_cast<TfrmEditTermScore*>(modal);
        if (!dlg) return modal->close();
        seenTerm = dlg->cbTerm->currentData().toString();
        seenCode = dlg->edtStudentCode->text();
        dlg->reject();
        return true;
      });
      w.actEditScore->trigger();
      QCOMPARE(seenCode, QLatin1String(c.code));
      QCOMPARE(seenTerm, QLatin1String(c.expectTerm));
    }
    // Saving from the dialog shows the new row at once.
    SelectRow(w, RowOf(w, QStringLiteral("S05"), QString(), QStringLiteral("Term")));
    // OK saves height and weight for S05, and the grid is queried again, showing a row for the
    // import term.
    WhenModal([&](QWidget* modal) {
      auto* dlg = qobject_cast<TfrmEditTermScore*>(modal);
      if (!dlg) return modal->close();
      dlg->edtHeight->setValue(160);
      dlg->edtWeight->setValue(50);
      dlg->btnOK->click();
      return true;
    });
    w.actEditScore->trigger();
    QVERIFY(RowOf(w, QStringLiteral("S05"), QStringLiteral("2024-2025-1"),
                  QStringLiteral("Term")) >= 0);
  }

  // Builds with xlwt a sheet with the import headers and one row for S05.
  void importThenRecalculate() {
    TScoresWorld world;
    const QString file = world.home.file(QStringLiteral("scores.xls"));
    const TProcessResult made = RunPython(QStringLiteral(R"(
import sys, xlwt
wb = xlwt.Workbook()
ws = wb.add_sheet("成绩")
head = ["学号", "姓名", "身高", "体重", "肺活量", "50米跑", "立定跳远", "坐位体前屈", "800米跑/1000米跑", "仰卧起坐/引体向上"]
for c, v in enumerate(head): ws.write(0, c, v)
for c, v in enumerate(["S05", "孙七", 162, 52, 2800, 8.9, 1.85, 15, 3.4, 42]): ws.write(1, c, v)
wb.save(sys.argv[1])
)"),
                                          {file});
    QCOMPARE(made.exitCode, 0);
    world.fileDialogs->openAnswers = {file};
    TfrmTermScoreManage w(PubConn(), nullptr, kToday);
    w.show();
    SelectNode(w, TGradeClassTree::kClass, QStringLiteral("C32"));
    QCOMPARE(GridRows(w, QStringLiteral("Term")).join(' '), QStringLiteral("S03/- S05/-"));

    // The import runs a modal result window; the timer clicks its enabled buttons whose text
    // starts with 导入 while trigger() blocks.
    QTimer clicker;
    connect(&clicker, &QTimer::timeout, [] {
      for (QWidget* top : QApplication::topLevelWidgets()) {
        if (!top->isVisible() || !top->inherits("TfrmExcelReadResult")) continue;
        for (auto* b : top->findChildren<QPushButton*>())
          if (b->text().startsWith(QStringLiteral("导入")) && b->isEnabled()) b->click();
      }
    });
    clicker.start(20);
    w.actImportScore->trigger();
    clicker.stop();
    // The open dialog is answered with the file built above.
    QCOMPARE(world.fileDialogs->titles.value(0), QStringLiteral("导入学期成绩"));
    // Stored under the import term and scored by the import itself.
    QCOMPARE(GridRows(w, QStringLiteral("Term")).join(' '),
             QStringLiteral("S03/- S05/2024-2025-1"));
    const int row =
        RowOf(w, QStringLiteral("S05"), QStringLiteral("2024-2025-1"), QStringLiteral("Term"));
    QVERIFY(!Cell(w, row, QStringLiteral("总分")).isEmpty());
    QVERIFY(!Cell(w, row, QStringLiteral("等级")).isEmpty());
    // The import scored the row in the table, not only in the grid.
    QCOMPARE(world.db()
                 .scalar(QStringLiteral("SELECT ScoreGrade IS NOT NULL FROM TermScore "
                                        "WHERE StudentCode='S05'"))
                 .toInt(),
             1);
  }

  void templateAndTermExportsCoverTheWholeSchool() {
    TScoresWorld world;
    TfrmTermScoreManage w(PubConn(), nullptr, kToday);
    w.show();
    SelectNode(w, TGradeClassTree::kClass, QStringLiteral("C32"));  // exports ignore the node

    const QString fresh = world.home.file(QStringLiteral("t.xls"));
    const QString kept = world.home.file(QStringLiteral("kept.xls"));
    // kept.xls already holds "mine", to show what the template export does with an existing file.
    QFile existing(kept);
    QVERIFY(existing.open(QIODevice::WriteOnly));
    existing.write("mine");
    existing.close();
    world.fileDialogs->saveAnswers = {fresh};
    // With no template in the home folder the export is refused and nothing is written.
    w.actImportTemp->trigger();
    QCOMPARE(world.ui.messages->shown.back().text,
             QStringLiteral("成绩导入模板丢失，请保证程序已被完整安装!"));
    QVERIFY(!QFile::exists(fresh));
    // Copies the installed template into the home Template folder, where the export looks for it.
    QDir().mkpath(world.home.file(QStringLiteral("Template")));
    QVERIFY(QFile::copy(QStringLiteral(BRENLOW_APP_DIR "/Template/成绩导入模板.xls"),
                        world.home.file(QStringLiteral("Template/成绩导入模板.xls"))));
    // Both targets are handed to the shell; the new file receives the template while the existing
    // file keeps its own bytes.
    for (const QString& target : {fresh, kept}) {
      world.fileDialogs->saveAnswers = {target};
      w.actImportTemp->trigger();
      QCOMPARE(world.ui.shell->opened, target);
    }
    QVERIFY(QFileInfo(fresh).size() > 4);
    QFile back(kept);
    QVERIFY(back.open(QIODevice::ReadOnly));
    QCOMPARE(back.readAll(), QByteArray("mine"));

    // Each export lists its students in grid order across the whole school, although class C32 is
    // selected.
    const std::pair<QAction*, const char*> exports[] = {
        {w.actExportAll, "S01 S01 S04 S03 S05 S02"},
        {w.actExportHasScore, "S01 S01 S04 S02"},
        {w.actExportNoScore, "S03 S05"},
    };
    int n = 0;
    for (const auto& [action, codes] : exports) {
      const QString file = world.home.file(QStringLiteral("term%1.xls").arg(++n));
      world.fileDialogs->saveAnswers = {file};
      action->trigger();
      QCOMPARE(world.fileDialogs->titles.last(), QStringLiteral("导出学期成绩"));
      // Prints column 0 of each data row, the codes, joined by spaces.
      const TProcessResult r = RunPython(
          QStringLiteral("import sys, xlrd\n"
                         "sh = xlrd.open_workbook(sys.argv[1]).sheet_by_index(0)\n"
                         "print(' '.join(str(sh.cell_value(i, 0)) for i in range(1, sh.nrows)))\n"),
          {file});
      QCOMPARE(r.exitCode, 0);
      QCOMPARE(r.out.trimmed(), QLatin1String(codes));
    }
  }

  // The year window opens on the school node and lists 2024.
  void yearWindowOpensOnTheSchoolAndHandsItsYearToTheReport() {
    TScoresWorld world;
    TConfig().setLiangHaoColor(0x040506);
    TfrmYearScoreManage w(PubConn(), nullptr, kToday);
    w.show();
    QCOMPARE(w.tvClass->selectedLevel(), TGradeClassTree::kRoot);
    QCOMPARE(GridRows(w, QStringLiteral("ScoreYear")).join(' '),
             QStringLiteral("S01/2024 S04/- S03/- S05/- S02/2024"));
    const int s01 =
        RowOf(w, QStringLiteral("S01"), QStringLiteral("2024"), QStringLiteral("ScoreYear"));
    QCOMPARE(Cell(w, s01, QStringLiteral("成绩")), QStringLiteral("89.6"));
    QCOMPARE(Cell(w, s01, QStringLiteral("等级")), QStringLiteral("良好"));
    QCOMPARE(Cell(w, s01, QStringLiteral("学号"), Qt::ForegroundRole), QStringLiteral("#060504"));
    QCOMPARE(Cell(w, s01, QStringLiteral("50米跑")), QStringLiteral("7.1"));
    // The run's score column says that its points above 100 are the bonus.
    QAbstractItemModel* grid = w.dbgScore->model();
    QString runTip;
    for (int c = 0; c < grid->columnCount(); ++c)
      if (grid->headerData(c, Qt::Horizontal).toString() == QStringLiteral("800米/1000米跑得分"))
        runTip = grid->headerData(c, Qt::Horizontal, Qt::ToolTipRole).toString();
    QVERIFY2(runTip.contains(QStringLiteral("104为100分加4分")), qPrintable(runTip));
    // The operations menu holds every action of the toolbar and the retest import menu.
    QVERIFY(w.operationsMenu());
    QCOMPARE(w.operationsMenu()->title(), QStringLiteral("年度成绩操作(&O)"));
    for (QAction* a : {w.actExportReport, w.actLocalScore, w.actGraduation, w.actRetest,
                       w.actDelRetest, w.actRetestTemplate, w.actImportRetest})
      QVERIFY2(w.operationsMenu()->actions().contains(a), qPrintable(a->text()));

    // Adds a 2023 result for S03 so that 2023 has a row to show.
    world.db().execute(
        QStringLiteral("INSERT INTO YearScore (StudentCode, ScoreYear, Score, "
                       "ScoreGrade) VALUES ('S03', 2023, 70, '及格')"));
    w.selectYear(2023);
    QCOMPARE(GridRows(w, QStringLiteral("ScoreYear")).join(' '),
             QStringLiteral("S01/- S04/- S03/2023 S05/- S02/-"));
    // Each action opens the export dialog with the window's year and its own title; the dialog is
    // rejected.
    const std::pair<QAction*, QString> actions[] = {{w.actExportReport, "导出上报成绩"},
                                                    {w.actLocalScore, "导出成绩总分"}};
    for (const auto& [action, title] : actions) {
      int year = 0;
      QString seenTitle;
      WhenModal([&](QWidget* modal) {
        auto* dlg = qobject_cast<TfrmExportReport*>(modal);
        if (!dlg) return modal->close();
        year = dlg->selectedYear();
        seenTitle = dlg->windowTitle();
        dlg->reject();
        return true;
      });
      action->trigger();
      QCOMPARE(year, 2023);
      QCOMPARE(seenTitle, title);
    }
  }

  // Merges the 2024 terms into year results before the window opens.
  void yearWindowRetestIsRefusedEnteredAndDeleted() {
    TScoresWorld world;
    const auto [begin, end] = TermsOfYear(2024);
    TMergeRun merge(2024, begin, end);
    merge.Execute(world.db());
    TfrmYearScoreManage w(PubConn(), nullptr, kToday);
    w.show();
    const QString year = QStringLiteral("ScoreYear");
    SelectRow(w, RowOf(w, QStringLiteral("S01"), QStringLiteral("2024"), year));
    // The window has no operations menu: the toolbar's letter is the key.
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    // Alt+R triggers the retest; S01 has not failed, so it is refused with one message.
    QTest::keyClick(w.dbgScore, Qt::Key_R, Qt::AltModifier);
    QCOMPARE(world.ui.messages->shown.size(), size_t(1));
    QCOMPARE(world.ui.messages->shown.back().text,
             QStringLiteral("只有学年总分不及格的学生才能补测"));

    // S04 has failed; its score is kept to compare after the retest is deleted.
    int s04 = RowOf(w, QStringLiteral("S04"), QStringLiteral("2024"), year);
    const QString failed = Cell(w, s04, QStringLiteral("成绩"));
    QCOMPARE(Cell(w, s04, QStringLiteral("等级")), QStringLiteral("不及格"));
    SelectRow(w, s04);
    WhenModal([&](QWidget* modal) {
      auto* dlg = qobject_cast<TfrmEditRetest*>(modal);
      if (!dlg) return modal->close();
      // Eight values, one per measured box in edtValues order.
      const double values[] = {160, 50, 3400, 7.8, 3.25, 2.05, 22, 55};
      for (std::size_t i = 0; i < dlg->edtValues.size(); ++i)
        dlg->edtValues[i]->setValue(values[i]);
      dlg->btnOK->click();
      return true;
    });
    // The retest rewrites S04's row; the row stays current, is marked 补测 and no longer fails.
    w.actRetest->trigger();
    s04 = RowOf(w, QStringLiteral("S04"), QStringLiteral("2024"), year);
    QCOMPARE(w.dbgScore->currentRow(), s04);  // the row stays current though written anew
    QCOMPARE(Cell(w, s04, QStringLiteral("备注")), QStringLiteral("补测"));
    QVERIFY(Cell(w, s04, QStringLiteral("等级")) != QStringLiteral("不及格"));

    // Answers the delete question with Yes.
    world.ui.messages->answers.push_back(QMessageBox::Yes);
    SelectRow(w, s04);
    // Deleting the retest clears the mark and restores the failed score.
    w.actDelRetest->trigger();
    s04 = RowOf(w, QStringLiteral("S04"), QStringLiteral("2024"), year);
    QCOMPARE(w.dbgScore->currentRow(), s04);
    QCOMPARE(Cell(w, s04, QStringLiteral("备注")), QString());
    QCOMPARE(Cell(w, s04, QStringLiteral("成绩")), failed);
  }
};

// Runs this class's slots under QTest; qExec returns 0 only when every slot passed.
int RunScoreWindowTests(int argc, char** argv) {
  TestScoreWindows t;
  return QTest::qExec(&t, argc, argv);
}

#include "test_scorewindows.moc"
