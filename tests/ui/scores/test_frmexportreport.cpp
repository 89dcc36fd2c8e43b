// The report export dialog: years, options, refusals, and the written report read back by xlrd.
#include <QComboBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include "core/config/config.h"
#include "scoresui.h"
#include "ui/scores/frmexportreport.h"

namespace {

// "code:cell of the column titled title" per data row, as xlrd reads them.
QStringList ReadColumn(const QString& file, const QString& title) {
  // Runs an xlrd script that finds the titled column in the first sheet's header and, for each
  // data row, prints the row's code, the cell's value and its kind. The code comes from the 学籍号
  // column when that title exists, otherwise from column 1. An empty cell prints no value and kind
  // 0 (xlrd's empty type), so a student without a time reads "S02::0". A text cell prints its text
  // and "text"; any other cell prints the repr of its value and its numeric type.
  const TProcessResult r = RunPython(QStringLiteral(R"(
import sys, xlrd
sh = xlrd.open_workbook(sys.argv[1]).sheet_by_index(0)
head = [str(v) for v in sh.row_values(0)]
col, code = head.index(sys.argv[2]), head.index("学籍号") if "学籍号" in head else 1
for r in range(1, sh.nrows):
    c = sh.cell(r, col)
    v = "" if c.ctype == xlrd.XL_CELL_EMPTY else (c.value if c.ctype == xlrd.XL_CELL_TEXT else repr(c.value))
    print("%s:%s:%s" % (sh.cell_value(r, code), v, "text" if c.ctype == xlrd.XL_CELL_TEXT else c.ctype))
)"),
                                     {file, title});
  // A failing script yields one entry that carries stderr, so the caller's comparison prints the
  // cause.
  if (r.exitCode != 0) return {QStringLiteral("xlrd failed: ") + r.err};
  // SkipEmptyParts drops the blank line after the last print, so an empty sheet gives an empty
  // list.
  return r.out.trimmed().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

}  // namespace

// Drives TfrmExportReport through its own widgets against a TScoresWorld database, with message
// and file dialogs answered by the world's stubs.
class TestExportReport : public QObject {
  Q_OBJECT

 private slots:
  // With YearScore emptied there is no year to offer; showing the dialog warns once, and a later
  // export adds exactly one more message without creating the file.
  void withoutYearResultsNothingIsExported() {
    TScoresWorld world;
    world.db().exec(QStringLiteral("DELETE FROM YearScore"));
    TfrmExportReport dlg(nullptr, world.db());
    dlg.show();
    QCOMPARE(dlg.cbYear->count(), 0);
    QCOMPARE(world.ui.messages->shown.back().caption, QStringLiteral("导出"));
    QVERIFY(world.ui.messages->shown.back().text.startsWith(
        QStringLiteral("您暂未生成年度成绩，暂时没有数据可供导出!\r\n")));
    dlg.edtFileName->setText(world.home.file(QStringLiteral("r.xls")));
    dlg.btnExport->click();
    QCOMPARE(world.ui.messages->shown.size(), std::size_t(2));
    QVERIFY(!QFile::exists(world.home.file(QStringLiteral("r.xls"))));
  }

  // Only 2022 and 2023 are inserted, yet three years are listed, so the world holds one more; item
  // 0 being 2022 puts the oldest first.
  void yearsFileNameAndPreselection() {
    TScoresWorld world;
    world.db().exec(QStringLiteral(
        "INSERT INTO YearScore (StudentCode, ScoreYear) VALUES ('S03',2022),('S03',2023)"));
    TfrmExportReport dlg(nullptr, world.db());
    // setYear is called before show so the preselection is in place when the years are filled.
    dlg.setYear(2023);
    dlg.show();
    QCOMPARE(dlg.cbYear->count(), 3);
    QCOMPARE(dlg.cbYear->itemText(0), QStringLiteral("2022年度"));
    QCOMPARE(dlg.selectedYear(), 2023);
    QCOMPARE(dlg.windowTitle(), QStringLiteral("导出上报成绩"));
    // Without setYear, the second dialog below falls back to 2024, the newest year listed.
    QVERIFY(dlg.rbOnlyWithScore->isChecked());
    TfrmExportReport latest(nullptr, world.db());
    latest.setExportType(TExportType::etTotal);
    latest.show();
    QCOMPARE(latest.selectedYear(), 2024);
    QCOMPARE(latest.windowTitle(), QStringLiteral("导出成绩总分"));

    // A name of spaces alone counts as empty: the export is refused under the caption 保存 and the
    // dialog stays open.
    dlg.edtFileName->setText(QStringLiteral("   "));
    dlg.btnExport->click();
    QCOMPARE(world.ui.messages->shown.back().text, QStringLiteral("请选择导出保存文件。"));
    QCOMPARE(world.ui.messages->shown.back().caption, QStringLiteral("保存"));
    QVERIFY(dlg.isVisible());

    // The stub answers the next save dialog with this path; the school name set here goes into the
    // suggested name.
    world.fileDialogs->saveAnswers = {world.home.file(QStringLiteral("picked.xls"))};
    TConfig().setSchoolName(QStringLiteral("第一中学"));
    dlg.edtFileName->clear();
    dlg.btnBrowse->click();
    QCOMPARE(world.fileDialogs->titles.value(0), QStringLiteral("导出文件"));
    // An empty box proposes the school, the year and the layout; a chosen name is offered again.
    QCOMPARE(world.fileDialogs->suggestedNames.value(0),
             QStringLiteral("第一中学2023年度教育部上报成绩.xls"));
    // The first browse wrote its answer into the box, so the second browse proposes that path
    // instead of a built name.
    dlg.btnBrowse->click();
    QCOMPARE(world.fileDialogs->suggestedNames.value(1),
             world.home.file(QStringLiteral("picked.xls")));
    dlg.edtFileName->setText(world.home.file(QStringLiteral("picked.xls")));
    QCOMPARE(dlg.edtFileName->text(), world.home.file(QStringLiteral("picked.xls")));

    // A file that cannot be written: the message, the dialog open and usable.
    dlg.edtFileName->setText(world.home.file(QStringLiteral("no/such/folder/r.xls")));
    dlg.btnExport->click();
    QVERIFY(world.ui.messages->shown.back().text.startsWith(QStringLiteral("输出数据时发生错误:")));
    QVERIFY(dlg.isVisible());
    QVERIFY(dlg.btnExport->isEnabled());
    QVERIFY(dlg.btnCancel->isEnabled());
  }

  // Each case exports one file; the report has a 1000米跑 and an 800米跑 column, and a student appears
  // with a time only in the column for their run. rbAll widens the rows from students with a
  // result to all five.
  void reportWritesRunTimesWithAnApostrophe() {
    TScoresWorld world;
    const struct {
      TExportType type;
      bool all;
      const char* column;
      const char* rows;
    } cases[] = {
        {TExportType::etReport, false, "1000米跑", "S01:3'45:text S02::0"},
        {TExportType::etReport, false, "800米跑", "S01::0 S02:3'50:text"},
        {TExportType::etReport, true, "1000米跑", "S01:3'45:text S04::0 S02::0 S03::0 S05::0"},
    };
    // Numbers the files so that no case reads back an earlier case's report.
    int n = 0;
    for (const auto& c : cases) {
      const QString file = world.home.file(QStringLiteral("report%1.xls").arg(++n));
      TfrmExportReport dlg(nullptr, world.db());
      dlg.setExportType(c.type);
      dlg.show();
      if (c.all) dlg.rbAll->setChecked(true);
      dlg.edtFileName->setText(file);
      // While writing: inputs and closing disabled, a close request ignored.
      bool seen = false, inputsOff = false, stayed = false;
      // A zero timer can fire during click() only if the export processes events while it writes,
      // so seen being true shows the checks ran mid-export.
      QTimer::singleShot(0, &dlg, [&] {
        seen = dlg.isExporting();
        inputsOff = !dlg.btnCancel->isEnabled() && !dlg.edtFileName->isEnabled() &&
                    !dlg.cbYear->isEnabled() && !dlg.btnExport->isEnabled();
        dlg.reject();
        stayed = dlg.isVisible();
      });
      dlg.btnExport->click();
      QVERIFY(seen && inputsOff && stayed);
      // After the write the dialog closes as accepted, with the bar at its maximum and the file
      // handed to the shell stub.
      QCOMPARE(dlg.result(), int(QDialog::Accepted));
      QCOMPARE(dlg.pbProgress->value(), dlg.pbProgress->maximum());
      QCOMPARE(ReadColumn(file, QString::fromUtf8(c.column)).join(' '), QLatin1String(c.rows));
      QCOMPARE(world.ui.shell->opened, file);
    }
  }
};

// Runs this class's slots under QTest; qExec returns 0 only when every slot passed.
int RunExportReportTests(int argc, char** argv) {
  TestExportReport t;
  return QTest::qExec(&t, argc, argv);
}

#include "test_frmexportreport.moc"
