// The check list and graduation dialogs on their own, with scripted file dialogs; the saved
// workbooks are read back by python3-xlrd.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <memory>

#include "core/config/config.h"
#include "core/data/database.h"
#include "testhome.h"
#include "ui/common/dialogs.h"
#include "ui/common/querytablemodel.h"
#include "ui/common/shell.h"
#include "ui/scores/frmexportreport.h"
#include "ui/scores/frmyearscoremanage.h"
#include "ui/upload/frmgraduation.h"
#include "ui/upload/frmuploadcheck.h"
#include "ui/upload/uploadcheckflow.h"

namespace {

// s2's check character is wrong and its run missing; s3 is too young (a warning only).
// g1 to g3 are leavers: 77.4, below 50, no result of the year.
const char* kSchool = R"SQL(
INSERT INTO SchoolClass (Code, ClassName, ParentCode, Grade) VALUES
  ('k31', '高一(1)班', '00', 31), ('k33', '高三(1)班', '00', 33);
INSERT INTO Student (Code, StudentName, Sex, IDCode, Birthday, Nation, ClassCode) VALUES
  ('s1', '张三', '男', '110101200705010019', '2007-05-01', '汉族', 'k31'),
  ('s2', '李四', '女', '110101200705010028', '2007-05-01', '汉族', 'k31'),
  ('s3', '王五', '男', '110101201009020111', '2010-09-02', '汉族', 'k31'),
  ('g1', '赵六', '男', '110101200705010035', '2007-05-01', '汉族', 'k33'),
  ('g2', '钱七', '女', '110101200705010043', '2007-05-01', '汉族', 'k33'),
  ('g3', '孙八', '男', '110101200705010051', '2007-05-01', '汉族', 'k33');
INSERT INTO YearScore (StudentCode, ScoreYear, Height, Weight, Lung, M50, Jump, QianQu, M8001K, OneMinute, Score)
  VALUES ('s1', 2024, 170, 60, 3500, 7.5, 2.3, 12, 3.45, 10, 80),
         ('s2', 2024, 160, 50, 2800, 8.8, 1.8, -2.5, 0, 40, 70),
         ('s3', 2024, 170, 60, 3500, 7.5, 2.3, 12, 3.45, 10, 75),
         ('g1', 2022, 170, 60, 3500, 7.5, 2.3, 12, 3.45, 10, 70),
         ('g1', 2023, 170, 60, 3500, 7.5, 2.3, 12, 3.45, 10, 71),
         ('g1', 2024, 170, 60, 3500, 7.5, 2.3, 12, 3.45, 10, 84.35),
         ('g2', 2024, 160, 50, 2800, 8.8, 1.8, -2.5, 4.05, 40, 45),
         ('g3', 2023, 170, 60, 3500, 7.5, 2.3, 12, 3.45, 10, 60);
)SQL";

// Rows of the first sheet, cells joined by "|".
QStringList ReadXls(const QString& file) {
  // Runs the script with the file as its only argument. It prints one line per row of the first
  // sheet, with each cell passed through str and the cells joined by "|".
  const TProcessResult r = RunPython(QStringLiteral(R"PY(
import sys, xlrd
s = xlrd.open_workbook(sys.argv[1]).sheet_by_index(0)
for r in range(s.nrows):
    print("|".join(str(v) for v in s.row_values(r)))
)PY"),
                                     {file});
  // A failing script is only logged. The returned, likely empty, list then fails the caller's
  // comparison with the reason already in the log.
  if (r.exitCode != 0) qWarning("%s", qPrintable(r.err));
  // SkipEmptyParts drops the empty piece after the final newline.
  return r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Runs act on the next modal dialog once it is open (the caller then opens it).
void WhenModal(std::function<void(QWidget*)> act) {
  // Polls every 10 ms instead of firing once, because the caller opens the dialog only after this
  // returns and possibly after more work. The timer has no parent and deletes itself once it has
  // found a modal widget. Until then it keeps polling.
  auto* timer = new QTimer;
  QObject::connect(timer, &QTimer::timeout, [timer, act] {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal) return;
    // Stopped before act runs, so act fires at most once, even if it opens another modal widget.
    timer->stop();
    timer->deleteLater();
    act(modal);
  });
  timer->start(10);
}

// Reads each cell's display text from the model, in the same "a|b|c" form as ReadXls, so the grid
// and the saved file can be compared with the same lists.
QStringList GridRows(const TQueryGrid* grid) {
  QStringList rows;
  const QAbstractItemModel* m = grid->model();
  for (int r = 0; r < m->rowCount(); ++r) {
    QStringList cells;
    for (int c = 0; c < m->columnCount(); ++c) cells << m->index(r, c).data().toString();
    rows << cells.join(QLatin1Char('|'));
  }
  return rows;
}

}  // namespace

// Each test starts with scripted message boxes, scripted file dialogs, a shell that records what
// it would open, a fresh home folder and the kSchool data.
class TestUploadDialogs : public QObject {
  Q_OBJECT

 private:
  // These three pointers are not owned: init hands each object to its setter, and cleanup replaces
  // each one with nullptr.
  TScriptedMessages* FMessages = nullptr;
  TScriptedFileDialogs* FFiles = nullptr;
  TRecordingShell* FShell = nullptr;
  std::unique_ptr<TTestHome> FHome;
  std::unique_ptr<TDatabase> FDb;

 private slots:
  void init() {
    auto messages = std::make_unique<TScriptedMessages>();
    FMessages = messages.get();
    SetMessages(std::move(messages));
    auto files = std::make_unique<TScriptedFileDialogs>();
    FFiles = files.get();
    SetFileDialogs(std::move(files));
    auto shell = std::make_unique<TRecordingShell>();
    FShell = shell.get();
    SetShell(std::move(shell));
    FHome = std::make_unique<TTestHome>();
    FDb = std::make_unique<TDatabase>(FHome->file(QStringLiteral("Brenlow.db")));
    FDb->exec(QString::fromUtf8(kSchool));
  }
  void cleanup() {
    FDb.reset();
    FHome.reset();
    SetMessages(nullptr);
    SetFileDialogs(nullptr);
    SetShell(nullptr);
  }

  void checkListShowsCountAndSavesThroughTheCheckLayout() {
    // For 2024 with the narrow scope, s2 has two errors and s3 one warning. That makes 3 problems
    // for 2 students, one of them a warning, in that row order.
    TfrmUploadCheck dlg(nullptr, CheckUpload(*FDb, 2024, false), 2024);
    QCOMPARE(dlg.windowTitle(), QStringLiteral("2024年度上报前检查"));
    QCOMPARE(dlg.lblCount->text(), QStringLiteral("共3个问题，涉及2名学生（其中1个为提示）。"));
    QCOMPARE(GridRows(dlg.dbgList),
             (QStringList{"s2|李四|高一(1)班|身份证号校验位错误", "s2|李四|高一(1)班|缺少800米跑",
                          "s3|王五|高一(1)班|提示:年龄与年级不符"}));
    QCOMPARE(dlg.dbgList->model()->headerData(3, Qt::Horizontal).toString(),
             QStringLiteral("问题"));

    // cancelled save: nothing written, nothing opened
    dlg.show();
    QTest::mouseClick(dlg.btnExport, Qt::LeftButton);
    QCOMPARE(FShell->count, 0);

    const QString file = FHome->file(QStringLiteral("检查.xls"));
    // The queued answer is the path the next save dialog returns. With the queue empty, as on the
    // click before, the save counts as cancelled.
    FFiles->saveAnswers.push_back(file);
    QTest::mouseClick(dlg.btnExport, Qt::LeftButton);
    // The save dialog offers both the older xls and the newer xlsx Excel formats.
    QCOMPARE(
        FFiles->filters.last(),
        QStringLiteral("Microsoft Excel 2003格式(*.xls);;Microsoft Excel 2007及以上格式(*.xlsx)"));
    QVERIFY(FMessages->shown.empty());
    QCOMPARE(FShell->opened, file);
    // The workbook holds a header row of column titles, then the same rows as the grid.
    QCOMPARE(
        ReadXls(file),
        (QStringList{"学号|姓名|班级|问题", "s2|李四|高一(1)班|身份证号校验位错误",
                     "s2|李四|高一(1)班|缺少800米跑", "s3|王五|高一(1)班|提示:年龄与年级不符"}));
    // Exporting leaves the list open; only Close hides it.
    QVERIFY(dlg.isVisible());
    QTest::mouseClick(dlg.btnClose, Qt::LeftButton);
    QVERIFY(!dlg.isVisible());
  }

  void cleanCheckHasNothingToSave() {
    // Removing s2 and s3 leaves no problem in this scope. The export button is then expected to be
    // disabled, since there is nothing to save.
    FDb->exec(QStringLiteral("DELETE FROM Student WHERE Code IN ('s2', 's3')"));
    TfrmUploadCheck dlg(nullptr, CheckUpload(*FDb, 2024, false), 2024);
    QCOMPARE(dlg.lblCount->text(), QStringLiteral("没有发现问题。"));
    QCOMPARE(dlg.dbgList->recordCount(), 0);
    QVERIFY(!dlg.btnExport->isEnabled());
  }

  void exportFailureIsShown() {
    TfrmUploadCheck dlg(nullptr, CheckUpload(*FDb, 2024, false), 2024);
    // The folder does not exist, so the write fails. One error message starting with the export
    // prefix is shown, and nothing is opened.
    FFiles->saveAnswers.push_back(FHome->file(QStringLiteral("no-such-folder/检查.xls")));
    QTest::mouseClick(dlg.btnExport, Qt::LeftButton);
    QCOMPARE(FMessages->shown.size(), size_t(1));
    QCOMPARE(FMessages->shown[0].caption, QStringLiteral("错误"));
    QVERIFY(FMessages->shown[0].text.startsWith(QStringLiteral("输出数据时发生错误:")));
    QCOMPARE(FShell->count, 0);
  }

  void graduationListColoursLeaversBelowTheStandard() {
    // Set before the dialog is built, so its model colours the failing row with this value.
    TConfig().setBuJiGeColor(0x0000FF);  // red in the lowest byte
    TfrmGraduation dlg(nullptr, 2024, *FDb);
    QCOMPARE(dlg.windowTitle(), QStringLiteral("2024年度毕业成绩"));
    QCOMPARE(dlg.lblCount->text(),
             QStringLiteral("高三年级共3名学生，未达到毕业要求1名，缺少毕业年度成绩1名。"));
    // g1 has 2024 shown rounded to one place, and 70.5 is the mean of its 2022 and 2023 scores 70
    // and 71. g2 has only 2024, at 45, so it falls below the standard. g3 has no 2024 result, so
    // it has no graduation score or grade.
    QCOMPARE(GridRows(dlg.dbgList),
             (QStringList{"g1|赵六|高三(1)班|84.4|70.5|77.4|及格|",
                          "g2|钱七|高三(1)班|45.0||45.0|不及格|仅有毕业年度成绩；未达到毕业要求",
                          "g3|孙八|高三(1)班||60.0|||缺少毕业年度成绩"}));
    const QAbstractItemModel* m = dlg.dbgList->model();
    // Only the below-standard row gets a foreground colour. The others return an invalid value and
    // keep the default.
    QCOMPARE(m->index(1, 0).data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::red));
    QVERIFY(!m->index(0, 0).data(Qt::ForegroundRole).isValid());
    QVERIFY(!m->index(2, 0).data(Qt::ForegroundRole).isValid());
    // Shown, the note and its header are whole: every column fits the grid's width.
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    QHeaderView* header = dlg.dbgList->horizontalHeader();
    QCOMPARE(m->headerData(7, Qt::Horizontal).toString(), QStringLiteral("备注"));
    // The longest note is measured in the grid's own font, and column 7 must be wider than that
    // text.
    const int note = dlg.dbgList->fontMetrics().horizontalAdvance(
        QStringLiteral("仅有毕业年度成绩；未达到毕业要求"));
    QVERIFY2(header->sectionSize(7) > note, qPrintable(QString::number(header->sectionSize(7))));
    // Unless the screen is too narrow for the dialog to grow that far.
    const bool screenWide = dlg.width() < dlg.screen()->availableGeometry().width() * 9 / 10;
    QVERIFY2(!screenWide || header->sectionViewportPosition(7) + header->sectionSize(7) <=
                                dlg.dbgList->viewport()->width(),
             qPrintable(QStringLiteral("%1+%2 > %3")
                            .arg(header->sectionViewportPosition(7))
                            .arg(header->sectionSize(7))
                            .arg(dlg.dbgList->viewport()->width())));

    const QString file = FHome->file(QStringLiteral("毕业.xls"));
    FFiles->saveAnswers.push_back(file);
    QTest::mouseClick(dlg.btnExport, Qt::LeftButton);
    QVERIFY(FMessages->shown.empty());
    // The export writes the column titles as a header row, followed by the three grid rows
    // unchanged.
    QCOMPARE(ReadXls(file),
             (QStringList{"学号|姓名|班级|毕业年度总分|其他学年平均分|毕业成绩|等级|备注",
                          "g1|赵六|高三(1)班|84.4|70.5|77.4|及格|",
                          "g2|钱七|高三(1)班|45.0||45.0|不及格|仅有毕业年度成绩；未达到毕业要求",
                          "g3|孙八|高三(1)班||60.0|||缺少毕业年度成绩"}));
  }

  void exportAsksOnceWhenRowsWouldBeRefused() {
    // two problems of s2 (one student); s3's warning does not count
    for (const auto answer : {QMessageBox::No, QMessageBox::Yes}) {
      FMessages->shown.clear();
      FMessages->answers.push_back(answer);
      QCOMPARE(ConfirmUploadExport(nullptr, *FDb, 2024, false), answer == QMessageBox::Yes);
      QCOMPARE(FMessages->shown.size(), size_t(1));
      const auto& asked = FMessages->shown[0];
      QCOMPARE(asked.icon, QMessageBox::Question);
      QCOMPARE(asked.caption, QStringLiteral("导出"));
      QCOMPARE(asked.defaultButton, QMessageBox::No);
      // The counts are 2 problems and 1 student, because s3's warning does not count as a problem
      // that would be refused.
      QVERIFY2(asked.text.startsWith(QStringLiteral(
                   "2024年度上报数据中有2个问题，涉及1名学生，上报平台将拒收这些记录。")),
               qPrintable(asked.text));
    }

    // warnings alone: no question
    FMessages->shown.clear();
    // With s2 gone, only s3's warning is left, so export is allowed without asking.
    FDb->exec(QStringLiteral("DELETE FROM Student WHERE Code = 's2'"));
    QVERIFY(ConfirmUploadExport(nullptr, *FDb, 2024, false));
    QVERIFY(FMessages->shown.empty());
    // every student: g2 and g3 lack results of the year
    FMessages->answers.push_back(QMessageBox::No);
    // The wider scope takes in g2 and g3, so the question comes back and No refuses the export.
    QVERIFY(!ConfirmUploadExport(nullptr, *FDb, 2024, true));
    QCOMPARE(FMessages->shown.size(), size_t(1));
  }

  void checkListOpensModally() {
    QString title;
    int rows = -1;
    // Runs inside ShowUploadCheck's modal loop. ShowUploadCheck blocks until the list closes, so
    // the captured title and row count are read after it returns.
    QTimer::singleShot(0, this, [&] {
      auto* dlg = qobject_cast<TfrmUploadCheck*>(QApplication::activeModalWidget());
      QVERIFY(dlg);
      title = dlg->windowTitle();
      rows = dlg->dbgList->recordCount();
      QTest::mouseClick(dlg->btnClose, Qt::LeftButton);
    });
    ShowUploadCheck(nullptr, *FDb, 2024, false);
    QCOMPARE(title, QStringLiteral("2024年度上报前检查"));
    QCOMPARE(rows, 3);
  }

  void reportExportChecksAndAsksOnce() {
    TfrmExportReport dlg(nullptr, *FDb);
    dlg.show();
    QCOMPARE(dlg.selectedYear(), 2024);
    QCOMPARE(dlg.btnCheck->text(), QStringLiteral("上报前检查(&K)"));
    QVERIFY(dlg.btnCheck->isVisible());

    // the list of the selected year and scope
    int rows = -1;
    // Registered before the click, because the click blocks until the modal list closes. A value
    // of -2 marks a modal widget that was not the check list.
    WhenModal([&](QWidget* modal) {
      auto* list = qobject_cast<TfrmUploadCheck*>(modal);
      rows = list ? list->dbgList->recordCount() : -2;
      modal->close();
    });
    dlg.btnCheck->click();
    QCOMPARE(rows, 3);
    // Checking every student adds problems outside the narrow scope, so the list grows past 3
    // rows.
    dlg.rbAll->setChecked(true);
    WhenModal([&](QWidget* modal) {
      auto* list = qobject_cast<TfrmUploadCheck*>(modal);
      rows = list ? list->dbgList->recordCount() : -2;
      modal->close();
    });
    dlg.btnCheck->click();
    QVERIFY(rows > 3);
    dlg.rbOnlyWithScore->setChecked(true);

    // No: nothing written; Yes, but the write fails: the next try does not ask again
    const QString bad = FHome->file(QStringLiteral("no-such-folder/r.xls"));
    dlg.edtFileName->setText(bad);
    // No shows only the question. Yes then adds the question again and an error from the failed
    // write, making 3 messages. The third try, on a good path, adds none: the Yes is kept, the
    // file is written and the dialog closes.
    FMessages->answers = {QMessageBox::No};
    dlg.btnExport->click();
    QCOMPARE(FMessages->shown.size(), size_t(1));
    QCOMPARE(FMessages->shown[0].icon, QMessageBox::Question);
    QVERIFY(dlg.isVisible());
    FMessages->answers = {QMessageBox::Yes};
    dlg.btnExport->click();
    QCOMPARE(FMessages->shown.size(), size_t(3));
    QCOMPARE(FMessages->shown[2].caption, QStringLiteral("错误"));
    const QString file = FHome->file(QStringLiteral("r.xls"));
    dlg.edtFileName->setText(file);
    dlg.btnExport->click();
    QCOMPARE(FMessages->shown.size(), size_t(3));
    QVERIFY(QFile::exists(file));
    QVERIFY(!dlg.isVisible());
  }

  void schoolTotalsNeitherCheckNorAsk() {
    TfrmExportReport dlg(nullptr, *FDb);
    // For school totals the check button is hidden, and export writes the file without any
    // question.
    dlg.setExportType(TExportType::etTotal);
    dlg.show();
    QVERIFY(!dlg.btnCheck->isVisible());
    const QString file = FHome->file(QStringLiteral("t.xls"));
    dlg.edtFileName->setText(file);
    dlg.btnExport->click();
    QVERIFY(FMessages->shown.empty());
    QVERIFY(QFile::exists(file));
  }

  void yearWindowShowsGraduationScoresOfItsYear() {
    TConfig().DisableTip(QStringLiteral("2002"));
    TfrmYearScoreManage w(*FDb, nullptr, QDate(2024, 10, 1));
    w.show();
    QCOMPARE(w.actGraduation->text(), QStringLiteral("毕业成绩(&G)"));
    QVERIFY(w.tbTools->actions().contains(w.actGraduation));
    // The graduation dialog takes the window's selected year, so choosing 2023 sets its title, and
    // its list shows 3 rows.
    w.selectYear(2023);
    QString title;
    int rows = -1;
    WhenModal([&](QWidget* modal) {
      auto* list = qobject_cast<TfrmGraduation*>(modal);
      title = modal->windowTitle();
      rows = list ? list->dbgList->recordCount() : -2;
      modal->close();
    });
    w.actGraduation->trigger();
    QCOMPARE(title, QStringLiteral("2023年度毕业成绩"));
    QCOMPARE(rows, 3);
  }
};

// Creates the QApplication and runs each private slot, with init and cleanup around each one.
QTEST_MAIN(TestUploadDialogs)
#include "test_uploaddialogs.moc"
