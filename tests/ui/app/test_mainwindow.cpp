/*
 * Tests TfrmMain as a whole through its actions and what it shows. Covered are: start-up from the
 * home folder's database and config.ini; one MDI child per TChildKind, built through a replaceable
 * factory; the active child's operations menu in the menu bar's fourth place; and the toolbar,
 * shown only while no child is open. The maintenance actions are also covered, with the backups
 * and safety copies they leave. Each test makes its own TTestHome and TScriptedUi, whose messages
 * record each box shown and can supply scripted answers. WhenModal sets the handler that acts on a
 * modal dialog once it opens.
 */
#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMap>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSet>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>

#include "core/config/config.h"
#include "core/data/database.h"
#include "core/data/dm.h"
#include "core/data/safetycopy.h"
#include "core/data/schemaupgrade.h"
#include "testhome.h"
#include "ui/app/background.h"
#include "ui/app/mainwindow.h"
#include "ui/common/childwindow.h"
#include "ui/common/linklabel.h"
#include "ui/help/frmhelp.h"
#include "ui/help/help.h"
#include "ui/maintenance/initdata.h"
#include "ui/maintenance/restoredata.h"
#include "ui/maintenance/setup.h"
#include "uitest.h"

namespace {

// A child window of the kind later windows will be: its own class and operations menu.
class TTestChild : public QWidget, public TChildWindow {
 public:
  // The menu is parented to the child, so it is deleted with it.
  TTestChild(const QString& menuCaption, QWidget* parent) : QWidget(parent) {
    FMenu = new QMenu(menuCaption, this);
    FMenu->addAction(QStringLiteral("测试操作"));
  }
  // The main window shows this menu in the menu bar's fourth place while the child is active.
  QMenu* operationsMenu() const override { return FMenu; }
  // Returns the public flag. When it is true, the restore action refuses and names this window.
  bool hasUnsavedInput() const override { return unsaved; }
  bool unsaved = false;

 private:
  QMenu* FMenu;
};

// Titles of the menu bar's visible actions, in bar order; hidden menus are left out.
QStringList VisibleMenus(QMainWindow& w) {
  QStringList titles;
  for (QAction* a : w.menuBar()->actions())
    if (a->isVisible()) titles << a->text();
  return titles;
}

// Each action is listed by object name and each separator as "|". The result shows both order and
// grouping.
QStringList ToolBarLayout(QToolBar* bar) {
  QStringList items;
  for (QAction* a : bar->actions())
    items << (a->isSeparator() ? QStringLiteral("|") : a->objectName());
  return items;
}

int Count(TDatabase& db, const char* table) {
  // The table name goes into the SQL text as it is, so callers pass only fixed names.
  return db.scalar(QStringLiteral("SELECT count(*) FROM %1").arg(QLatin1String(table))).toInt();
}

// One class, one student in it, and one term result and one year result for that student.
void AddSampleData(const QString& dbFile) {
  TDatabase db(dbFile);
  db.exec(QStringLiteral(
      "INSERT INTO SchoolClass (Code, ClassName, Grade) VALUES ('C1', '高一(1)班', 31);"
      "INSERT INTO Student (Code, StudentName, Sex, ClassCode) VALUES ('S1', '张三', '男', 'C1');"
      "INSERT INTO TermScore (StudentCode, Term) VALUES ('S1', '2024-2025-2');"
      "INSERT INTO YearScore (StudentCode, ScoreYear) VALUES ('S1', 2025);"));
}

}  // namespace

class TestMainWindow : public QObject {
  Q_OBJECT

 private slots:
  // Clears the current import term before each test, so no test inherits another's setting.
  void init() { SetCurrentImportTerm(QString()); }

  void startsComplete() {
    TTestHome home;
    TScriptedUi ui;
    {
      // TConfig first writes the import term. Opening config.ini for Append then keeps those
      // settings and adds the Application title beside them.
      TConfig config;
      config.setImportTerm(QStringLiteral("2024-2025-2"));
    }
    QFile ini(home.file(QStringLiteral("config.ini")));
    QVERIFY(ini.open(QIODevice::Append));
    ini.write("[Application]\nTitle=实验中学体质测试\n");
    ini.close();

    TfrmMain frm;
    // A complete start shows no message box, reads the title and import term from the settings,
    // and loads a background.
    QVERIFY(!frm.terminated());
    QCOMPARE(frm.windowTitle(), QStringLiteral("实验中学体质测试"));
    QCOMPARE(CurrentImportTerm(), QStringLiteral("2024-2025-2"));
    QVERIFY(ui.messages->shown.empty());
    QVERIFY(!frm.mdiBackground().isNull());

    // With no child open, the generic 操作 menu holds the fourth place.
    QCOMPARE(VisibleMenus(frm),
             QStringList({"系统(&S)", "基础数据(&B)", "成绩管理(&M)", "操作(&O)", "系统帮助(&H)"}));
    QCOMPARE(ToolBarLayout(frm.tbMain),
             QStringList({"actClassManage", "actStudentManage", "|", "actTermScore", "actYearScore",
                          "|", "actScoreAnalysis", "|", "actAbout"}));
    QCOMPARE(frm.tbMain->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
    // Every toolbar entry except separators must carry an icon.
    for (QAction* a : frm.tbMain->actions())
      if (!a->isSeparator()) QVERIFY2(!a->icon().isNull(), qPrintable(a->objectName()));
    QCOMPARE(frm.actHelp->shortcut(), QKeySequence(Qt::Key_F1));
    QCOMPARE(frm.spVersion->text(), QStringLiteral("主版本:") + QStringLiteral(BRENLOW_VERSION));
    QCOMPARE(frm.spCompany->text(), QStringLiteral("版权所有:布伦洛软件"));
    // Dates speak Chinese whatever the system's language.
    QCOMPARE(QLocale().language(), QLocale::Chinese);
    QCOMPARE(QLocale().monthName(12), QStringLiteral("十二月"));
  }

  void helpAndAboutStayInTheProgram() {
    TTestHome home;
    TScriptedUi ui;
    // Help is read from the delivered folder, so the help action can show pages inside the
    // program.
    THelp::SetDeliveredFolder(QStringLiteral(BRENLOW_APP_DIR "/help"));
    TfrmMain frm;
    frm.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frm));
    QString title;
    // The handler records the modal dialog's title and closes it, so the click on the company
    // label returns.
    WhenModal([&title](QWidget* modal) {
      title = modal->windowTitle();
      modal->close();
    });
    QTest::mouseClick(frm.spCompany, Qt::LeftButton);
    QCOMPARE(title, QStringLiteral("关于"));
    frm.actHelp->trigger();
    QVERIFY(TfrmHelp::Existing() && TfrmHelp::Existing()->isVisible());
    // The help window is deleted here, so the next test does not find it through Existing.
    delete TfrmHelp::Existing();
    // Nothing goes to a browser: the machine may have neither one nor a network.
    QCOMPARE(ui.shell->count, 0);
  }

  // Each action is triggered twice, yet the child count grows by one. TChildKind(i) is cast from
  // the loop index, so the kinds' order must match the actions array.
  void oneWindowPerKind() {
    TTestHome home;
    TScriptedUi ui;
    TfrmMain frm;
    frm.show();
    QAction* actions[] = {frm.actClassManage, frm.actStudentManage, frm.actTermScore,
                          frm.actYearScore, frm.actScoreAnalysis};
    const QStringList captions = {"班级管理", "学生资料管理", "学期成绩管理", "年度成绩管理",
                                  "成绩分析"};
    for (int i = 0; i < 5; ++i) {
      actions[i]->trigger();
      actions[i]->trigger();
      QCOMPARE(frm.childCount(), i + 1);
      QMdiSubWindow* sub = frm.childWindow(TChildKind(i));
      QVERIFY(sub);
      QCOMPARE(sub->windowTitle(), captions[i]);
      QVERIFY(sub->isMaximized());
      QCOMPARE(frm.mdiArea()->activeSubWindow(), sub);
    }
    QCOMPARE(frm.mdiArea()->subWindowList().size(), 5);

    // A second choice brings the open window to the front.
    QMdiSubWindow* classes = frm.childWindow(TChildKind::ClassManage);
    frm.actClassManage->trigger();
    QCOMPARE(frm.mdiArea()->activeSubWindow(), classes);
    QVERIFY(classes->isMaximized());
    QCOMPARE(frm.childCount(), 5);
  }

  // Restoring a child from maximised gives a window one can work in, inside the main window.
  void restoredChildHasAUsableSize() {
    TTestHome home;
    TScriptedUi ui;
    TfrmMain frm;
    frm.resize(1200, 800);
    frm.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frm));
    frm.actClassManage->trigger();
    QMdiSubWindow* sub = frm.childWindow(TChildKind::ClassManage);
    QVERIFY(sub && sub->isMaximized());
    // showNormal leaves the maximised state. The restored frame must be at least half the
    // viewport's width and height and lie wholly inside it.
    sub->showNormal();
    const QSize area = frm.mdiArea()->viewport()->size();
    QVERIFY2(sub->width() >= area.width() / 2 && sub->height() >= area.height() / 2,
             qPrintable(QStringLiteral("%1x%2 in %3x%4")
                            .arg(sub->width())
                            .arg(sub->height())
                            .arg(area.width())
                            .arg(area.height())));
    QVERIFY(QRect(QPoint(0, 0), area).contains(sub->geometry()));
  }

  // The toolbar hides while any child is open. A closed subwindow leaves only after events run,
  // hence the QTRY checks.
  void toolBarOnlyWithoutChildren() {
    TTestHome home;
    TScriptedUi ui;
    TfrmMain frm;
    frm.show();
    QVERIFY(frm.tbMain->isVisible());
    frm.actTermScore->trigger();
    QVERIFY(!frm.tbMain->isVisible());
    frm.actYearScore->trigger();
    frm.childWindow(TChildKind::TermScore)->close();
    QTRY_COMPARE(frm.childCount(), 1);
    QCoreApplication::processEvents();
    // With the year window still open, the toolbar stays hidden.
    QVERIFY(!frm.tbMain->isVisible());
    frm.childWindow(TChildKind::YearScore)->close();
    QTRY_VERIFY(frm.tbMain->isVisible());
    QCOMPARE(frm.childCount(), 0);

    // A child that closes itself from inside takes its frame along.
    frm.actClassManage->trigger();
    QVERIFY(!frm.tbMain->isVisible());
    // Closing the inner widget, not the subwindow, must still remove the frame and bring the
    // toolbar back.
    frm.childWindow(TChildKind::ClassManage)->widget()->close();
    QTRY_VERIFY(frm.tbMain->isVisible());
    QCOMPARE(frm.childCount(), 0);
    QVERIFY(frm.mdiArea()->subWindowList().isEmpty());
    // And the kind opens again afterwards.
    frm.actClassManage->trigger();
    QCOMPARE(frm.childCount(), 1);
  }

  void activeChildMenuTakesFourthPlace() {
    TTestHome home;
    TScriptedUi ui;
    TfrmMain frm;
    frm.show();
    // value(3) gives an empty string when fewer than four menus are visible, so a missing fourth
    // menu fails the comparison.
    auto fourth = [&frm] { return VisibleMenus(frm).value(3); };

    frm.actClassManage->trigger();
    QCOMPARE(fourth(), QStringLiteral("班级操作(&O)"));
    // The child's menu replaces 操作 rather than adding to it, so five menus stay visible.
    QCOMPARE(VisibleMenus(frm).size(), 5);
    frm.actYearScore->trigger();
    QCOMPARE(fourth(), QStringLiteral("年度成绩操作(&O)"));
    frm.actTermScore->trigger();
    QCOMPARE(fourth(), QStringLiteral("学期成绩操作(&O)"));
    frm.actClassManage->trigger();
    QCOMPARE(fourth(), QStringLiteral("班级操作(&O)"));
    frm.actStudentManage->trigger();
    QCOMPARE(fourth(), QStringLiteral("学生资料操作(&O)"));
    frm.actScoreAnalysis->trigger();
    QCOMPARE(fourth(), QStringLiteral("综合分析操作(&O)"));
    QCOMPARE(VisibleMenus(frm).size(), 5);

    // Closing the active child hands the place to the next active one or back to 操作.
    frm.childWindow(TChildKind::ScoreAnalysis)->close();
    // After the analysis window closes, four children remain, and one of their menus keeps the bar
    // at five menus.
    QTRY_COMPARE(frm.childCount(), 4);
    QCoreApplication::processEvents();
    QCOMPARE(VisibleMenus(frm).size(), 5);
    frm.mdiArea()->closeAllSubWindows();
    QTRY_COMPARE(frm.childCount(), 0);
    QCoreApplication::processEvents();
    QCOMPARE(VisibleMenus(frm),
             QStringList({"系统(&S)", "基础数据(&B)", "成绩管理(&M)", "操作(&O)", "系统帮助(&H)"}));
  }

  void childrenComeFromTheFactory() {
    TTestHome home;
    TScriptedUi ui;
    QList<TChildKind> made;
    // SetChildFactory returns the factory it replaces, and the test restores it at the end so
    // later tests get the real windows. The lambda records every kind it is asked for.
    const TChildFactory previous = SetChildFactory([&made](TChildKind kind, QWidget* parent) {
      made << kind;
      auto* child = new TTestChild(QStringLiteral("自有操作(&O)"), parent);
      child->setWindowTitle(QStringLiteral("自有窗口"));
      return child;
    });
    {
      TfrmMain frm;
      frm.show();
      frm.actStudentManage->trigger();
      frm.actStudentManage->trigger();
      // The second trigger finds the open window, so the factory runs only once.
      QCOMPARE(made, QList<TChildKind>{TChildKind::StudentManage});
      QCOMPARE(frm.childWindow(TChildKind::StudentManage)->windowTitle(),
               QStringLiteral("自有窗口"));
      QCOMPARE(VisibleMenus(frm).value(3), QStringLiteral("自有操作(&O)"));
      // deleteLater destroys the widget once events run. QTRY waits for that, and the subwindow,
      // the toolbar and the 操作 menu follow.
      frm.childWindow(TChildKind::StudentManage)->widget()->deleteLater();
      QTRY_COMPARE(frm.childCount(), 0);
      QTRY_VERIFY(frm.tbMain->isVisible());
      QCOMPARE(VisibleMenus(frm).value(3), QStringLiteral("操作(&O)"));
    }
    SetChildFactory(previous);
  }

  void openFailureEndsTheApplication() {
    TTestHome home;
    TScriptedUi ui;
    // With the database file removed, opening fails. The constructor shows one critical box and
    // marks the window terminated.
    QVERIFY(QFile::remove(home.file(QStringLiteral("Brenlow.db"))));
    TfrmMain frm;
    QVERIFY(frm.terminated());
    QCOMPARE(ui.messages->shown.size(), size_t(1));
    const auto& box = ui.messages->shown[0];
    QCOMPARE(box.icon, QMessageBox::Critical);
    QCOMPARE(box.caption, QStringLiteral("错误"));
    QVERIFY2(box.text.startsWith(QStringLiteral("打开本地数据库异常:")), qPrintable(box.text));
    // The frame is still complete, and it closes as soon as the event loop runs.
    QVERIFY(frm.actClassManage && frm.tbMain);
    // The frame is shown, and once events run it closes itself.
    frm.show();
    QTRY_VERIFY(!frm.isVisible());
  }

  void initialisationEndsTheApplicationThroughCompactionAndBackup() {
    TTestHome home;
    TScriptedUi ui;
    AddSampleData(home.file(QStringLiteral("Brenlow.db")));
    auto frm = std::make_unique<TfrmMain>();
    frm->show();
    frm->actClassManage->trigger();

    // Cancelled: nothing happens.
    WhenModal([](QWidget* dlg) { qobject_cast<TfrmInitData*>(dlg)->btnCancel->click(); });
    frm->actInitData->trigger();
    QVERIFY(frm->isVisible());
    QVERIFY(ui.messages->shown.empty());

    // After OK, the window closes and one 初始化 message is shown. reset destroys the window before
    // the files are checked.
    WhenModal([](QWidget* dlg) { qobject_cast<TfrmInitData*>(dlg)->btnOK->click(); });
    frm->actInitData->trigger();
    QVERIFY(!frm->isVisible());
    QCOMPARE(ui.messages->shown.size(), size_t(1));
    QCOMPARE(ui.messages->shown[0].caption, QStringLiteral("初始化"));
    frm.reset();

    // The daily backup is named by today's date in yyyyMMdd form under Backup, and no
    // Brenlow_*.bak is left in the home folder.
    const QString backup =
        home.file(QStringLiteral("Backup/%1.bak")
                      .arg(QDate::currentDate().toString(QStringLiteral("yyyyMMdd"))));
    QVERIFY(QFileInfo::exists(backup));
    QVERIFY(QDir(home.path()).entryList({QStringLiteral("Brenlow_*.bak")}).isEmpty());
    TDatabase db(home.file(QStringLiteral("Brenlow.db")));
    // The school's own tables are emptied, but Grade and Standard keep their rows.
    for (const char* table : {"YearScore", "TermScore", "Student", "SchoolClass"})
      QCOMPARE(Count(db, table), 0);
    QVERIFY(Count(db, "Grade") > 0);
    QVERIFY(Count(db, "Standard") > 0);

    // The data of before the initialisation is still there to go back to.
    const QStringList copies =
        QDir(home.file(QStringLiteral("Backup"))).entryList({QStringLiteral("*-init.zip")});
    QCOMPARE(copies.size(), 1);
    QTemporaryDir out;
    // The test needs the unzip program. The one *-init.zip copy must unzip to a database that
    // still holds the old class and student.
    QCOMPARE(RunProcess(QStringLiteral("unzip"),
                        {QStringLiteral("-q"), home.file(QStringLiteral("Backup/") + copies[0]),
                         QStringLiteral("-d"), out.path()})
                 .exitCode,
             0);
    TDatabase before(out.filePath(QStringLiteral("Brenlow.db")));
    QVERIFY(Count(before, "SchoolClass") > 0);
    QVERIFY(Count(before, "Student") > 0);
  }

  // A database of the first schema opens, upgraded, with a safety copy to go back to.
  void opensAnOlderDatabaseUpgraded() {
    TTestHome home;
    TScriptedUi ui;
    const QString file = home.file(QStringLiteral("Brenlow.db"));
    // The delivered database is removed and rebuilt from the first-schema fixture in Create mode,
    // then given sample data.
    QFile::remove(file);
    {
      QFile schema(QStringLiteral(BRENLOW_SOURCE_DIR "/tests/core/data/fixtures/schema_v1.sql"));
      QVERIFY(schema.open(QIODevice::ReadOnly));
      TDatabase old(file, TDatabase::TOpenMode::Create);
      old.exec(QString::fromUtf8(schema.readAll()));
    }
    AddSampleData(file);
    {
      TfrmMain frm;
      QVERIFY(!frm.terminated());
      QVERIFY(ui.messages->shown.empty());
      // After opening, user_version equals the delivered schema version and the sample students
      // survive. One *-upgrade-*.zip copy is left in Backup.
      QCOMPARE(PubConn().scalar(QStringLiteral("PRAGMA user_version")).toInt(),
               DeliveredSchema().version);
      QVERIFY(Count(PubConn(), "Student") > 0);
    }
    QCOMPARE(QDir(home.file(QStringLiteral("Backup")))
                 .entryList({QStringLiteral("*-upgrade-*.zip")})
                 .size(),
             1);
  }

  void exitClosesTheWindow() {
    TTestHome home;
    TScriptedUi ui;
    // Auto backup is off, so Exit must leave no Backup folder, while the database file stays.
    TConfig().setAutoBackup(false);
    auto frm = std::make_unique<TfrmMain>();
    frm->show();
    frm->actExit->trigger();
    QVERIFY(!frm->isVisible());
    frm.reset();
    QVERIFY(!QFileInfo::exists(home.file(QStringLiteral("Backup"))));
    QVERIFY(QFileInfo::exists(home.file(QStringLiteral("Brenlow.db"))));
  }

  void settingsChosenThroughTheMenuTakeEffect() {
    TTestHome home;
    TScriptedUi ui;
    TfrmMain frm;
    frm.show();
    QString chosen;
    WhenModal([&chosen](QWidget* dlg) {
      auto* setup = qobject_cast<TfrmSetup*>(dlg);
      // The handler picks the third import term, notes its value, and confirms. That value must
      // reach both the stored settings and the current import term.
      setup->cbImportTerm->setCurrentIndex(2);
      chosen = setup->cbImportTerm->currentData().toString();
      setup->btnOK->click();
    });
    frm.actSetup->trigger();
    QVERIFY(!chosen.isEmpty());
    QCOMPARE(TConfig().ImportTerm(), chosen);
    QCOMPARE(CurrentImportTerm(), chosen);
  }

  void restoreBringsBackABackupAndEndsTheProgram() {
    TTestHome home;
    TScriptedUi ui;
    const QString dbFile = home.file(QStringLiteral("Brenlow.db"));
    AddSampleData(dbFile);
    {
      TDatabase db(dbFile);
      // The safety copy is taken with one student and a fixed time. S2 is added afterwards, so a
      // restore brings the count back to 1.
      WriteSafetyCopy(db, home.file(QStringLiteral("Backup")), QStringLiteral("upgrade-v3-v4"),
                      QDateTime(QDate(2026, 12, 13), QTime(8, 0)));
      db.exec(
          QStringLiteral("INSERT INTO Student (Code, StudentName, Sex, ClassCode) "
                         "VALUES ('S2', '李四', '女', 'C1')"));
    }
    auto frm = std::make_unique<TfrmMain>();
    frm->show();
    frm->actClassManage->trigger();
    // The restore action is second in the first (系统) menu.
    const QList<QAction*> system = frm->menuBar()->actions().first()->menu()->actions();
    QCOMPARE(system.value(1), frm->actRestoreData);
    QCOMPARE(frm->actRestoreData->text(), QStringLiteral("恢复数据(&R)"));

    // Scripted answers are used in order: Yes to the confirmation and No to the second box. That
    // is why restartRequested stays false.
    ui.messages->answers = {QMessageBox::Yes, QMessageBox::No};
    WhenModal([](QWidget* dlg) {
      auto* restore = qobject_cast<TfrmRestoreData*>(dlg);
      // QTRY waits inside the handler until the dialog has read the copy's counts; only then is
      // Restore clicked.
      QTRY_VERIFY(restore->countsRead());
      restore->btnRestore->click();
    });
    frm->actRestoreData->trigger();
    QVERIFY(!frm->isVisible());
    QCOMPARE(frm->childCount(), 0);
    QVERIFY(!frm->restartRequested());
    QCOMPARE(ui.messages->shown.size(), size_t(2));
    QCOMPARE(ui.messages->shown[0].text,
             QStringLiteral("将用2026-12-13 08:00:00的数据替换当前数据,当前数据先保存为安全副本。"
                            "是否继续?"));
    // The confirmation defaults to No, and the second box offers Yes.
    QCOMPARE(ui.messages->shown[0].defaultButton, QMessageBox::No);
    QVERIFY(ui.messages->shown[1].buttons & QMessageBox::Yes);
    frm.reset();

    // The restored file stays as it came: no compaction, no daily backup over it.
    TDatabase db(dbFile);
    // The restored file has one student, one *-restore.zip safety copy, and no .bak files.
    QCOMPARE(Count(db, "Student"), 1);
    const QDir backup(home.file(QStringLiteral("Backup")));
    QCOMPARE(backup.entryList({QStringLiteral("*-restore.zip")}).size(), 1);
    QVERIFY(backup.entryList({QStringLiteral("*.bak")}).isEmpty());
  }

  void restoreWaitsForUnsavedInput() {
    TTestHome home;
    TScriptedUi ui;
    // Every child from this factory reports unsaved input and carries the term window's caption.
    const TChildFactory previous = SetChildFactory([](TChildKind, QWidget* parent) {
      auto* child = new TTestChild(QStringLiteral("自有操作(&O)"), parent);
      child->setWindowTitle(QStringLiteral("学期成绩管理"));
      child->unsaved = true;
      return child;
    });
    {
      TfrmMain frm;
      frm.show();
      frm.actTermScore->trigger();
      // Restore refuses: the main window stays, one warning names the window, and the database
      // connection stays open.
      frm.actRestoreData->trigger();
      QVERIFY(frm.isVisible());
      QCOMPARE(ui.messages->shown.size(), size_t(1));
      QCOMPARE(ui.messages->shown[0].icon, QMessageBox::Warning);
      QVERIFY2(ui.messages->shown[0].text.contains(
                   QStringLiteral("“学期成绩管理”窗口中有尚未保存的输入")),
               qPrintable(ui.messages->shown[0].text));
      QVERIFY(PubConn().isOpen());
    }
    SetChildFactory(previous);
  }

  // A written file that no program opens (no spreadsheet program on the machine) is named in
  // an information box; one that opens says nothing.
  void fileThatNoProgramOpensIsNamed() {
    TTestHome home;
    TScriptedUi ui;
    InstallDesktopShell();
    const QString file = home.file(QStringLiteral("成绩.xls"));
    QFile(file).open(QIODevice::WriteOnly);
    QTemporaryDir bin;
    const QByteArray path = qgetenv("PATH");
    // PATH is set to an empty temporary folder, so the only xdg-open found is the script each case
    // writes there. The old PATH is put back after the loop.
    qputenv("PATH", bin.path().toLocal8Bit());
    const struct {
      const char* opener;  // the desktop's opener; none when null
      bool named;
    } cases[] = {{"exit 3", true}, {"exit 0", false}, {nullptr, true}};
    for (const auto& c : cases) {
      QFile::remove(bin.filePath(QStringLiteral("xdg-open")));
      if (c.opener) {
        QFile script(bin.filePath(QStringLiteral("xdg-open")));
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write(QByteArray("#!/bin/sh\n") + c.opener + "\n");
        script.close();
        // The owner's execute bit lets the shell run the script.
        script.setPermissions(script.permissions() | QFile::ExeOwner);
      }
      ui.messages->shown.clear();
      Shell().open(file);
      if (c.named) {
        QTRY_COMPARE(ui.messages->shown.size(), std::size_t(1));
        QCOMPARE(ui.messages->shown[0].icon, QMessageBox::Information);
        QCOMPARE(ui.messages->shown[0].text, QStringLiteral("已导出到:") + file);
      } else {
        // With no box expected, a fixed 500 ms wait gives a late box time to appear.
        QTest::qWait(500);
        QVERIFY(ui.messages->shown.empty());
      }
    }
    qputenv("PATH", path);
  }

  // Ctrl+F4 closes the active child window; the one used before it comes back, not the next
  // one made.
  void ctrlF4ClosesAndTheOneUsedBeforeComesBack() {
    TTestHome home;
    TScriptedUi ui;
    // Tip 2002 is disabled for this test.
    TConfig().DisableTip(QStringLiteral("2002"));
    TfrmMain frm;
    frm.show();
    QVERIFY(QTest::qWaitForWindowActive(&frm));
    frm.actClassManage->trigger();
    frm.actStudentManage->trigger();
    // Order of use: class, student, year, class again, then year again. Ctrl+F4 closes the year
    // window, and the class window, used just before it, becomes active and maximised.
    frm.actYearScore->trigger();
    frm.actClassManage->trigger();
    frm.actYearScore->trigger();
    QTest::keyClick(&frm, Qt::Key_F4, Qt::ControlModifier);
    QTRY_COMPARE(frm.childCount(), 2);
    QCOMPARE(frm.mdiArea()->activeSubWindow(), frm.childWindow(TChildKind::ClassManage));
    QVERIFY(frm.childWindow(TChildKind::ClassManage)->isMaximized());
  }

  // No two menus of the menu bar, and no two actions or buttons of one child window, share a
  // mnemonic letter.
  void mnemonicsAreUnique() {
    TTestHome home;
    TScriptedUi ui;
    SetCurrentImportTerm(QStringLiteral("2024-2025-1"));
    TConfig().DisableTip(QStringLiteral("2001"));
    TConfig().DisableTip(QStringLiteral("2002"));
    TfrmMain frm;
    frm.show();
    // The letter is the character after the first '&', uppercased, or a null QChar when there is
    // no '&' or it ends the text. "班级操作(&O)" gives 'O'.
    const auto letter = [](const QString& text) {
      const qsizetype at = text.indexOf(QLatin1Char('&'));
      return at >= 0 && at + 1 < text.size() ? text.at(at + 1).toUpper() : QChar();
    };
    // Every distinct text with a mnemonic, by letter.
    const auto clashes = [&letter](const QStringList& texts) {
      QMap<QChar, QStringList> byLetter;
      // A QSet drops repeated texts, so one text used twice is no clash. Clashes come out as "A/B"
      // groups joined by ", ", and the result is empty when there are none.
      for (const QString& t : QSet<QString>(texts.begin(), texts.end()))
        if (!letter(t).isNull()) byLetter[letter(t)] << t;
      QStringList out;
      for (const QStringList& same : byLetter)
        if (same.size() > 1) out << same.join(QLatin1Char('/'));
      return out.join(QStringLiteral(", "));
    };
    QStringList menus;
    // Only actions that carry a menu count as menu bar menus.
    for (QAction* a : frm.menuBar()->actions())
      if (a->menu()) menus << a->text();
    QCOMPARE(clashes(menus), QString());
    for (QAction* open : {frm.actClassManage, frm.actStudentManage, frm.actTermScore,
                          frm.actYearScore, frm.actScoreAnalysis}) {
      open->trigger();
      QWidget* child = frm.mdiArea()->activeSubWindow()->widget();
      QStringList texts, buttons;
      // A child's own actions and buttons must not clash with each other. Its buttons must also
      // not clash with the menu bar's menus.
      for (QAction* a : child->findChildren<QAction*>()) texts << a->text();
      for (QAbstractButton* b : child->findChildren<QAbstractButton*>()) buttons << b->text();
      QCOMPARE(clashes(texts + buttons), QString());
      // A button's letter works beside the menu bar's.
      QCOMPARE(clashes(buttons + menus), QString());
    }
  }

  void restoredWhenAskedByASecondStart() {
    TTestHome home;
    TScriptedUi ui;
    TfrmMain frm;
    frm.showMaximized();
    frm.showMinimized();
    QVERIFY(frm.isMinimized());
    // restoreAndRaise brings a minimised window back, shown and no longer minimised.
    frm.restoreAndRaise();
    QVERIFY(!frm.isMinimized());
    QVERIFY(frm.isVisible());
  }
};

// Returns the suite's failure count, which main adds to the others.
int RunMainWindowTests(int argc, char** argv) {
  TestMainWindow t;
  return QTest::qExec(&t, argc, argv);
}

#include "test_mainwindow.moc"
