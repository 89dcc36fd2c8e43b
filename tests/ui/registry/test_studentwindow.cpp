/*
 * Drives the student registry windows through Qt Test: the student manage window (class tree,
 * grid, menu, quick search, delete, grade repeat, test-status registration and reloading after
 * another window renames a class), the student edit dialog's checks and storage, and the
 * grade-repeat dialog. Each slot builds its own registry school fixture and opens a window on the
 * shared connection. It then acts through actions, buttons and modal callbacks registered with
 * WhenModal, and compares the grid, the recorded message boxes and database counts. Answers to
 * questions must be queued before the action that asks them. RunStudentWindowTests runs the three
 * test classes in turn and adds up their failures.
 */
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTreeWidget>
#include <QtTest>

#include "core/data/dm.h"
#include "registryui.h"
#include "ui/app/mainwindow.h"
#include "ui/common/datachanged.h"
#include "ui/common/gradeclasstree.h"
#include "ui/common/querytablemodel.h"
#include "ui/registry/frmclassmanage.h"
#include "ui/registry/frmeditclass.h"
#include "ui/registry/frmeditstudent.h"
#include "ui/registry/frmliuji.h"
#include "ui/registry/frmstudentmanage.h"
#include "ui/registry/frmteststatus.h"

namespace {

// Reads the Code field of each grid row in model order, so a caller that compares without sorting
// also checks the grid's ordering; an empty grid gives an empty list.
QStringList GridCodes(TQueryGrid* grid) {
  QStringList out;
  for (int r = 0; r < grid->model()->rowCount(); ++r)
    out << grid->queryModel()->fieldValue(r, QStringLiteral("Code")).toString();
  return out;
}

// Replaces the selection with the whole rows whose Code matches. Each matched row also becomes the
// current index, so after the loop the last code listed is the current row.
void SelectRows(TQueryGrid* grid, const QStringList& codes) {
  grid->clearSelection();
  for (const QString& c : codes) {
    const int row = grid->queryModel()->findRow(QStringLiteral("Code"), c);
    grid->selectionModel()->select(grid->model()->index(row, 0),
                                   QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // NoUpdate moves the current index without touching the selection just made, so actions that
    // read the current row see the last code while all listed rows stay selected.
    grid->selectionModel()->setCurrentIndex(grid->model()->index(row, 0),
                                            QItemSelectionModel::NoUpdate);
  }
}

}  // namespace

class TestStudentWindow : public QObject {
  Q_OBJECT

 private slots:
  // At opening, the tree shows the classes but the grid stays empty (count label 记录数:0) until a
  // node is chosen. The operations menu is compared in order with separators written as "-".
  // Choosing the root lists every class's students with S301 first; choosing C101 lists S101 and
  // S102, and the count label follows the grid.
  void treeGridAndMenu() {
    TRegistrySchool s;
    TfrmStudentManage frm(PubConn());
    frm.show();
    QCOMPARE(frm.tvClass->root()->child(0)->child(0)->text(0), QStringLiteral("高一(2)班[C102]"));
    QCOMPARE(frm.dbgStudent->recordCount(), 0);
    QCOMPARE(frm.spRecord->text(), QStringLiteral("记录数:0"));
    QStringList menu;
    // Separators have no text of their own, so they are turned into "-" to compare the menu's
    // layout as well as its captions.
    for (QAction* a : frm.operationsMenu()->actions()) menu << (a->isSeparator() ? "-" : a->text());
    QCOMPARE(menu, (QStringList{"添加学生资料(&I)", "修改学生资料(&E)", "删除学生资料(&D)", "-",
                                "导入学生基本资料(&U)", "导出教育部上报学生资料(&X)", "-",
                                "打印登记卡(&P)", "免测/缓测登记(&M)"}));
    frm.tvClass->setCurrentItem(frm.tvClass->root());
    QCOMPARE(GridCodes(frm.dbgStudent).first(), QStringLiteral("S301"));
    frm.tvClass->setCurrentItem(frm.tvClass->findNode(TGradeClassTree::kClass, "C101"));
    QCOMPARE(GridCodes(frm.dbgStudent), (QStringList{"S101", "S102"}));
    QCOMPARE(frm.spRecord->text(), QStringLiteral("记录数:2"));
    // Column 4 shows a date in the 年/月/日 form; the same date 2001-05-03 appears in the number
    // 110101200105030012 used by the edit tests.
    QCOMPARE(frm.dbgStudent->model()->index(0, 4).data().toString(),
             QStringLiteral("2001年05月03日"));
  }

  // Each row searches from class C201 and gives a code text, a name text and the sorted codes
  // expected. A blank code with an empty name falls back to the node's students (S201). The code "
  // s101 " is trimmed and still finds S101, and the name 张 finds S101 and S103, although neither
  // is in C201. Both filters together narrow the result to S103.
  void quickSearch_data() {
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("both empty: the node") << " "
                                          << "" << QStringList{"S201"};
    QTest::newRow("number") << " s101 "
                            << "" << QStringList{"S101"};
    QTest::newRow("name") << ""
                          << "张" << QStringList{"S101", "S103"};
    QTest::newRow("both") << "S103"
                          << "张" << QStringList{"S103"};
  }
  // The codes are sorted before comparing, so only which students are found is checked, not their
  // order; the count label must match the expected size.
  void quickSearch() {
    QFETCH(QString, code);
    QFETCH(QString, name);
    QFETCH(QStringList, expected);
    TRegistrySchool s;
    TfrmStudentManage frm(PubConn());
    frm.show();
    frm.tvClass->setCurrentItem(frm.tvClass->findNode(TGradeClassTree::kClass, "C201"));
    frm.edtQueryCode->setText(code);
    frm.edtQueryName->setText(name);
    frm.btnQuery->click();
    QStringList got = GridCodes(frm.dbgStudent);
    got.sort();
    QCOMPARE(got, expected);
    QCOMPARE(frm.spRecord->text(), QStringLiteral("记录数:%1").arg(expected.size()));
  }

  // With no row selected the delete action shows nothing. Three rows are then selected under the
  // root and No is queued: the question appears with No as its default, and Student still holds 7
  // rows. The second trigger has no queued answer, and the test expects the three students to be
  // removed, leaving the others in grid order and no rows in TermScore.
  void deleteSelectedStudents() {
    TRegistrySchool s;
    TfrmStudentManage frm(PubConn());
    frm.show();
    frm.actDelStudent->trigger();  // nothing selected: nothing asked
    QVERIFY(s.ui.messages->shown.empty());
    frm.tvClass->setCurrentItem(frm.tvClass->root());
    // One code holds an apostrophe; the similar S04 is not selected and is still in the grid
    // afterwards.
    SelectRows(frm.dbgStudent, {"S'04", "S101", "S301"});
    s.ui.messages->answers = {QMessageBox::No};
    frm.actDelStudent->trigger();
    QCOMPARE(s.count("Select Count(*) From Student"), 7);
    QCOMPARE(s.ui.messages->shown.at(0).text,
             QStringLiteral("删除学生后学生所有的测试成绩也将一并删除，是否继续删除?"));
    QCOMPARE(s.ui.messages->shown.at(0).defaultButton, QMessageBox::No);
    // No answer is queued this time; the expected grid shows the delete went ahead.
    frm.actDelStudent->trigger();
    QCOMPARE(GridCodes(frm.dbgStudent), (QStringList{"S201", "S103", "S102", "S04"}));
    QCOMPARE(s.count("Select Count(*) From TermScore"), 0);
  }

  // Without a selected row the 留级 action only shows a prompt captioned 留级.
  void gradeRepeatNeedsARow() {
    TRegistrySchool s;
    TfrmStudentManage frm(PubConn());
    frm.show();
    frm.actLiuji->trigger();
    QCOMPARE(s.ui.messages->shown.back().caption, QStringLiteral("留级"));
    QCOMPARE(s.ui.messages->shown.back().text,
             QStringLiteral("请在表格中选择需要留级的学生后进行操作!"));
  }

  // The first trigger, with no row selected, only prompts. After S103 is selected, the outer modal
  // callback drives the status dialog. Before clicking Add, it registers an inner callback that
  // fills and confirms the edit dialog with year 2024, the second status, the second reason and a
  // note. Each listed record is read as five comma-joined columns; the fourth column is empty, as
  // "2024,缓测,残疾,,骨折" shows. After Yes is queued, Delete leaves 0 rows.
  void testStatusDialogAddsAndDeletes() {
    TRegistrySchool s;
    TfrmStudentManage frm(PubConn());
    frm.show();
    frm.actTestStatus->trigger();
    QCOMPARE(s.ui.messages->shown.back().text,
             QStringLiteral("请在表格中选择需要登记的学生后进行操作!"));
    frm.tvClass->setCurrentItem(frm.tvClass->findNode(TGradeClassTree::kClass, "C102"));
    SelectRows(frm.dbgStudent, {"S103"});
    QStringList seen;
    // The callback is registered before the trigger because the dialog runs modally and trigger
    // returns only after it closes.
    WhenModal([&](QWidget* w) {
      auto* dlg = qobject_cast<TfrmTestStatus*>(w);
      QVERIFY(dlg);
      // Registered before btnAdd is clicked, because the edit dialog also runs modally inside that
      // click.
      WhenModal([](QWidget* e) {
        auto* edit = qobject_cast<TfrmEditTestStatus*>(e);
        QVERIFY(edit);
        edit->edtYear->setValue(2024);
        edit->cbStatus->setCurrentIndex(1);
        edit->cbReason->setCurrentIndex(1);
        edit->edtNote->setText(QStringLiteral("骨折"));
        edit->btnOK->click();
      });
      dlg->btnAdd->click();
      for (QTreeWidgetItem* item = dlg->lvRecords->topLevelItem(0); item;
           item = dlg->lvRecords->itemBelow(item)) {
        QStringList cells;
        for (int c = 0; c < 5; ++c) cells << item->text(c);
        seen << cells.join(u',');
      }
      // The status dialog asks before deleting, so Yes must be queued first.
      s.ui.messages->answers.push_back(QMessageBox::Yes);
      dlg->btnDelete->click();
      seen << QString::number(dlg->lvRecords->topLevelItemCount());
      dlg->btnClose->click();
    });
    frm.actTestStatus->trigger();
    // Compared only after trigger returns, because the list is filled inside the modal callback.
    QCOMPARE(seen, (QStringList{"2024,缓测,残疾,,骨折", "0"}));
  }

  // A failed query of the grid, by the tree or the quick search, is shown by the window as
  // "查询发生错误:" and the database's text; the grid is left empty.
  void loadErrorsAreShownByTheWindow() {
    TRegistrySchool s;
    TfrmStudentManage frm(PubConn());
    frm.show();
    frm.tvClass->setCurrentItem(frm.tvClass->findNode(TGradeClassTree::kClass, "C101"));
    QCOMPARE(GridCodes(frm.dbgStudent), (QStringList{"S101", "S102"}));
    // Dropping the view the grid queries makes every later grid load fail.
    PubConn().execute(QStringLiteral("Drop View View_Student"));
    frm.tvClass->setCurrentItem(frm.tvClass->root());
    // The reload for the root node fails, so the grid is left with no rows.
    QCOMPARE(frm.dbgStudent->recordCount(), 0);
    frm.edtQueryName->setText(QStringLiteral("张"));
    // The quick search fails as well, so two error boxes are expected, one from the tree and one
    // from the search, each captioned 错误.
    frm.actFastQuery->trigger();
    QCOMPARE(s.ui.messages->shown.size(), size_t(2));
    for (const auto& shown : s.ui.messages->shown) {
      QCOMPARE(shown.caption, QStringLiteral("错误"));
      QVERIFY2(shown.text.startsWith(QStringLiteral("查询发生错误:")) &&
                   shown.text.contains(QStringLiteral("Student")),
               qPrintable(shown.text));
    }
  }

  // S103 is renamed through the edit dialog. After it is accepted, the grid still has S103 as its
  // current row and shows the new name, so the reload keeps the row.
  void editRefreshesAndKeepsTheRow() {
    TRegistrySchool s;
    TfrmStudentManage frm(PubConn());
    frm.show();
    frm.tvClass->setCurrentItem(frm.tvClass->findNode(TGradeClassTree::kClass, "C102"));
    SelectRows(frm.dbgStudent, {"S103"});
    WhenModal([](QWidget* w) {
      auto* dlg = qobject_cast<TfrmEditStudent*>(w);
      dlg->edtName->setText(QStringLiteral("张小明"));
      dlg->edtIDCode->setText(QStringLiteral("110101200105030012"));
      dlg->FillFromIDCode();
      ClickButton(dlg, "btnOK");
    });
    frm.actEditStudent->trigger();
    QCOMPARE(frm.dbgStudent->currentValue(QStringLiteral("StudentName")).toString(),
             QStringLiteral("张小明"));
  }

  // Each main-window action opens its own MDI child, so the two actions give two children, and the
  // student one wraps a TfrmStudentManage.
  void bothWindowsOpenFromTheMainWindow() {
    TRegistrySchool s;
    TfrmMain frm;
    frm.show();
    frm.actClassManage->trigger();
    frm.actStudentManage->trigger();
    QCOMPARE(frm.childCount(), 2);
    QVERIFY(qobject_cast<TfrmStudentManage*>(frm.childWindow(TChildKind::StudentManage)->widget()));
  }

  // A class renamed in the class window shows in the student window when it is next activated.
  void otherWindowReloadsWhenActivated() {
    TRegistrySchool s;
    QMdiArea area;
    // Created with new because addSubWindow makes the area's subwindows their owners.
    auto* students = new TfrmStudentManage(PubConn());
    auto* classes = new TfrmClassManage(PubConn());
    QMdiSubWindow* subStudents = area.addSubWindow(students);
    QMdiSubWindow* subClasses = area.addSubWindow(classes);
    area.show();
    // Waits until the area is on screen so that later subwindow activations reach the windows.
    QVERIFY(QTest::qWaitForWindowExposed(&area));
    area.setActiveSubWindow(subStudents);
    students->tvClass->setCurrentItem(students->tvClass->findNode(TGradeClassTree::kClass, "C101"));
    area.setActiveSubWindow(subClasses);
    // Choosing C101 and then the root makes dbClass list every class, so findRow can find the C101
    // row to edit.
    classes->tvAcademy->setCurrentItem(
        classes->tvAcademy->findNode(TGradeClassTree::kClass, "C101"));
    classes->tvAcademy->setCurrentItem(classes->tvAcademy->root());
    classes->dbClass->setCurrentIndex(classes->dbClass->model()->index(
        classes->dbClass->queryModel()->findRow(QStringLiteral("Code"), QStringLiteral("C101")),
        0));
    WhenModal([](QWidget* w) {
      auto* dlg = qobject_cast<TfrmEditClass*>(w);
      dlg->edtClassName->setText(QStringLiteral("改名班"));
      ClickButton(dlg, "btnOK");
    });
    classes->actEditClass->trigger();
    // Before the student window is activated again, its tree still shows the old name, so the
    // rename alone does not reload it.
    QCOMPARE(students->tvClass->findNode(TGradeClassTree::kClass, "C101")->text(0),
             QStringLiteral("高一(1)班[C101]"));
    area.setActiveSubWindow(subStudents);
    // After activation, the tree keeps C101 as the current node under its new name, and the grid's
    // rows carry the new class name.
    QCOMPARE(students->tvClass->currentItem()->text(0), QStringLiteral("改名班[C101]"));
    QCOMPARE(students->dbgStudent->queryModel()->fieldValue(0, QStringLiteral("ClassName")),
             QVariant(QStringLiteral("改名班")));
  }
};

class TestEditStudent : public QObject {
  Q_OBJECT

 private slots:
  // Loading S101 fills the number and the class. Running FillFromIDCode on the unchanged loaded
  // number keeps a hand-typed hometown. A new 15-digit number fills the birthday, the source (its
  // first six digits) and the hometown. Running it again on that same number keeps a later manual
  // edit. A 17-character number fills nothing, so the source stays 110102.
  void fillRunsOnlyForANewNumber() {
    TRegistrySchool s;
    TfrmEditStudent dlg(nullptr, PubConn());
    dlg.setEditCode(QStringLiteral("S101"));
    dlg.show();
    QCOMPARE(dlg.edtIDCode->text(), QStringLiteral("110101200105030012"));
    QCOMPARE(dlg.cbClass->currentText(), QStringLiteral("高一(1)班"));
    dlg.edtHometown->setText(QStringLiteral("手写地址"));
    dlg.FillFromIDCode();  // tabbing through the loaded number
    QCOMPARE(dlg.edtHometown->text(), QStringLiteral("手写地址"));

    // In this 15-digit number, the six digits after the first six, 850412, give the birthday
    // 1985-04-12.
    dlg.edtIDCode->setText(QStringLiteral("110102850412001"));
    dlg.FillFromIDCode();
    QCOMPARE(dlg.dtBirthday->date(), QDate(1985, 4, 12));
    QCOMPARE(dlg.edtStudentSource->text(), QStringLiteral("110102"));
    QCOMPARE(dlg.edtHometown->text(), QStringLiteral("北京市西城区"));
    dlg.edtHometown->setText(QStringLiteral("再改"));
    dlg.FillFromIDCode();
    QCOMPARE(dlg.edtHometown->text(), QStringLiteral("再改"));

    dlg.edtIDCode->setText(QStringLiteral("11010120010503001"));  // 17: nothing
    dlg.FillFromIDCode();
    QCOMPARE(dlg.edtStudentSource->text(), QStringLiteral("110102"));
  }

  // Each row fills fields only up to the check it should fail, so the rows together fix the order
  // of the checks. Each row also gives the message expected, captioned 保存, and the object name of
  // the widget that should get focus. A class index of -1 leaves no class chosen.
  void saveChecksInOrder_data() {
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("classIndex");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focus");
    QTest::newRow("number") << " "
                            << "" << -1 << ""
                            << ""
                            << "请输入学生学号!"
                            << "edtStudentCode";
    QTest::newRow("name") << "N1"
                          << " " << -1 << ""
                          << ""
                          << "请输入学生姓名!"
                          << "edtName";
    QTest::newRow("class") << "N1"
                           << "n" << -1 << ""
                           << ""
                           << "请选择学生所在班级!"
                           << "cbClass";
    QTest::newRow("id") << "N1"
                        << "n" << 0 << " "
                        << ""
                        << "请输入学生身份证号!"
                        << "edtIDCode";
    // Seven characters fail on length; the source "x" is never reached.
    QTest::newRow("id length") << "N1"
                               << "n" << 0 << "1234567"
                               << "x"
                               << "身份证长度有误"
                               << "edtIDCode";
    // The class is left at -1 but the control-character message wins, so these character checks
    // run before the class check.
    QTest::newRow("tab in number") << "N\t1"
                                   << "n" << -1 << ""
                                   << ""
                                   << "学号含有不可显示的字符"
                                   << "edtStudentCode";
    QTest::newRow("control character in name") << "N1" << QString("n") + QChar(0x7f) << -1 << ""
                                               << ""
                                               << "姓名含有不可显示的字符"
                                               << "edtName";
    // Birth dates no pupil has, as the import refuses them.
    for (const char* id :
         {"11010118991231001X", "110101000101010011", "110101203001010014", "110101200113030012"})
      QTest::newRow(id) << "N1"
                        << "n" << 0 << id << "110101"
                        << "身份证错误:身份证号中的出生日期无效"
                        << "edtIDCode";
    QTest::newRow("source") << "N1"
                            << "n" << 0 << "110101200105030012"
                            << " "
                            << "请输入学生生源代码!"
                            << "edtStudentSource";
    // The lower-case s101 is refused as already taken, matching the existing S101.
    QTest::newRow("taken") << "s101"
                           << "n" << 0 << "110101200105030012"
                           << "110101"
                           << "您输入的学号已存在,请重新输入!"
                           << "edtStudentCode";
  }
  // After OK, the dialog stays open, the last message has caption 保存 and the expected text, focus
  // is on the offending widget, and Student still holds 7 rows.
  void saveChecksInOrder() {
    QFETCH(QString, code);
    QFETCH(QString, name);
    QFETCH(int, classIndex);
    QFETCH(QString, id);
    QFETCH(QString, source);
    QFETCH(QString, message);
    QFETCH(QString, focus);
    TRegistrySchool s;
    TfrmEditStudent dlg(nullptr, PubConn());
    dlg.show();
    dlg.edtStudentCode->setText(code);
    dlg.edtName->setText(name);
    dlg.cbClass->setCurrentIndex(classIndex);
    dlg.edtIDCode->setText(id);
    dlg.edtStudentSource->setText(source);
    ClickButton(&dlg, "btnOK");
    QVERIFY(dlg.isVisible());
    QCOMPARE(s.ui.messages->shown.back().caption, QStringLiteral("保存"));
    QCOMPARE(s.ui.messages->shown.back().text, message);
    QCOMPARE(dlg.focusWidget()->objectName(), focus);
    QCOMPARE(s.count("Select Count(*) From Student"), 7);
  }

  // A new dialog starts with no class and sex 男, and A01 is not among the classes offered. The
  // code " N1 " is stored trimmed as N1. The female number fits sex index 1, so the hint stays
  // empty. The single concatenated select checks sex 女, class C201, birthday 2001-05-03, source
  // 110101 and the hometown in one string. The stored InputTime must parse as yyyy-MM-dd HH:mm:ss.
  void newStudentIsStored() {
    TRegistrySchool s;
    TfrmEditStudent dlg(nullptr, PubConn());
    dlg.show();
    QCOMPARE(dlg.cbClass->currentIndex(), -1);
    QCOMPARE(dlg.cbSex->currentText(), QStringLiteral("男"));
    QStringList classes;
    for (int i = 0; i < dlg.cbClass->count(); ++i) classes << dlg.cbClass->itemData(i).toString();
    QVERIFY(!classes.contains(QStringLiteral("A01")));
    dlg.edtStudentCode->setText(QStringLiteral(" N1 "));
    dlg.edtName->setText(QStringLiteral("新生"));
    dlg.cbSex->setCurrentIndex(1);
    dlg.cbClass->setCurrentIndex(dlg.cbClass->findData(QStringLiteral("C201")));
    dlg.edtIDCode->setText(QStringLiteral("110101200105030020"));
    dlg.FillFromIDCode();
    QCOMPARE(dlg.lblIDHint->text(), QString());
    ClickButton(&dlg, "btnOK");
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    QVERIFY(s.ui.messages->shown.empty());
    QCOMPARE(s.text("Select Sex||ClassCode||Birthday||StudentSource||Hometown From Student Where "
                    "Code='N1'"),
             QStringLiteral("女C2012001-05-03110101北京市东城区"));
    QVERIFY(QDateTime::fromString(s.text("Select InputTime From Student Where Code='N1'"),
                                  QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                .isValid());
  }

  // The hint beside the number comes while typing; a sex the number contradicts is asked about.
  void numberThatDoesNotFitIsToldAtEntry() {
    TRegistrySchool s;
    TfrmEditStudent dlg(nullptr, PubConn());
    dlg.show();
    // The default date is kept so that it can be checked later that an invalid number leaves it
    // alone.
    const QDate shown = dlg.dtBirthday->date();
    const struct {
      const char* id;
      int sex;
      QString hint;
    } cases[] = {
        {"110101200105030012", 0, ""},
        {"110101200105030012", 1, "身份证号表明性别为男,与所选性别不符"},
        {"110101200105030020", 0, "身份证号表明性别为女,与所选性别不符"},
        {"11010118991231002X", 1, "身份证号中的出生日期无效(不是日期、早于1900年或晚于今天)"},
        {"110101203001010014", 0, "身份证号中的出生日期无效(不是日期、早于1900年或晚于今天)"},
        {"1101012001050300", 1, ""},  // still being typed
    };
    // Setting the text alone updates both the hint label and the accessible description, without
    // FillFromIDCode. The 16-character case is still being typed, so it gets no hint.
    for (const auto& c : cases) {
      dlg.cbSex->setCurrentIndex(c.sex);
      dlg.edtIDCode->setText(QLatin1String(c.id));
      QCOMPARE(dlg.lblIDHint->text(), c.hint);
      QCOMPARE(dlg.edtIDCode->accessibleDescription(), c.hint);
    }
    // An impossible date stays out of 出生日期.
    dlg.edtIDCode->setText(QStringLiteral("11010118991231002X"));
    dlg.FillFromIDCode();
    QCOMPARE(dlg.dtBirthday->date(), shown);

    // Sex 女 is saved with a number whose 17th digit means 男. With No queued, the dialog stays open
    // with focus on cbSex and no N3 row. With Yes, the row is stored with the chosen 女.
    dlg.edtStudentCode->setText(QStringLiteral("N3"));
    dlg.edtName->setText(QStringLiteral("新生"));
    dlg.cbClass->setCurrentIndex(dlg.cbClass->findData(QStringLiteral("C201")));
    dlg.cbSex->setCurrentIndex(1);  // 女
    dlg.edtIDCode->setText(QStringLiteral("110101200105030012"));
    dlg.FillFromIDCode();
    s.ui.messages->answers = {QMessageBox::No};
    ClickButton(&dlg, "btnOK");
    QVERIFY(dlg.isVisible());
    QCOMPARE(s.ui.messages->shown.back().caption, QStringLiteral("保存"));
    QCOMPARE(s.ui.messages->shown.back().text,
             QStringLiteral("所选性别为女,但身份证号第17位表明性别为男。\n"
                            "性别或身份证号可能有误,仍然保存吗?"));
    QCOMPARE(s.ui.messages->shown.back().defaultButton, QMessageBox::No);
    QCOMPARE(dlg.focusWidget(), dlg.cbSex);
    QCOMPARE(s.count("Select Count(*) From Student Where Code='N3'"), 0);
    s.ui.messages->answers = {QMessageBox::Yes};
    ClickButton(&dlg, "btnOK");
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    QCOMPARE(s.text("Select Sex From Student Where Code='N3'"), QStringLiteral("女"));
  }

  // The check character is stored as the authority's platform writes it.
  void lowerCaseCheckCharacterIsStoredUpper() {
    TRegistrySchool s;
    TfrmEditStudent dlg(nullptr, PubConn());
    dlg.show();
    dlg.edtStudentCode->setText(QStringLiteral("N2"));
    dlg.edtName->setText(QStringLiteral("新生"));
    dlg.cbClass->setCurrentIndex(dlg.cbClass->findData(QStringLiteral("C201")));
    dlg.cbSex->setCurrentIndex(1);  // as the number's 8 says
    dlg.edtIDCode->setText(QStringLiteral("11010120010503018x"));
    dlg.FillFromIDCode();
    ClickButton(&dlg, "btnOK");
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    // The lower-case x typed in the number is stored as X.
    QCOMPARE(s.text("Select IDCode From Student Where Code='N2'"),
             QStringLiteral("11010120010503018X"));
  }

  // For a code with no row, exec returns Rejected after a 修改 message, without any user step.
  void missingStudentCancels() {
    TRegistrySchool s;
    TfrmEditStudent dlg(nullptr, PubConn());
    dlg.setEditCode(QStringLiteral("gone"));
    QCOMPARE(dlg.exec(), int(QDialog::Rejected));
    QCOMPARE(s.ui.messages->shown.back().caption, QStringLiteral("修改"));
    QCOMPARE(s.ui.messages->shown.back().text, QStringLiteral("需要修改的记录不存在或已被删除!"));
  }
};

class TestLiuJi : public QObject {
  Q_OBJECT

 private slots:
  // An extra class C202 is inserted with the same name as C101. The list shows every class except
  // the student's own C101, with codes keeping the two names apart. OK without a target prompts.
  // With No on the confirmation, the dialog stays open and keeps the selection, and Yes is the
  // default button. The second OK has no queued answer and is expected to move S101 to C202,
  // keeping its one score row.
  void listsEveryOtherClassAndMoves() {
    TRegistrySchool s;
    PubConn().exec(
        QStringLiteral("INSERT INTO SchoolClass(Code,ClassName,ParentCode,Grade) "
                       "VALUES('C202','高一(1)班','00',32)"));
    TfrmLiuJi dlg(nullptr, PubConn());
    dlg.setOperateStudent(QStringLiteral("S101"));
    dlg.show();
    QCOMPARE(dlg.memInfo->toPlainText(),
             QStringLiteral("学号:S101\n姓名:张三\n性别:男\n班级:高一(1)班"));
    QStringList items;
    for (int i = 0; i < dlg.lvClass->topLevelItemCount(); ++i)
      items << dlg.lvClass->topLevelItem(i)->text(0);
    // Sorted because only the set of listed classes is checked, not their order.
    items.sort();
    QCOMPARE(items, (QStringList{"高一(1)班[C202]", "高一(2)班[C102]", "高三(1)班[C301]",
                                 "高二(1)班[C201]"}));

    ClickButton(&dlg, "btnOK");
    QCOMPARE(s.ui.messages->shown.back().text, QStringLiteral("请选择学生留/升级的目标班级"));
    QTreeWidgetItem* target =
        dlg.lvClass->findItems(QStringLiteral("高一(1)班[C202]"), Qt::MatchExactly)[0];
    dlg.lvClass->setCurrentItem(target);
    s.ui.messages->answers = {QMessageBox::No};
    ClickButton(&dlg, "btnOK");
    QVERIFY(dlg.isVisible());
    QCOMPARE(dlg.lvClass->currentItem(), target);
    QCOMPARE(s.ui.messages->shown.back().text, QStringLiteral("确定将学生留/升级到[高一(1)班]?"));
    QCOMPARE(s.ui.messages->shown.back().defaultButton, QMessageBox::Yes);
    // No answer is queued; the accepted result and the new ClassCode show the move went ahead.
    ClickButton(&dlg, "btnOK");
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    QCOMPARE(s.text("Select ClassCode From Student Where Code='S101'"), QStringLiteral("C202"));
    QCOMPARE(s.count("Select Count(*) From TermScore Where StudentCode='S101'"), 1);
  }

  void missingStudentCancels() {
    TRegistrySchool s;
    TfrmLiuJi dlg(nullptr, PubConn());
    dlg.setOperateStudent(QStringLiteral("gone"));
    QCOMPARE(dlg.exec(), int(QDialog::Rejected));
    QCOMPARE(s.ui.messages->shown.back().text, QStringLiteral("需要修改的记录不存在或已被删除!"));
  }
};

// Each test object lives in its own scope, so it is destroyed before the next qExec; the result is
// the sum of every run's failure count.
int RunStudentWindowTests(int argc, char** argv) {
  int failed = 0;
  {
    TestStudentWindow t;
    failed += QTest::qExec(&t, argc, argv);
  }
  {
    TestEditStudent t;
    failed += QTest::qExec(&t, argc, argv);
  }
  {
    TestLiuJi t;
    failed += QTest::qExec(&t, argc, argv);
  }
  return failed;
}

#include "test_studentwindow.moc"
