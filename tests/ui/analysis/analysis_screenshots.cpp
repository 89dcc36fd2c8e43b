// Renders the analysis window to PNG files for looking at the pie and the per-class table:
// analysis_screenshots <output folder>. Run it under Xvfb or on a real display.
#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include "analysisfixture.h"
#include "core/data/database.h"
#include "testhome.h"
#include "ui/analysis/frmanalysis.h"

using namespace analysisfixture;

namespace {

void Save(QWidget* w, const QString& dir, const QString& name) {
  QTest::qWait(300);
  const QString file = QDir(dir).filePath(name);
  if (!w->grab().save(file)) qWarning("cannot write %s", qPrintable(file));
}

// Classes of a usual year, and a year where almost everyone passes (three thin slices).
void Render(const QString& out, const QString& name, std::initializer_list<TClassSpec> classes) {
  TTestHome home;
  TDatabase db(home.file(QStringLiteral("Brenlow.db")));
  FillSchool(db, classes);
  TfrmAnalysis frm(db);
  frm.resize(1280, 800);
  frm.show();
  if (!QTest::qWaitForWindowExposed(&frm)) qWarning("window not exposed");
  frm.btnGradeAnalysis->click();
  Save(&frm, out, name + QStringLiteral("-pie.png"));
  frm.pcMain->setCurrentIndex(1);
  frm.btnGradeAnalysis->click();
  Save(&frm, out, name + QStringLiteral("-classes.png"));
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
  QDir().mkpath(out);
  Render(out, QStringLiteral("usual"),
         {{"3101", "高一(1)班", 52, {3, 10, 33, 4, 2}, {}},
          {"3102", "高一(2)班", 50, {2, 12, 30, 6, 0}, {}},
          {"3103", "高一(3)班,\"实验班\"", 48, {5, 9, 28, 3, 3}, {}},
          {"3201", "高二(1)班", 45, {1, 8, 30, 6, 0}, {}},
          {"3301", "高三(1)班理科实验班（特长生）", 47, {2, 7, 31, 5, 2}, {}}});
  Render(out, QStringLiteral("thin"),
         {{"3101", "高一(1)班", 100, {1, 1, 96, 2, 0}, {}},
          {"3102", "高一(2)班", 100, {0, 2, 97, 1, 0}, {}}});
  return 0;
}
