// The score analysis window driven offscreen: choices, both tabs, the pop-up menu, the exports.
#include <QApplication>
#include <QBarSeries>
#include <QBarSet>
#include <QChartView>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QPieSeries>
#include <QPieSlice>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <array>
#include <memory>

#include "analysisfixture.h"
#include "core/analysis/analysiscsv.h"
#include "core/analysis/itemanalysis.h"
#include "core/common/textcodec.h"
#include "core/data/database.h"
#include "core/terms/terms.h"
#include "faildevice.h"
#include "testhome.h"
#include "ui/analysis/frmanalysis.h"
#include "ui/common/datachanged.h"
#include "ui/common/dialogs.h"

using namespace analysisfixture;

// Each test builds its own TfrmAnalysis on a fresh copy of the database, with scripted message and
// file dialogs that record what the window shows and answer its save prompts.
class TestFrmAnalysis : public QObject {
  Q_OBJECT

 private:
  // Plain views of the scripted dialogs handed over in init; they are used only between init and
  // cleanup.
  TScriptedMessages* FMessages = nullptr;
  TScriptedFileDialogs* FFiles = nullptr;
  std::unique_ptr<TTestHome> FHome;
  std::unique_ptr<TDatabase> FDb;

  // Each top-level row of the grade list as "rating,count,share", the form the expected lists use,
  // e.g. 优秀,15,15.00%.
  QStringList ListRows(TfrmAnalysis& frm) {
    QStringList rows;
    for (int i = 0; i < frm.lvGrade->topLevelItemCount(); ++i) {
      const QTreeWidgetItem* item = frm.lvGrade->topLevelItem(i);
      rows << item->text(0) + ',' + item->text(1) + ',' + item->text(2);
    }
    return rows;
  }
  // The grade chart's first series as a pie; null when there is no series or it is another kind,
  // since value(0) and qobject_cast both give null then.
  QPieSeries* Pie(TfrmAnalysis& frm) {
    return qobject_cast<QPieSeries*>(frm.ctGrade->chart()->series().value(0));
  }
  QByteArray ReadFile(const QString& name) {
    QFile f(name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }

 private slots:
  // Runs before each test, so no test sees another's data or recorded messages.
  void init() {
    auto messages = std::make_unique<TScriptedMessages>();
    FMessages = messages.get();
    SetMessages(std::move(messages));
    auto files = std::make_unique<TScriptedFileDialogs>();
    FFiles = files.get();
    SetFileDialogs(std::move(files));
    FHome = std::make_unique<TTestHome>();
    FDb = std::make_unique<TDatabase>(FHome->file(QStringLiteral("Brenlow.db")));
  }
  // The database is released before the home whose temporary folder holds its file; the dialogs
  // are cleared last.
  void cleanup() {
    FDb.reset();
    FHome.reset();
    SetMessages(nullptr);
    SetFileDialogs(nullptr);
  }

  // With no results at all, every pairing of mode and tab warns once with the mode's own text and
  // leaves both result views empty.
  void nothingToCountWarnsOnBothTabsAndModes() {
    TfrmAnalysis frm(*FDb);
    QCOMPARE(frm.windowTitle(), QStringLiteral("成绩分析"));
    QVERIFY(frm.rbByTerm->isChecked());
    QCOMPARE(frm.cbTermOrYear->count(), 0);
    const struct {
      QRadioButton* mode;
      int tab;
      QString text;
    } cases[] = {{frm.rbByTerm, 0, QStringLiteral("您暂无学期数据可供统计!")},
                 {frm.rbByTerm, 1, QStringLiteral("您暂无学期数据可供统计!")},
                 {frm.rbByYear, 0, QStringLiteral("您暂无年度数据可供统计!")},
                 {frm.rbByYear, 1, QStringLiteral("您暂无年度数据可供统计!")}};
    // The recorded messages are cleared each round, so each case must show exactly one warning.
    for (const auto& c : cases) {
      c.mode->setChecked(true);
      frm.pcMain->setCurrentIndex(c.tab);
      FMessages->shown.clear();
      frm.btnGradeAnalysis->click();
      QCOMPARE(FMessages->shown.size(), size_t(1));
      QCOMPARE(FMessages->shown[0].icon, QMessageBox::Warning);
      QCOMPARE(FMessages->shown[0].caption, QStringLiteral("统计"));
      QCOMPARE(FMessages->shown[0].text, c.text);
      QVERIFY(frm.spAnalysisGrade->isHidden());
      QCOMPARE(frm.dgClass->model(), nullptr);
    }
  }

  // The standard fixture's term holds 100 students, so each count equals its share, e.g. 15 of 100
  // gives 15.00%.
  void schoolDistributionListAndPie() {
    FillStandardSchool(*FDb);
    TfrmAnalysis frm(*FDb);
    QCOMPARE(frm.cbTermOrYear->count(), 2);
    // The combo shows the term's label and keeps the term code as its item data.
    QCOMPARE(frm.cbTermOrYear->currentText(), TermLabel(kTerm));
    QCOMPARE(frm.cbTermOrYear->currentData().toString(), kTerm);
    QVERIFY(frm.spAnalysisGrade->isHidden());
    frm.btnGradeAnalysis->click();
    QVERIFY(FMessages->shown.empty());
    QVERIFY(!frm.spAnalysisGrade->isHidden());
    QCOMPARE(ListRows(frm), QStringList({"优秀,15,15.00%", "良好,40,40.00%", "及格,20,20.00%",
                                         "不及格,5,5.00%", "无成绩,20,20.00%"}));
    // The chart title is the chosen label followed by the fixed caption.
    QCOMPARE(frm.ctGrade->chart()->title(), TermLabel(kTerm) + QStringLiteral("成绩等级分布"));
    // The list's rows are the slices, 无成绩 included, labelled with the list's shares.
    QPieSeries* pie = Pie(frm);
    QVERIFY(pie);
    QStringList labels;
    for (QPieSlice* s : pie->slices()) labels << s->label();
    QCOMPARE(labels, QStringList({"优秀 15人 15.00%", "良好 40人 40.00%", "及格 20人 20.00%",
                                  "不及格 5人 5.00%", "无成绩 20人 20.00%"}));

    // Switching the mode hides the result until 统计 is pressed again, both ways.
    frm.rbByYear->setChecked(true);
    QVERIFY(frm.spAnalysisGrade->isHidden());
    QCOMPARE(frm.cbTermOrYear->currentText(), QStringLiteral("2016年度"));
    frm.btnGradeAnalysis->click();
    QCOMPARE(ListRows(frm).first(), QStringLiteral("优秀,40,40.00%"));
    QCOMPARE(pie->count(), 4);  // three ratings and 无成绩
    // The title follows the year choice once 统计 is pressed again.
    QCOMPARE(frm.ctGrade->chart()->title(), QStringLiteral("2016年度成绩等级分布"));
    frm.rbByTerm->setChecked(true);
    QVERIFY(frm.spAnalysisGrade->isHidden());
    QCOMPARE(frm.cbTermOrYear->currentData().toString(), kTerm);
  }

  // A slice too thin for its label hides it: in a class of 240, counts 13/46/152/24/0 hide none,
  // while 1/3/193/3/0 hide exactly one.
  void thinSlicesGiveWayToLargerLabels() {
    const struct {
      std::array<int, 5> counts;
      int hidden;
    } cases[] = {{{13, 46, 152, 24, 0}, 0}, {{1, 3, 193, 3, 0}, 1}};
    for (const auto& c : cases) {
      // cleanup and init are called by hand so each case starts from a fresh database.
      cleanup();
      init();
      FillSchool(*FDb, {{"C1", "高一(1)班", 240, c.counts, {}}});
      TfrmAnalysis frm(*FDb);
      frm.resize(1280, 800);
      // Shown at a fixed size and exposed before counting, so hidden labels are judged on a chart
      // laid out at 1280 by 800.
      frm.show();
      QVERIFY(QTest::qWaitForWindowExposed(&frm));
      frm.btnGradeAnalysis->click();
      QCoreApplication::processEvents();
      QPieSeries* pie = Pie(frm);
      int hidden = 0;
      for (QPieSlice* s : pie->slices()) hidden += s->isLabelVisible() ? 0 : 1;
      QCOMPARE(hidden, c.hidden);
      // The large middle slice, 及格, keeps its label in both cases.
      QVERIFY(pie->slices().at(2)->isLabelVisible());
      // Every slice keeps its count and share in the legend.
      const QList<QLegendMarker*> markers = frm.ctGrade->chart()->legend()->markers(pie);
      // The legend has one marker per slice with the slice's label, so a slice whose label is
      // hidden still shows its count and share there.
      QCOMPARE(markers.size(), pie->count());
      for (int i = 0; i < pie->count(); ++i)
        QCOMPARE(markers[i]->label(), pie->slices().at(i)->label());
    }
  }

  // Data changed elsewhere reaches the window only when it is activated after NotifyDataChanged;
  // activation alone keeps the old figures.
  void reloadsWhenActivatedAfterAChange() {
    FillStandardSchool(*FDb);
    TfrmAnalysis frm(*FDb);
    frm.show();
    frm.btnGradeAnalysis->click();
    frm.pcMain->setCurrentIndex(1);
    frm.btnGradeAnalysis->click();
    frm.pcMain->setCurrentIndex(0);

    // Somewhere else the unrated results are scored and a new term arrives.
    FDb->execute(
        "UPDATE TermScore SET ScoreGrade='及格' WHERE ScoreGrade IS NULL OR ScoreGrade=''");
    // One result of the other term moves into a new term, so the choice list grows from two
    // entries to three.
    FDb->execute(
        "UPDATE TermScore SET Term='2016-2017-1' WHERE ID=(SELECT MIN(ID) FROM TermScore "
        "WHERE Term=:T)",
        {{":T", kOtherTerm}});
    // The activation event is sent straight to the window, so the test decides exactly when it
    // arrives.
    QEvent activate(QEvent::WindowActivate);
    QApplication::sendEvent(&frm, &activate);
    QCOMPARE(ListRows(frm).at(2), QStringLiteral("及格,20,20.00%"));  // not told: unchanged
    NotifyDataChanged();
    QApplication::sendEvent(&frm, &activate);
    QCOMPARE(frm.cbTermOrYear->count(), 3);
    QCOMPARE(frm.cbTermOrYear->currentData().toString(), kTerm);  // the choice is kept
    // Five unrated results now count as 及格: 20 + 5 = 25 of 100, and 无成绩 falls from 20 to 15.
    QCOMPARE(ListRows(frm).at(2), QStringLiteral("及格,25,25.00%"));
    QCOMPARE(ListRows(frm).last(), QStringLiteral("无成绩,15,15.00%"));
    // The per-class table is refilled by the same refresh, not only the list.
    QCOMPARE(frm.dgClass->model()->index(1, 6).data().toInt(), 8);

    // The counted term is deleted: its results are no longer shown anywhere.
    FDb->execute("DELETE FROM TermScore WHERE Term=:T", {{":T", kTerm}});
    // After the chosen term is gone, the refresh drops it from the list and clears both result
    // views rather than keeping old figures.
    NotifyDataChanged();
    QApplication::sendEvent(&frm, &activate);
    QCOMPARE(frm.cbTermOrYear->count(), 2);
    QVERIFY(frm.spAnalysisGrade->isHidden());
    QCOMPARE(frm.dgClass->model(), nullptr);
  }

  // The per-class grid takes its headers from ClassTableColumns and has one row per class that has
  // results.
  void perClassTable() {
    FillStandardSchool(*FDb);
    TfrmAnalysis frm(*FDb);
    frm.pcMain->setCurrentIndex(1);
    frm.btnGradeAnalysis->click();
    QAbstractItemModel* m = frm.dgClass->model();
    QVERIFY(m);
    QCOMPARE(m->columnCount(), kClassColumnCount);
    for (int c = 0; c < kClassColumnCount; ++c)
      QCOMPARE(m->headerData(c, Qt::Horizontal).toString(), ClassTableColumns().at(c));
    QCOMPARE(m->rowCount(), 2);
    // The grid shows the class name with its comma and quotes as they are; quoting belongs only to
    // the CSV export.
    QCOMPARE(m->index(0, 0).data().toString(), QStringLiteral("高一(1)班,\"实验\""));
    QCOMPARE(m->index(1, 0).data().toString(), QStringLiteral("高一(3)班"));
    QCOMPARE(m->index(1, 2).data().toInt(), 10);
    QCOMPARE(m->index(1, 3).data().toString(), QStringLiteral("25.00%"));
    // One 统计 fills both pages, whichever is in view.
    QVERIFY(!frm.spAnalysisGrade->isHidden());
    QCOMPARE(ListRows(frm).first(), QStringLiteral("优秀,15,15.00%"));
    frm.rbByYear->setChecked(true);
    QCOMPARE(frm.dgClass->model(), nullptr);  // the counted term is no longer chosen
    frm.pcMain->setCurrentIndex(0);
    // Pressing 统计 on the first tab still fills the per-class table for the year.
    frm.btnGradeAnalysis->click();
    QVERIFY(frm.dgClass->model());
    QCOMPARE(frm.dgClass->model()->rowCount(), 2);
  }

  // The group box title and the combo's accessible name both follow the mode, the title with a
  // colon added.
  void choiceCaptionFollowsTheModeAndNamesTheList() {
    FillStandardSchool(*FDb);
    TfrmAnalysis frm(*FDb);
    for (const auto& [mode, caption] : {std::pair{frm.rbByYear, QStringLiteral("学年")},
                                        std::pair{frm.rbByTerm, QStringLiteral("学期")}}) {
      mode->setChecked(true);
      QCOMPARE(frm.gbTermOrYear->title(), caption + u':');
      QCOMPARE(frm.cbTermOrYear->accessibleName(), caption);
    }
  }

  // PieSliceColors gives one colour per rating, in the ratings' order.
  void pieSlicesTakeTheRatingColoursAllDistinct() {
    const QStringList grades = {"优秀", "良好", "及格", "不及格", "免测", "无成绩"};
    // The defaults paint 良好 and 及格 alike: the later one takes another colour.
    const std::vector<QColor> colors = PieSliceColors(grades);
    QCOMPARE(colors.size(), size_t(grades.size()));
    QCOMPARE(colors[0], QColor(0x49, 0xAD, 0x85));  // 优秀 as the grids show it
    QCOMPARE(colors[3], QColor(0xFF, 0, 0));        // 不及格
    // Every pair is compared once, i below j; a failure names the two ratings that clash.
    for (size_t i = 0; i < colors.size(); ++i)
      for (size_t j = i + 1; j < colors.size(); ++j)
        QVERIFY2(colors[i] != colors[j], qPrintable(grades[int(i)] + grades[int(j)]));
    // The pie on show uses them.
    FillStandardSchool(*FDb);
    TfrmAnalysis frm(*FDb);
    frm.btnGradeAnalysis->click();
    QPieSeries* pie = Pie(frm);
    // The slices take the same colours in the same order.
    QCOMPARE(pie->slices().at(0)->color(), colors[0]);
    QCOMPARE(pie->slices().at(3)->color(), colors[3]);
  }

  // Which export is offered depends on the widget the menu opens over, not on the one holding the
  // focus.
  void popupDecidesByTheControlItOpensOn() {
    FillStandardSchool(*FDb);
    TfrmAnalysis frm(*FDb);
    frm.show();
    frm.btnGradeAnalysis->click();
    // The focus stays on the list; the menu opened over the chart offers the picture.
    frm.lvGrade->setFocus();
    // pmExportPopup is called directly with the widget, as the context menu handler would pass it.
    frm.pmExportPopup(frm.ctGrade);
    QVERIFY(frm.actExportPicture->isEnabled());
    QVERIFY(!frm.actDataExport->isEnabled());
    frm.ctGrade->setFocus();
    frm.pmExportPopup(frm.lvGrade);
    QVERIFY(!frm.actExportPicture->isEnabled());
    QVERIFY(frm.actDataExport->isEnabled());
    // A real right click over the chart, the focus still on the list.
    frm.lvGrade->setFocus();
    bool pictureOnly = false;
    // The check runs from a zero-delay timer, which fires once events are processed, such as while
    // a menu opened by the emit is up; it then closes any open popup so the emit can return.
    QTimer::singleShot(0, &frm, [&] {
      pictureOnly = frm.actExportPicture->isEnabled() && !frm.actDataExport->isEnabled();
      if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
    });
    emit frm.ctGrade->customContextMenuRequested(QPoint(20, 20));
    QVERIFY(pictureOnly);
    // The grid, filled by the same 统计: its data, never a picture.
    frm.pcMain->setCurrentIndex(1);
    // The per-class grid offers only its data.
    frm.pmExportPopup(frm.dgClass);
    QVERIFY(frm.actDataExport->isEnabled());
    QVERIFY(!frm.actExportPicture->isEnabled());
  }

  // One 统计 fills the item and trend pages too; their charts follow the chosen group and
  // measure, and both save their CSV and a PNG.
  void itemAndTrendPages() {
    FillStandardSchool(*FDb);
    // The 优秀 year results get a lung value and score, so the item page has measured figures to
    // count.
    FDb->execute(
        QStringLiteral("UPDATE YearScore SET Lung=3000, SLung=90 WHERE ScoreGrade='优秀'"));
    TfrmAnalysis frm(*FDb);
    frm.resize(900, 700);
    frm.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frm));
    // Two pages beyond the grade list and the per-class grid.
    QCOMPARE(frm.pcMain->count(), 4);
    QCOMPARE(frm.pcMain->tabText(2), QStringLiteral("单项分析"));
    QCOMPARE(frm.pcMain->tabText(3), QStringLiteral("历年趋势"));
    frm.rbByYear->setChecked(true);
    frm.btnGradeAnalysis->click();
    QVERIFY(FMessages->shown.empty());
    // The expected table is built straight from the database for the same year; its CSV lines are
    // compared with the export further on.
    const TStatTable items = ItemAnalysisTable(*FDb, TAnalysisSubject::Year(kYear));
    QCOMPARE(frm.dgItem->rowCount(), int(items.rows.size()));
    QCOMPARE(frm.dgItem->horizontalHeaderItem(10)->text(), QStringLiteral("合格率"));
    QVERIFY(!frm.spItem->isHidden());
    // The fixture's classes are of a grade long past: the whole school only, 40 boys 优秀.
    frm.cbItemGrade->setCurrentText(QStringLiteral("全校"));
    frm.cbItemSex->setCurrentText(QStringLiteral("男"));
    auto* bars = qobject_cast<QBarSeries*>(frm.ctItem->chart()->series().value(0));
    QVERIFY(bars);
    QCOMPARE(bars->barSets().value(0)->count(), 6);
    QCOMPARE(bars->barSets().value(0)->at(0), 100.0);
    QCOMPARE(frm.dgTrend->rowCount(), 1);
    QCOMPARE(frm.dgTrend->item(0, 1)->text(), QStringLiteral("全校"));
    QCOMPARE(frm.dgTrend->item(0, 2)->text(), QStringLiteral("90"));
    auto* line = qobject_cast<QLineSeries*>(frm.ctTrend->chart()->series().value(0));
    QVERIFY(line);
    // The series is fetched again after the measure changes, since the chart may hold a new one.
    frm.cbTrendMeasure->setCurrentText(QStringLiteral("优秀率"));
    line = qobject_cast<QLineSeries*>(frm.ctTrend->chart()->series().value(0));
    QCOMPARE(line->at(0).y(), 44.45);  // 40 of 90, the rounding remainder to 优秀

    const QDir dir(FHome->path());
    frm.pcMain->setCurrentIndex(2);
    // The scripted answers are taken one per save prompt, in order: the CSV first, then the PNG.
    FFiles->saveAnswers = {dir.filePath("items.csv"), dir.filePath("items.png")};
    frm.actDataExport->trigger();
    QCOMPARE(ReadFile(dir.filePath("items.csv")),
             EncodeGbk(items.csvLines().join("\r\n") + "\r\n"));
    frm.actExportPicture->trigger();
    // A PNG file starts with the bytes 0x89 'P' 'N' 'G'.
    QVERIFY(ReadFile(dir.filePath("items.png")).startsWith("\x89PNG"));
    frm.pcMain->setCurrentIndex(3);
    FFiles->saveAnswers = {dir.filePath("trend.csv")};
    frm.actDataExport->trigger();
    QCOMPARE(ReadFile(dir.filePath("trend.csv")),
             EncodeGbk(TrendTable(*FDb).csvLines().join("\r\n") + "\r\n"));
    QVERIFY(FMessages->shown.empty());
  }

  // Each export goes through the scripted save prompt and is checked byte for byte: GBK text with
  // CR LF line ends for data, a real image for the chart.
  void exportsWriteCsvAndBmp() {
    FillStandardSchool(*FDb);
    TfrmAnalysis frm(*FDb);
    frm.resize(900, 700);
    frm.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frm));
    frm.btnGradeAnalysis->click();
    const QDir dir(FHome->path());

    FFiles->saveAnswers = {dir.filePath("grade.csv")};
    frm.actDataExport->trigger();
    // The prompt's title and filter tell a data export from a picture export.
    QCOMPARE(FFiles->titles.last(), QStringLiteral("导出数据"));
    QCOMPARE(FFiles->filters.last(), QStringLiteral("逗号分隔csv格式(*.csv)"));
    QCOMPARE(ReadFile(dir.filePath("grade.csv")),
             EncodeGbk("等级,人数,百分比\r\n优秀,15,15.00%\r\n良好,40,40.00%\r\n及格,20,20.00%\r\n"
                       "不及格,5,5.00%\r\n无成绩,20,20.00%\r\n"));

    frm.pcMain->setCurrentIndex(1);
    frm.btnGradeAnalysis->click();
    FFiles->saveAnswers = {dir.filePath("class.csv")};
    frm.actDataExport->trigger();
    const QList<QByteArray> lines = ReadFile(dir.filePath("class.csv")).split('\n');
    QCOMPARE(lines.size(), 4);  // header, two classes, nothing after the last CR LF
    // The name 高一(1)班,"实验" holds a comma and quotes, so the field is quoted and its inner quotes
    // doubled; shares are of the class's 60, e.g. 5 of 60 gives 8.33%.
    QCOMPARE(DecodeGbk(lines[1]),
             QStringLiteral("\"高一(1)班,\"\"实验\"\"\",60,5,8.33%,20,33.33%,15,25.00%,5,8.33%,0,"
                            "0.00%,15,25.00%\r"));

    frm.pcMain->setCurrentIndex(0);
    FFiles->saveAnswers = {dir.filePath("pie.bmp")};
    // A BMP file starts with "BM", and the saved image is the size of the chart widget.
    frm.actExportPicture->trigger();
    QCOMPARE(FFiles->titles.last(), QStringLiteral("导出图片"));
    QCOMPARE(FFiles->filters.last(), QStringLiteral("位图文件格式(*.bmp);;PNG图片(*.png)"));
    QVERIFY(ReadFile(dir.filePath("pie.bmp")).startsWith("BM"));
    QImage image(dir.filePath("pie.bmp"));
    QVERIFY(!image.isNull());
    QCOMPARE(image.size(), frm.ctGrade->size());

    // Cancelled: nothing written; unwritable: an error, the old file kept.
    FFiles->saveAnswers.clear();
    // An empty answer list acts as a cancelled prompt: no grade.csv.new is left behind.
    frm.actDataExport->trigger();
    QVERIFY(!QFile::exists(dir.filePath("grade.csv.new")));
    // A file in a folder that does not exist cannot be written, and each such export shows one
    // critical message.
    FFiles->saveAnswers = {dir.filePath("missing/grade.csv")};
    frm.actDataExport->trigger();
    QCOMPARE(FMessages->shown.size(), size_t(1));
    QCOMPARE(FMessages->shown[0].icon, QMessageBox::Critical);
    FFiles->saveAnswers = {dir.filePath("missing/pie.bmp")};
    frm.actExportPicture->trigger();
    QCOMPARE(FMessages->shown.size(), size_t(2));
    QCOMPARE(FMessages->shown[1].icon, QMessageBox::Critical);
    // A full disk: the picture and the data say so, the earlier files stay whole.
    const QByteArray picture = ReadFile(dir.filePath("pie.bmp"));
    const QByteArray data = ReadFile(dir.filePath("class.csv"));
    {
      // Inside this scope every save through TSaveFile fails after 100 bytes; the destructor lifts
      // it before the checks.
      const TDiskFullAfter full(100);
      FFiles->saveAnswers = {dir.filePath("pie.bmp")};
      frm.actExportPicture->trigger();
      frm.pcMain->setCurrentIndex(1);
      FFiles->saveAnswers = {dir.filePath("class.csv")};
      frm.actDataExport->trigger();
    }
    // Two more messages, one per failed export, each carrying the system's full-disk text.
    QCOMPARE(FMessages->shown.size(), size_t(4));
    QVERIFY2(FMessages->shown[2].text.contains(DiskFullText()),
             qPrintable(FMessages->shown[2].text));
    QVERIFY2(FMessages->shown[3].text.contains(DiskFullText()),
             qPrintable(FMessages->shown[3].text));
    // The failed saves left the earlier files exactly as they were.
    QCOMPARE(ReadFile(dir.filePath("pie.bmp")), picture);
    QCOMPARE(ReadFile(dir.filePath("class.csv")), data);
  }
};

// QTEST_MAIN creates the application and runs each private slot as a test, with init before and
// cleanup after each one.
QTEST_MAIN(TestFrmAnalysis)
#include "test_frmanalysis.moc"
