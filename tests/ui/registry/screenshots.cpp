// Renders the class and student windows (inside the main window, on a small school) and their
// dialogs to PNG files, for looking at them: ui_registry_screenshots <output folder>.
// Run it on a real display or under Xvfb.
#include <QDir>
#include <QMdiSubWindow>
#include <QTest>
#include <QTreeWidget>

#include "core/config/config.h"
#include "core/data/dm.h"
#include "schoolfixture.h"
#include "testhome.h"
#include "ui/app/application.h"
#include "ui/app/mainwindow.h"
#include "ui/common/gradeclasstree.h"
#include "ui/common/querytablemodel.h"
#include "ui/registry/frmclassmanage.h"
#include "ui/registry/frmeditclass.h"
#include "ui/registry/frmeditstudent.h"
#include "ui/registry/frmliuji.h"
#include "ui/registry/frmstudentmanage.h"

namespace {

void Save(QWidget* w, const QString& dir, const char* name) {
  // The wait lets pending layout and paint events settle before the grab. A failed save only
  // warns, so the other shots are still taken.
  QTest::qWait(300);
  const QString file = QDir(dir).filePath(QLatin1String(name));
  if (!w->grab().save(file)) qWarning("cannot write %s", qPrintable(file));
}

}  // namespace

int main(int argc, char** argv) {
  TApplication app(argc, argv);
  // With no argument the PNG files go to the current folder.
  const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
  QDir().mkpath(out);
  TTestHome home;
  TConfig().setSchoolName(QStringLiteral("示例第一中学"));
  for (const char* tip : {"2001", "2002", "3001", "3002"}) TConfig().DisableTip(QLatin1String(tip));
  {
    TfrmMain frm;
    MakeFixtureSchool(PubConn());
    frm.resize(1280, 800);
    frm.show();
    if (!QTest::qWaitForWindowExposed(&frm)) qWarning("the window was not shown");

    frm.actClassManage->trigger();
    auto* classes =
        qobject_cast<TfrmClassManage*>(frm.childWindow(TChildKind::ClassManage)->widget());
    classes->tvAcademy->expandAll();
    // Selecting the root fills the grid with every class before the shot.
    classes->tvAcademy->setCurrentItem(classes->tvAcademy->root());
    Save(&frm, out, "classmanage.png");

    // The same editor is captured twice: here with its class panel, below with its academy panel.
    TfrmEditClass editClass(classes, classes->Connection());
    editClass.setShowClassPanel(true);
    editClass.setEditCode(QStringLiteral("C101"));
    editClass.show();
    Save(&editClass, out, "editclass.png");
    // Each dialog is hidden before the next one is shown, so only one is on screen at a time.
    editClass.hide();
    TfrmEditClass editAcademy(classes, classes->Connection());
    editAcademy.setShowClassPanel(false);
    editAcademy.show();
    Save(&editAcademy, out, "editacademy.png");
    editAcademy.hide();

    frm.actStudentManage->trigger();
    auto* students =
        qobject_cast<TfrmStudentManage*>(frm.childWindow(TChildKind::StudentManage)->widget());
    students->tvClass->expandAll();
    students->tvClass->setCurrentItem(students->tvClass->root());
    Save(&frm, out, "studentmanage.png");

    // The editor is loaded with an existing student so its fields are filled in the shot.
    TfrmEditStudent editStudent(students, students->Connection());
    editStudent.setEditCode(QStringLiteral("S101"));
    editStudent.show();
    Save(&editStudent, out, "editstudent.png");
    editStudent.hide();

    TfrmLiuJi liuji(students, students->Connection());
    liuji.setOperateStudent(QStringLiteral("S101"));
    liuji.show();
    Save(&liuji, out, "liuji.png");
    liuji.hide();
  }
  return 0;
}
