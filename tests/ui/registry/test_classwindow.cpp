/*
 * Drives the class-management window and its class editor against a fixture school.
 * TRegistrySchool scripts the message boxes, file dialogs and shell opens. Each test builds its
 * own fixture and window, triggers an action or fills the editor and presses OK. It then checks
 * the recorded messages and the SchoolClass, Student and TermScore rows left behind. Modal editors
 * are answered by WhenModal callbacks registered before the triggering action. RunClassWindowTests
 * runs both test classes and sums their failures for main.
 */
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QToolBar>
#include <QtTest>

#include "core/data/dm.h"
#include "registryui.h"
#include "ui/common/datachanged.h"
#include "ui/common/gradeclasstree.h"
#include "ui/common/querytablemodel.h"
#include "ui/registry/frmclassmanage.h"
#include "ui/registry/frmeditclass.h"

namespace {

// Separators become "-" so a menu's whole layout, separators included, compares as one list.
QStringList Captions(const QList<QAction*>& actions) {
  QStringList out;
  for (QAction* a : actions) out << (a->isSeparator() ? QStringLiteral("-") : a->text());
  return out;
}

// Reads the Code field of every grid row through the query model and sorts the list, so checks do
// not depend on the grid's current sort.
QStringList SortedGridCodes(TQueryGrid* grid) {
  QStringList out;
  for (int r = 0; r < grid->model()->rowCount(); ++r)
    out << grid->queryModel()->fieldValue(r, QStringLiteral("Code")).toString();
  out.sort();
  return out;
}

// The code defaults to empty, which is how the root node is looked up.
void Select(TGradeClassTree* tv, TGradeClassTree::TLevel level, const QString& code = {}) {
  tv->setCurrentItem(tv->findNode(level, code));
}

}  // namespace

class TestClassWindow : public QObject {
  Q_OBJECT

 private slots:
  // Checks the menu layouts, the grid header, and how the tree selection filters the grid. Nothing
  // is listed before a selection; the root lists the academy and all four classes; grade 31 lists
  // C101 and C102; a class node lists nothing.
  void layoutTreeAndGrid() {
    TRegistrySchool s;
    TfrmClassManage frm(PubConn());
    QCOMPARE(frm.windowTitle(), QStringLiteral("班级管理"));
    QCOMPARE(Captions(frm.operationsMenu()->actions()),
             (QStringList{"新增院系", "-", "新增班级", "修改班级", "删除班级", "-",
                          "下载导入模板(&D)", "导入本校班级资料", "导出教育部班级上报资料"}));
    QCOMPARE(Captions(frm.pmIO->actions()),
             (QStringList{"下载导入模板(&D)", "-", "导入本校班级资料", "导出教育部班级上报资料"}));
    QCOMPARE(frm.dbClass->model()->headerData(1, Qt::Horizontal).toString(),
             QStringLiteral("班级名称"));

    QCOMPARE(frm.tvAcademy->root()->childCount(), 3);
    // No node is current yet, so the grid starts empty.
    QCOMPARE(frm.spRecord->text(), QStringLiteral("记录数:0"));
    Select(frm.tvAcademy, TGradeClassTree::kRoot);
    QCOMPARE(SortedGridCodes(frm.dbClass), (QStringList{"A01", "C101", "C102", "C201", "C301"}));
    QCOMPARE(frm.spRecord->text(), QStringLiteral("记录数:5"));
    Select(frm.tvAcademy, TGradeClassTree::kGrade, QStringLiteral("31"));
    QCOMPARE(SortedGridCodes(frm.dbClass), (QStringList{"C101", "C102"}));
    Select(frm.tvAcademy, TGradeClassTree::kClass, QStringLiteral("C101"));
    QCOMPARE(frm.dbClass->recordCount(), 0);
    QCOMPARE(frm.spRecord->text(), QStringLiteral("记录数:0"));
  }

  // With no grid row chosen, edit refuses with one message and delete shows nothing further.
  void editAndDeleteNeedARow() {
    TRegistrySchool s;
    TfrmClassManage frm(PubConn());
    frm.actEditClass->trigger();
    QCOMPARE(s.ui.messages->shown.size(), size_t(1));
    QCOMPARE(s.ui.messages->shown[0].caption, QStringLiteral("操作"));
    QCOMPARE(s.ui.messages->shown[0].text,
             QStringLiteral("请在表格中选择需要修改的班级信息后进行操作"));
    frm.actDelClass->trigger();
    // Still one message: delete without a row adds none of its own.
    QCOMPARE(s.ui.messages->shown.size(), size_t(1));
  }

  // Each row gives a tree node and the grade the editor must preselect. C201 is not in grade 31
  // (see layoutTreeAndGrid), yet the class-node row still expects 高一. So only a grade node changes
  // the preselection; 高一 is stored as 31 and 高三 as 33.
  void newClassTakesTheSelectedGrade_data() {
    QTest::addColumn<int>("level");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("grade");
    QTest::newRow("root") << int(TGradeClassTree::kRoot) << QString() << "高一";
    QTest::newRow("grade node") << int(TGradeClassTree::kGrade) << "33"
                                << "高三";
    QTest::newRow("class node") << int(TGradeClassTree::kClass) << "C201"
                                << "高一";
  }
  void newClassTakesTheSelectedGrade() {
    QFETCH(int, level);
    QFETCH(QString, code);
    QFETCH(QString, grade);
    TRegistrySchool s;
    TfrmClassManage frm(PubConn());
    Select(frm.tvAcademy, TGradeClassTree::TLevel(level), code);
    QString shown;
    // Registered before the trigger, this runs once the editor is modal. It records the
    // preselected grade, enters a space-padded code and a name, and presses OK.
    WhenModal([&shown](QWidget* w) {
      auto* dlg = qobject_cast<TfrmEditClass*>(w);
      shown = dlg->cbGrade->currentText();
      dlg->edtClassCode->setText(QStringLiteral(" N1 "));
      dlg->edtClassName->setText(QStringLiteral("新班"));
      ClickButton(dlg, "btnOK");
    });
    frm.actNewClass->trigger();
    QCOMPARE(shown, grade);
    // The stored code is trimmed to N1 with parent 00. The grade is 33 when 高三 was preselected and
    // 31 otherwise.
    QCOMPARE(
        s.text(QStringLiteral("Select ParentCode||'|'||Grade From SchoolClass Where Code='N1'")),
        QStringLiteral("00|") + (grade == QStringLiteral("高三") ? "33" : "31"));
    // The grid shows it where it belongs; the tree only after its next load.
    QCOMPARE(frm.tvAcademy->findNode(TGradeClassTree::kClass, QStringLiteral("N1")), nullptr);
    // Only the root view lists every class, so only there must N1 appear in the grid.
    if (level == TGradeClassTree::kRoot) QVERIFY(SortedGridCodes(frm.dbClass).contains("N1"));
  }

  // Grade 33 holds only C301, so the grid's first row is that class.
  void deleteAsksAndTakesStudentsAlong() {
    TRegistrySchool s;
    TfrmClassManage frm(PubConn());
    Select(frm.tvAcademy, TGradeClassTree::kGrade, QStringLiteral("33"));
    frm.dbClass->setCurrentIndex(frm.dbClass->model()->index(0, 0));
    // One No is scripted for the first confirmation. The second trigger, as its comment says, goes
    // ahead.
    s.ui.messages->answers = {QMessageBox::No};
    frm.actDelClass->trigger();
    QCOMPARE(s.count(QStringLiteral("Select Count(*) From SchoolClass Where Code='C301'")), 1);
    const auto& ask = s.ui.messages->shown.at(0);
    QCOMPARE(ask.caption, QStringLiteral("删除"));
    QCOMPARE(ask.defaultButton, QMessageBox::No);
    QCOMPARE(ask.text, QStringLiteral("删除班级将清除班级下面所有人员以及人员的所有成绩信息，"
                                      "是否继续删除？"));
    // The data-changed generation is read first so a rise proves the delete announced a change.
    const quint64 before = TDataChanged::instance().generation();
    frm.actDelClass->trigger();  // Yes
    QCOMPARE(s.count(QStringLiteral("Select Count(*) From SchoolClass Where Code='C301'")), 0);
    // S301's scores are removed together with its class.
    QCOMPARE(s.count(QStringLiteral("Select Count(*) From TermScore Where StudentCode='S301'")), 0);
    // The grid for grade 33 reloads empty once its only class is gone.
    QCOMPARE(frm.dbClass->recordCount(), 0);
    QVERIFY(TDataChanged::instance().generation() > before);
  }

  // Upgrade moves each class one grade up after writing a zip into the home's Backup folder.
  // Refusing leaves both grades and Backup untouched. After Yes, C101 and C102 go 31→32 and C201
  // goes 32→33. C301, already at 33, leaves; the academy A01 stays at 41.
  void upgradeWritesASafetyCopyFirst() {
    TRegistrySchool s;
    TfrmClassManage frm(PubConn());
    const QDir backup(s.home.file(QStringLiteral("Backup")));
    s.ui.messages->answers = {QMessageBox::No};
    frm.actUpgrade->trigger();
    QCOMPARE(s.count(QStringLiteral("Select Count(*) From SchoolClass Where Grade=33")), 1);
    QVERIFY(backup.entryList({QStringLiteral("*.zip")}).isEmpty());
    const auto& ask = s.ui.messages->shown.at(0);
    QCOMPARE(ask.caption, QStringLiteral("班级升级"));
    QCOMPARE(ask.defaultButton, QMessageBox::No);
    // The question names the backup folder in native separators.
    QVERIFY(ask.text.contains(QDir::toNativeSeparators(backup.path())));
    QVERIFY(ask.text.endsWith(QStringLiteral("\n是否现在继续升级？")));

    frm.actUpgrade->trigger();  // Yes
    QCOMPARE(backup.entryList({QStringLiteral("*.zip")}).size(), 1);
    QCOMPARE(s.text(QStringLiteral("Select group_concat(Code||'='||Grade) From (Select * From "
                                   "SchoolClass Order By Code)")),
             QStringLiteral("A01=41,C101=32,C102=32,C201=33"));
    QCOMPARE(frm.dbClass->recordCount(), 4);
    // The first grade node remains but has no classes, since both grade-31 classes moved up.
    QCOMPARE(frm.tvAcademy->root()->child(0)->childCount(), 0);
    QCOMPARE(s.ui.messages->shown.back().text, QStringLiteral("升级操作已完成,请查看新数据!"));
    // The action is usable again after a completed upgrade.
    QVERIFY(frm.actUpgrade->isEnabled());
  }

  void failedUpgradeChangesNothing() {
    TRegistrySchool s;
    TfrmClassManage frm(PubConn());
    // The trigger aborts any grade update with the text 失败, which must reach the error message
    // after its prefix.
    PubConn().exec(
        QStringLiteral("CREATE TRIGGER Fail BEFORE UPDATE OF Grade ON SchoolClass "
                       "BEGIN SELECT RAISE(ABORT, '失败'); END;"));
    frm.actUpgrade->trigger();
    QCOMPARE(s.ui.messages->shown.back().caption, QStringLiteral("升级"));
    QCOMPARE(s.ui.messages->shown.back().text, QStringLiteral("升级操作发生异常错误:失败"));
    // The class in grade 33 and its student S301 both survive the aborted upgrade.
    QCOMPARE(s.count(QStringLiteral("Select Count(*) From SchoolClass Where Grade=33")), 1);
    QCOMPARE(s.count(QStringLiteral("Select Count(*) From Student Where Code='S301'")), 1);
    QVERIFY(frm.actUpgrade->isEnabled());
  }

  // An existing file at the chosen path keeps its contents, and the shell still opens that path.
  void templateIsNeverCopiedOverAFile() {
    TRegistrySchool s;
    TfrmClassManage frm(PubConn());
    const QString target = s.home.file(QStringLiteral("mine.xls"));
    {
      QFile f(target);
      QVERIFY(f.open(QIODevice::WriteOnly));
      f.write("keep");
    }
    s.files->saveAnswers = {target};
    frm.actImportTemp->trigger();
    QFile f(target);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("keep"));
    QCOMPARE(s.ui.shell->opened, target);

    // Removing the template copied in by TRegistrySchool makes the download refuse with a message
    // and write nothing.
    QFile::remove(s.home.file(QStringLiteral("Template/班级资料导入模板.xls")));
    s.files->saveAnswers = {s.home.file(QStringLiteral("new.xls"))};
    frm.actImportTemp->trigger();
    QCOMPARE(s.ui.messages->shown.back().text,
             QStringLiteral("成绩导入模板丢失，请保证程序已被完整安装!"));
    QVERIFY(!QFile::exists(s.home.file(QStringLiteral("new.xls"))));
  }

  // A failed load of the tree or the grid is shown by the window, "查询发生错误:" and the
  // database's text, instead of escaping to the application; the grid is left empty.
  void loadErrorsAreShownByTheWindow() {
    TRegistrySchool s;
    TfrmClassManage frm(PubConn());
    Select(frm.tvAcademy, TGradeClassTree::kRoot);
    QCOMPARE(frm.dbClass->recordCount(), 5);
    // Renaming the table makes every later SchoolClass query fail with a database error that names
    // the table.
    PubConn().execute(QStringLiteral("Alter Table SchoolClass Rename To SchoolClassGone"));
    Select(frm.tvAcademy, TGradeClassTree::kGrade, QStringLiteral("31"));  // the grid
    QCOMPARE(frm.dbClass->recordCount(), 0);
    frm.LoadTree();                      // the tree again
    // A new window loads its tree on construction, giving the third error and an empty tree.
    TfrmClassManage another(PubConn());  // the first tree
    QCOMPARE(another.tvAcademy->topLevelItemCount(), 0);
    // One message each for the grid load, the repeated tree load and the new window's first tree.
    QCOMPARE(s.ui.messages->shown.size(), size_t(3));
    for (const auto& shown : s.ui.messages->shown) {
      QCOMPARE(shown.caption, QStringLiteral("错误"));
      QVERIFY2(shown.text.startsWith(QStringLiteral("查询发生错误:")) &&
                   shown.text.contains(QStringLiteral("SchoolClass")),
               qPrintable(shown.text));
    }
  }

  void exportFailureIsShown() {
    TRegistrySchool s;
    TfrmClassManage frm(PubConn());
    // Without exportformat.json in the home folder the export fails. It reports one error, writes
    // no file and opens nothing.
    QFile::remove(s.home.file(QStringLiteral("exportformat.json")));
    const QString target = s.home.file(QStringLiteral("out.xls"));
    s.files->saveAnswers = {target};
    frm.actExportClass->trigger();
    QCOMPARE(s.ui.messages->shown.size(), size_t(1));
    QCOMPARE(s.ui.messages->shown[0].caption, QStringLiteral("错误"));
    QVERIFY(s.ui.messages->shown[0].text.startsWith(QStringLiteral("输出数据时发生错误:")));
    QVERIFY(!QFile::exists(target));
    QCOMPARE(s.ui.shell->count, 0);
  }

  // The written list is opened once it is whole; the export itself opens nothing.
  void exportOpensTheWrittenList() {
    TRegistrySchool s;
    TfrmClassManage frm(PubConn());
    // Both the .xls and the .xlsx targets are written without any message, and each is opened
    // once, so the shell count ends at two.
    for (const QString& name : {QStringLiteral("out.xls"), QStringLiteral("out.xlsx")}) {
      const QString target = s.home.file(name);
      s.files->saveAnswers = {target};
      frm.actExportClass->trigger();
      QVERIFY(s.ui.messages->shown.empty());
      QVERIFY(QFileInfo(target).size() > 0);
      QCOMPARE(s.ui.shell->opened, target);
    }
    QCOMPARE(s.ui.shell->count, 2);
  }
};

// The class editor on its own.
class TestEditClass : public QObject {
  Q_OBJECT

 private slots:
  // An empty editCode means a new class. grade is a combo index where -1 selects nothing. focus is
  // the objectName of the widget that must hold focus after the refusal.
  void classPageRefusals_data() {
    QTest::addColumn<QString>("editCode");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("grade");  // combo index, -1 none
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focus");
    QTest::newRow("blank code") << ""
                                << "   "
                                << "x" << 0 << "请输入班级编号!"
                                << "edtClassCode";
    QTest::newRow("blank name") << ""
                                << "N1"
                                << " " << 0 << "请输入班级名称!"
                                << "edtClassName";
    QTest::newRow("no grade") << ""
                              << "N1"
                              << "x" << -1 << "请选择班级所属年级!"
                              << "cbGrade";
    // The code is trimmed before the duplicate check, so " C101 " clashes with C101.
    QTest::newRow("code of a class") << ""
                                     << " C101 "
                                     << "x" << 0 << "输入的班级编号已经存在,请重新输入!"
                                     << "edtClassCode";
    // Academy codes are checked together with class codes.
    QTest::newRow("code of an academy") << ""
                                        << "A01"
                                        << "x" << 0 << "输入的班级编号已经存在,请重新输入!"
                                        << "edtClassCode";
    // Editing C101 and giving it the code of the other existing class is refused.
    QTest::newRow("another class's code") << "C101"
                                          << "C102"
                                          << "x" << 0 << "输入的班级编号已经存在,请重新输入!"
                                          << "edtClassCode";
  }
  void classPageRefusals() {
    QFETCH(QString, editCode);
    QFETCH(QString, code);
    QFETCH(QString, name);
    QFETCH(int, grade);
    QFETCH(QString, message);
    QFETCH(QString, focus);
    TRegistrySchool s;
    // A snapshot of every code and name proves the refusal wrote nothing.
    const QString before =
        s.text(QStringLiteral("Select group_concat(Code||ClassName) From SchoolClass"));
    TfrmEditClass dlg(nullptr, PubConn());
    dlg.setShowClassPanel(true);
    dlg.setEditCode(editCode);
    dlg.show();
    // Waiting for exposure lets focusWidget report the field the refusal moved focus to.
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    dlg.edtClassCode->setText(code);
    dlg.edtClassName->setText(name);
    dlg.cbGrade->setCurrentIndex(grade);
    ClickButton(&dlg, "btnOK");
    // A refused save keeps the dialog open.
    QVERIFY(dlg.isVisible());
    QCOMPARE(s.ui.messages->shown.back().caption, QStringLiteral("保存"));
    QCOMPARE(s.ui.messages->shown.back().text, message);
    QCOMPARE(dlg.focusWidget()->objectName(), focus);
    QCOMPARE(s.text(QStringLiteral("Select group_concat(Code||ClassName) From SchoolClass")),
             before);
  }

  void renameKeepsStudentsResultsAndAcademy() {
    TRegistrySchool s;
    // C101 is put under academy A01 first, so the rename can be seen to keep its parent.
    PubConn().exec(QStringLiteral("UPDATE SchoolClass SET ParentCode='A01' WHERE Code='C101'"));
    TfrmEditClass dlg(nullptr, PubConn());
    dlg.setShowClassPanel(true);
    dlg.setEditCode(QStringLiteral("C101"));
    dlg.show();
    QCOMPARE(dlg.edtClassCode->text(), QStringLiteral("C101"));
    QCOMPARE(dlg.cbGrade->currentText(), QStringLiteral("高一"));
    ClickButton(&dlg, "btnOK");  // unchanged code passes its own check
    QCOMPARE(dlg.result(), int(QDialog::Accepted));

    TfrmEditClass again(nullptr, PubConn());
    again.setShowClassPanel(true);
    again.setEditCode(QStringLiteral("C101"));
    again.show();
    // Code and name are padded with spaces and saved trimmed. Combo index 1 stores grade 32, so
    // the row reads 快班 + A01 + 32.
    again.edtClassCode->setText(QStringLiteral(" K101 "));
    again.edtClassName->setText(QStringLiteral(" 快班 "));
    again.cbGrade->setCurrentIndex(1);
    ClickButton(&again, "btnOK");
    QCOMPARE(again.result(), int(QDialog::Accepted));
    QCOMPARE(s.text(QStringLiteral(
                 "Select ClassName||ParentCode||Grade From SchoolClass Where Code='K101'")),
             QStringLiteral("快班A0132"));
    // Both of C101's students and their one score follow the new code K101.
    QCOMPARE(s.count(QStringLiteral("Select Count(*) From Student Where ClassCode='K101'")), 2);
    QCOMPARE(s.count(QStringLiteral("Select Count(*) From TermScore T Join Student S On "
                                    "S.Code=T.StudentCode Where S.ClassCode='K101'")),
             1);
  }

  void gradeOutsideTheListShowsNoneAndMissingRowCancels() {
    TRegistrySchool s;
    TfrmEditClass academyAsClass(nullptr, PubConn());
    academyAsClass.setShowClassPanel(true);
    academyAsClass.setEditCode(QStringLiteral("A01"));
    academyAsClass.show();
    // A01's grade 41 has no entry in the grade list, so the combo shows no choice.
    QCOMPARE(academyAsClass.cbGrade->currentIndex(), -1);

    WhenModal([](QWidget*) {});  // nothing to do: the dialog closes itself
    TfrmEditClass gone(nullptr, PubConn());
    gone.setShowClassPanel(true);
    gone.setEditCode(QStringLiteral("nothing"));
    // A code with no row shows a message, and the dialog rejects itself.
    QCOMPARE(gone.exec(), int(QDialog::Rejected));
    QCOMPARE(s.ui.messages->shown.back().text, QStringLiteral("无法找到对应的记录!"));
  }

  // The academy page refuses an empty code, then C101 because class codes count as taken, and
  // saves A02 under parent 00 with grade 41.
  void academyPage() {
    TRegistrySchool s;
    TfrmEditClass dlg(nullptr, PubConn());
    dlg.setShowClassPanel(false);
    dlg.show();
    ClickButton(&dlg, "btnOK");
    QCOMPARE(s.ui.messages->shown.back().text, QStringLiteral("请输入学院代码!"));
    dlg.edtAcademyCode->setText(QStringLiteral("C101"));
    dlg.edtAcademyName->setText(QStringLiteral("院"));
    ClickButton(&dlg, "btnOK");
    QCOMPARE(s.ui.messages->shown.back().text,
             QStringLiteral("输入的学院代码已经存在,请重新输入!"));
    dlg.edtAcademyCode->setText(QStringLiteral("A02"));
    ClickButton(&dlg, "btnOK");
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    QCOMPARE(s.text(QStringLiteral("Select ParentCode||Grade From SchoolClass Where Code='A02'")),
             QStringLiteral("0041"));
  }
};

// Each test object lives in its own block, so it is destroyed before the next class runs. The
// failure counts are summed.
int RunClassWindowTests(int argc, char** argv) {
  int failed = 0;
  {
    TestClassWindow t;
    failed += QTest::qExec(&t, argc, argv);
  }
  {
    TestEditClass t;
    failed += QTest::qExec(&t, argc, argv);
  }
  return failed;
}

#include "test_classwindow.moc"
