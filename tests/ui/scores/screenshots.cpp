// Renders the term and year score windows on a generated school (with coloured rows), the entry
// dialog while a value is being typed and the report export dialog to PNG files:
//   scores_screenshots <output folder>. Run it on a real display or under Xvfb.
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QTest>
#include <QTreeWidget>

#include "core/config/config.h"
#include "core/data/dm.h"
#include "core/scoring/mergescore.h"
#include "core/terms/terms.h"
#include "generator.h"
#include "testhome.h"
#include "ui/app/application.h"
#include "ui/common/gradeclasstree.h"
#include "ui/common/querytablemodel.h"
#include "ui/scores/frmedittermscore.h"
#include "ui/scores/frmexportreport.h"
#include "ui/scores/frmtermscoremanage.h"
#include "ui/scores/frmyearscoremanage.h"

namespace {

void Save(QWidget* w, const QString& dir, const char* name) {
  QTest::qWait(300);
  const QString file = QDir(dir).filePath(QLatin1String(name));
  if (!w->grab().save(file)) qWarning("cannot write %s", qPrintable(file));
}

}  // namespace

int main(int argc, char** argv) {
  TApplication app(argc, argv);
  const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
  QDir().mkpath(out);
  TTestHome home;
  const int year = QDate::currentDate().year();
  TGeneratorOptions options;
  options.students = 300;
  options.year = year;
  options.scored = true;
  GenerateHome(home.path(), BuildAppDir(), options, true);
  TConfig config;
  config.setSchoolName(QStringLiteral("示范高级中学"));
  // Every rating in a colour of its own, so that the picture shows each of them.
  config.setLiangHaoColor(0x8B0000);  // dark blue
  config.setJiGeColor(0x0066CC);      // orange
  config.DisableTip(QStringLiteral("2001"));
  config.DisableTip(QStringLiteral("2002"));
  SetCurrentImportTerm(TermsOfYear(year).second);
  TDM dm(home.path());
  {
    const auto [begin, end] = TermsOfYear(year);
    TMergeRun(year, begin, end).Execute(dm.PubConn());
  }
  {
    TfrmTermScoreManage term(PubConn());
    term.resize(1280, 720);
    term.show();
    if (!QTest::qWaitForWindowExposed(&term)) qWarning("the term window was not shown");
    term.tvClass->setCurrentItem(term.tvClass->root()->child(0));
    term.dbgScore->selectRow(2);
    Save(&term, out, "term-window.png");

    TfrmEditTermScore edit(&term, term.Connection());
    edit.setEditStudentCode(term.dbgScore->currentValue(QStringLiteral("Code")).toString());
    edit.setEditTerm(term.dbgScore->currentValue(QStringLiteral("Term")).toString());
    edit.show();
    edit.edtLung->setFocus();
    edit.edtLung->selectAll();
    QTest::keyClicks(edit.edtLung, QStringLiteral("36"));
    Save(&edit, out, "entry-dialog.png");
    edit.reject();

    TfrmYearScoreManage yearWindow(PubConn());
    yearWindow.resize(1280, 720);
    yearWindow.show();
    if (!QTest::qWaitForWindowExposed(&yearWindow)) qWarning("the year window was not shown");
    Save(&yearWindow, out, "year-window.png");

    TfrmExportReport report(&yearWindow, yearWindow.Connection());
    report.setYear(year);
    report.show();
    report.edtFileName->setText(home.file(QStringLiteral("上报成绩.xls")));
    Save(&report, out, "report-dialog.png");
  }
  return 0;
}
