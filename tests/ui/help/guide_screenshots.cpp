// Takes the user guide's pictures from the real windows on an example school:
//   guide_screenshots <folder>   (scripts/guide-screenshots.sh runs it under Xvfb into
//   docs/guide/images). Each window is grabbed at a fixed size, as 256-colour PNG to keep the
//   guide small.
#include <QApplication>
#include <QDir>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include "core/config/config.h"
#include "core/data/dm.h"
#include "core/data/safetycopy.h"
#include "core/import/scorechecker.h"
#include "core/scores/teststatus.h"
#include "core/scoring/mergescore.h"
#include "core/terms/terms.h"
#include "core/upload/uploadcheck.h"
#include "core/workbook/workbook.h"
#include "generator.h"
#include "testhome.h"
#include "ui/analysis/frmanalysis.h"
#include "ui/app/application.h"
#include "ui/app/mainwindow.h"
#include "ui/common/dialogs.h"
#include "ui/common/gradeclasstree.h"
#include "ui/common/querytablemodel.h"
#include "ui/help/frmhelp.h"
#include "ui/help/help.h"
#include "ui/import/importflow.h"
#include "ui/maintenance/initdata.h"
#include "ui/maintenance/restoredata.h"
#include "ui/maintenance/setup.h"
#include "ui/registry/frmclassmanage.h"
#include "ui/registry/frmeditclass.h"
#include "ui/registry/frmeditstudent.h"
#include "ui/registry/frmliuji.h"
#include "ui/registry/frmstudentmanage.h"
#include "ui/registry/frmteststatus.h"
#include "ui/scores/frmeditretest.h"
#include "ui/scores/frmedittermscore.h"
#include "ui/scores/frmexportreport.h"
#include "ui/scores/frmtermscoremanage.h"
#include "ui/scores/frmyearscoremanage.h"
#include "ui/scoring/frmmergescore.h"
#include "ui/upload/frmgraduation.h"
#include "ui/upload/frmuploadcheck.h"

namespace {

// Folder the pictures go to; main sets it from the first argument or the current folder before
// anything is saved.
QString gOut;
const QSize kWindowSize(1100, 660);

// Waits so the window can finish laying out and painting, then grabs it and reduces it to an 8-bit
// indexed image with threshold dithering. PNG quality 0 asks Qt for the strongest compression. A
// failed write only warns and the run goes on.
void Save(QWidget* w, const char* name) {
  QTest::qWait(400);
  const QImage image =
      w->grab().toImage().convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither);
  const QString file = QDir(gOut).filePath(QLatin1String(name) + QStringLiteral(".png"));
  if (!image.save(file, "PNG", 0)) qWarning("cannot write %s", qPrintable(file));
}

// Grabs the next modal dialog once it is up, then closes it; the caller starts the modal loop.
void SaveNextModal(const char* name) {
  // Lives on the heap and is not tied to the caller's scope, because the caller's next call blocks
  // in the modal loop. If no modal ever appears, it keeps polling every 50 ms and is never
  // deleted. name is kept as a pointer, so it must outlive the timer; string literals do.
  auto* timer = new QTimer;
  QObject::connect(timer, &QTimer::timeout, [timer, name] {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal) return;
    timer->stop();
    timer->deleteLater();
    Save(modal, name);
    // Closing the modal ends the loop that the caller started, so its blocking call returns.
    modal->close();
  });
  timer->start(50);
}

// Opens the child window of kind and returns its widget cast to T, or null when the widget is not
// a T.
template <class T>
T* Child(TfrmMain& frm, TChildKind kind) {
  frm.openChild(kind);
  return qobject_cast<T*>(frm.childWindow(kind)->widget());
}

// A score sheet of three rows, two of them with the faults the import page explains.
QString FaultySheet(const QString& folder, const QString& goodCode) {
  // Row 0 holds 学号, 姓名 and the item column titles. Rows 1 to 3 each get a code, a name and eight
  // numbers written at columns 2 to 9, so they line up with the titles only when ItemColumns() has
  // eight entries.
  TXlsWriter xls;
  const QStringList titles =
      QStringList{QStringLiteral("学号"), QStringLiteral("姓名")} + TScoreChecker::ItemColumns();
  for (int c = 0; c < titles.size(); ++c) xls.writeText(0, c, titles[c]);
  // The second row uses a code other than goodCode. The third repeats goodCode, and its first item
  // is 1.70 where the other rows are near 170.
  const QStringList codes = {goodCode, QStringLiteral("20259999"), goodCode};
  const double values[3][8] = {{172.5, 61.2, 4200, 7.6, 2.35, 15.2, 3.52, 9},
                               {168.0, 58.0, 3900, 7.9, 2.20, 11.0, 3.75, 6},
                               {1.70, 60.0, 4100, 7.4, 2.40, 13.1, 3.40, 12}};
  for (int r = 0; r < 3; ++r) {
    xls.writeText(r + 1, 0, codes[r]);
    xls.writeText(r + 1, 1, QStringLiteral("示例学生"));
    for (int c = 0; c < 8; ++c) xls.writeNumber(r + 1, c + 2, values[r][c]);
  }
  // Written into folder under a fixed name, so a second call replaces the file.
  const QString file = QDir(folder).filePath(QStringLiteral("成绩.xls"));
  xls.save(file);
  return file;
}

}  // namespace

int main(int argc, char** argv) {
  TApplication app(argc, argv);
  // A message box would stop the run; the ones that came are listed at the end.
  auto scripted = std::make_unique<TScriptedMessages>();
  // Ownership passes to SetMessages; this raw pointer stays valid while that object is installed
  // and is read at the end to list what was shown.
  TScriptedMessages* messages = scripted.get();
  SetMessages(std::move(scripted));
  gOut = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
  QDir().mkpath(gOut);
  TTestHome home;
  const int year = QDate::currentDate().year();
  TGeneratorOptions options;
  options.students = 360;
  options.classSize = 40;
  options.year = year;
  options.scored = true;
  // 360 scored students in classes of 40, for the current year, in the temporary home.
  GenerateHome(home.path(), BuildAppDir(), options, true);
  QFile::copy(QStringLiteral(BRENLOW_APP_DIR "/ClientRes.rcc"), home.file("ClientRes.rcc"));
  TConfig config;
  config.setSchoolName(QStringLiteral("示范高级中学"));
  // The import term is the second of the year's two terms, the same one SetCurrentImportTerm gets
  // below.
  config.setImportTerm(TermsOfYear(year).second);
  for (const char* tip : {"2001", "2002"}) config.DisableTip(QLatin1String(tip));
  THelp::SetDeliveredFolder(QStringLiteral(BRENLOW_APP_DIR "/help"));

  TfrmMain frm;
  // Exits with 1 when the main window ended its own start-up.
  if (frm.terminated()) return 1;
  {
    const auto [begin, end] = TermsOfYear(year);
    // Merges the year's two terms into year results so the year, report and upload windows have
    // data to show.
    TMergeRun(year, begin, end).Execute(PubConn());
  }
  SetCurrentImportTerm(TermsOfYear(year).second);
  frm.resize(kWindowSize);
  frm.show();
  // Only warns, so a slow display still yields pictures, though possibly of an unexposed window.
  if (!QTest::qWaitForWindowExposed(&frm)) qWarning("the main window was not shown");
  Save(&frm, "main");

  // Registry.
  auto* classes = Child<TfrmClassManage>(frm, TChildKind::ClassManage);
  classes->tvAcademy->expandAll();
  classes->tvAcademy->setCurrentItem(classes->tvAcademy->root());
  classes->dbClass->selectRow(0);
  Save(&frm, "classes");
  {
    // Each dialog is a local shown without exec, so Save can grab it without a modal loop, and it
    // is destroyed when its block ends.
    TfrmEditClass dlg(classes, classes->Connection());
    dlg.setShowClassPanel(true);
    dlg.setEditCode(classes->dbClass->currentValue(QStringLiteral("Code")).toString());
    dlg.show();
    Save(&dlg, "class-editor");
  }
  // Each child window is closed before the next one opens, so every frame picture shows a single
  // child.
  frm.childWindow(TChildKind::ClassManage)->close();

  auto* students = Child<TfrmStudentManage>(frm, TChildKind::StudentManage);
  // The first grandchild of the tree's root; the tree must have at least that depth.
  QTreeWidgetItem* firstClass = students->tvClass->root()->child(0)->child(0);
  students->tvClass->expandAll();
  students->tvClass->setCurrentItem(firstClass);
  students->dbgStudent->selectRow(1);
  Save(&frm, "students");
  // Reused for the editors, the exemption record and as the good code in the import sheet.
  const QString studentCode = students->dbgStudent->currentValue(QStringLiteral("Code")).toString();
  {
    TfrmEditStudent dlg(students, students->Connection());
    dlg.setEditCode(studentCode);
    dlg.show();
    Save(&dlg, "student-editor");
  }
  {
    TfrmLiuJi dlg(students, students->Connection());
    dlg.setOperateStudent(studentCode);
    dlg.show();
    Save(&dlg, "grade-repeat");
  }
  {
    // A record to show; removed again so that the later pictures stay as they were.
    TTestStatus record;
    record.studentCode = studentCode;
    record.year = year;
    record.status = ExemptText();
    record.reason = TestStatusReasons().at(1);
    record.approvedDate = QStringLiteral("%1-09-10").arg(year);
    record.note = QStringLiteral("残疾证明已存档");
    SaveTestStatus(PubConn(), record);
    TfrmTestStatus dlg(
        students, PubConn(), studentCode,
        students->dbgStudent->currentValue(QStringLiteral("StudentName")).toString());
    dlg.show();
    Save(&dlg, "exemptions");
    // Deleted by the same code and year it was saved under.
    DeleteTestStatus(PubConn(), studentCode, year);
  }
  {
    // Must come before RunSpreadsheetImport, which blocks in the import's modal dialog; the timer
    // grabs that dialog and closes it so the call returns.
    SaveNextModal("import");
    RunSpreadsheetImport(students, TImportKind::Scores, FaultySheet(home.path(), studentCode),
                         PubConn());
  }
  frm.childWindow(TChildKind::StudentManage)->close();

  // Scores.
  auto* term = Child<TfrmTermScoreManage>(frm, TChildKind::TermScore);
  term->tvClass->setCurrentItem(term->tvClass->root()->child(0));
  // Third row, so the entry dialog below opens on that row's student and term.
  term->dbgScore->selectRow(2);
  Save(&frm, "term");
  {
    TfrmEditTermScore dlg(term, term->Connection());
    dlg.setEditStudentCode(term->dbgScore->currentValue(QStringLiteral("Code")).toString());
    dlg.setEditTerm(term->dbgScore->currentValue(QStringLiteral("Term")).toString());
    dlg.show();
    Save(&dlg, "term-entry");
  }
  {
    TfrmMergeScore dlg(term, PubConn());
    dlg.show();
    Save(&dlg, "merge");
  }
  frm.childWindow(TChildKind::TermScore)->close();

  auto* yearWindow = Child<TfrmYearScoreManage>(frm, TChildKind::YearScore);
  yearWindow->tvClass->setCurrentItem(yearWindow->tvClass->root()->child(0));
  Save(&frm, "year");
  {
    // Selected before the dialog is built, because the dialog takes its student code from the
    // current row.
    yearWindow->dbgScore->selectRow(0);
    TfrmEditRetest dlg(yearWindow, PubConn(),
                       yearWindow->dbgScore->currentValue(QStringLiteral("Code")).toString(), year);
    dlg.setValues({168.0f, 60.5f, 3600, 7.9f, 2.15f, 9.5f, 3.55f, 6});
    dlg.show();
    Save(&dlg, "retest");
  }
  {
    TfrmExportReport dlg(yearWindow, yearWindow->Connection());
    dlg.setYear(year);
    dlg.show();
    dlg.edtFileName->setText(QDir::toNativeSeparators(
        QDir::home().filePath(QStringLiteral("%1年度上报成绩.xls").arg(year))));
    Save(&dlg, "report");
  }
  {
    // The dialog shows the results CheckUpload computed for the year before the dialog was built.
    TfrmUploadCheck dlg(yearWindow, CheckUpload(PubConn(), year, false), year);
    dlg.resize(760, 420);
    dlg.show();
    Save(&dlg, "upload-check");
  }
  {
    TfrmGraduation dlg(yearWindow, year, PubConn());
    dlg.resize(860, 420);
    dlg.show();
    Save(&dlg, "graduation");
  }
  frm.childWindow(TChildKind::YearScore)->close();

  auto* analysis = Child<TfrmAnalysis>(frm, TChildKind::ScoreAnalysis);
  // Runs the grade analysis so the picture shows results rather than an empty window.
  analysis->btnGradeAnalysis->click();
  Save(&frm, "analysis");
  frm.childWindow(TChildKind::ScoreAnalysis)->close();

  // Maintenance and help.
  {
    TfrmSetup dlg(&frm);
    dlg.show();
    Save(&dlg, "setup");
  }
  {
    TfrmInitData dlg(&frm, *TDM::instance());
    dlg.show();
    Save(&dlg, "init-data");
  }
  {
    // Something to choose from: a safety copy as the class upgrade writes one, and the day's
    // backup.
    WriteSafetyCopy(PubConn(), TDM::instance()->backupDir(), QStringLiteral("upgrade"));
    // Together with the safety copy above, gives the restore dialog two entries to list.
    TDM::instance()->backup();
    TfrmRestoreData dlg(&frm, *TDM::instance());
    dlg.show();
    Save(&dlg, "restore");
  }
  // Opens the help window on the term score page; Existing returns that window, which is resized,
  // grabbed and then deleted.
  ShowHelp(QStringLiteral("frmTermScoreManage"), &frm);
  TfrmHelp* help = TfrmHelp::Existing();
  help->resize(960, 600);
  Save(help, "help");
  delete help;
  for (const auto& shown : messages->shown)
    qWarning("message %s: %s", qPrintable(shown.caption), qPrintable(shown.text));
  // Any message box during the run makes the exit code 1, after each one has been listed as a
  // warning.
  return messages->shown.empty() ? 0 : 1;
}
