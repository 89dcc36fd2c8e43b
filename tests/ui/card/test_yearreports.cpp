// The year window's "打印报告单(&P)": the family reports of the selected rows, else of the tree's
// node, through the preview with its progress and cancel.
#include <QAction>
#include <QComboBox>
#include <QFileInfo>
#include <QPrintPreviewDialog>
#include <QTest>
#include <QToolBar>
#include <QWindow>
#include <memory>

#include "cardfixture.h"
#include "core/config/config.h"
#include "core/data/dm.h"
#include "ui/common/dialogs.h"
#include "ui/common/gradeclasstree.h"
#include "ui/common/querytablemodel.h"
#include "ui/scores/frmyearscoremanage.h"
#include "whenshown.h"

// Checks that actPrintReport prints the family reports of the grid's selected rows, else of every
// student under the tree node, for the chosen year.
class TestYearReports : public QObject {
  Q_OBJECT

 private:
  TScriptedMessages* FMessages = nullptr;
  std::unique_ptr<TCardSchool> FSchool;
  std::unique_ptr<TDM> FDM;
  // A fixed day is passed to each form so that its year choices do not depend on the clock.
  const QDate kToday{2025, 3, 1};

  void selectNode(TfrmYearScoreManage& w, TGradeClassTree::TLevel level, const QString& code) {
    QTreeWidgetItem* node =
        level == TGradeClassTree::kRoot ? w.tvClass->root() : w.tvClass->findNode(level, code);
    QVERIFY(node);
    // Unlike the student window, the grid selection is left alone; the last case shows that a node
    // change still wins over it.
    w.tvClass->setCurrentItem(node);
  }

 private slots:
  void init() {
    auto messages = std::make_unique<TScriptedMessages>();
    FMessages = messages.get();
    SetMessages(std::move(messages));
    FSchool = std::make_unique<TCardSchool>();
    FDM = std::make_unique<TDM>(QFileInfo(FSchool->file(QStringLiteral("Brenlow.db"))).path());
    TConfig().setSchoolName(QStringLiteral("实验中学"));
  }
  void cleanup() {
    FDM.reset();
    FSchool.reset();
  }

  void printsTheSelectedRowsElseTheTreeNode() {
    TfrmYearScoreManage w(PubConn(), nullptr, kToday);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // Reports are printed for the year selected here; the warning case selects a year that has no
    // year results.
    w.selectYear(2024);
    QAction* action = w.actPrintReport;
    QCOMPARE(action->text(), QStringLiteral("打印报告单(&P)"));
    QVERIFY(w.tbTools->actions().contains(action));

    // One page per student, as in the student window: root 6, grade 33 3, class C31 2.
    const struct {
      TGradeClassTree::TLevel level;
      const char* code;
      int pages;
    } nodes[] = {{TGradeClassTree::kRoot, "", 6},
                 {TGradeClassTree::kGrade, "33", 3},
                 {TGradeClassTree::kClass, "C31", 2}};
    for (const auto& n : nodes) {
      selectNode(w, n.level, QString::fromUtf8(n.code));
      QCOMPARE(PreviewPages([&] { action->trigger(); }), n.pages);
    }

    // Two rows of the grade chosen: only theirs.
    selectNode(w, TGradeClassTree::kGrade, QStringLiteral("33"));
    QCOMPARE(w.dbgScore->model()->rowCount(), 3);
    w.dbgScore->selectRow(0);
    // Rows 0 and 2 of grade 33's three rows are selected, so the title counts two students.
    w.dbgScore->selectionModel()->select(w.dbgScore->model()->index(2, 0),
                                         QItemSelectionModel::Select | QItemSelectionModel::Rows);
    QString title;
    QCOMPARE(PreviewPages([&] { action->trigger(); }, &title), 2);
    QCOMPARE(title, QStringLiteral("打印报告单 - 2名学生"));
    // A click on another node chooses the node again, though the grid keeps its row.
    selectNode(w, TGradeClassTree::kClass, QStringLiteral("C33"));
    // Three pages are class C33's students, not the two rows still selected in the grid.
    QCOMPARE(PreviewPages([&] { action->trigger(); }), 3);
    // None of these previews produced any message.
    QVERIFY(FMessages->shown.empty());
  }

  // A year without year results says so and opens nothing.
  void unmergedYearIsAWarning() {
    TfrmYearScoreManage w(PubConn(), nullptr, kToday);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.selectYear(2025);
    selectNode(w, TGradeClassTree::kRoot, QString());
    // The year with no merged results gives -1: a warning and no preview.
    QCOMPARE(PreviewPages([&] { w.actPrintReport->trigger(); }), -1);
    QCOMPARE(FMessages->shown.size(), std::size_t(1));
    QCOMPARE(FMessages->shown[0].icon, QMessageBox::Warning);
    QCOMPARE(FMessages->shown[0].caption, QStringLiteral("打印报告单"));
    QCOMPARE(FMessages->shown[0].text, QStringLiteral("2025年度还没有年度成绩,请先合并年度成绩"));
  }

  // 取消 while the pages are painted opens no preview.
  void cancelOpensNothing() {
    // Enough pages that the painting outlasts the watcher's first look even on an idle machine.
    for (int i = 0; i < 300; ++i)
      FSchool->AddStudent(QStringLiteral("2099%1").arg(i, 3, 10, QLatin1Char('0')),
                          QStringLiteral("学生"), QStringLiteral("男"), QStringLiteral("C31"));
    TfrmYearScoreManage w(PubConn(), nullptr, kToday);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.selectYear(2024);
    // Class C31 now holds its 2 students plus the 300 added, enough pages for the progress dialog
    // to be found and cancelled.
    selectNode(w, TGradeClassTree::kClass, QStringLiteral("C31"));
    QString label;
    // Kept in a local so the watch for the progress dialog named dlgReportProgress stays in place
    // for the whole trigger; it records the dialog's label into label.
    const auto cancel = CancelPageJob(QStringLiteral("dlgReportProgress"), &label);
    bool shown = false;
    const auto preview = WhenShown<QPrintPreviewDialog>(
        [&](QPrintPreviewDialog* dialog) {
          shown = true;
          dialog->reject();
        },
        [](QPrintPreviewDialog* dialog) {
          return dialog->windowHandle() && dialog->windowHandle()->isVisible();
        });
    w.actPrintReport->trigger();
    QVERIFY(!shown);
    // The label proves the cancelled dialog was the report progress, not another.
    QVERIFY2(label.startsWith(QStringLiteral("正在生成报告单")), qPrintable(label));
  }

  // A name no installed font can draw: a warning naming the student, then the preview.
  void warnsOfANameThatCannotBeDrawn() {
    // A common character followed by one outside the Basic Multilingual Plane, built with
    // fromUcs4.
    const QString name = QStringLiteral("李") + QString::fromUcs4(U"\U000F0001");
    // The name is bound as a parameter, so it reaches the table unchanged.
    FSchool->db().execute(
        QStringLiteral("Update Student Set StudentName=:Name Where Code='2023001'"),
        {{QStringLiteral(":Name"), name}});
    TfrmYearScoreManage w(PubConn(), nullptr, kToday);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.selectYear(2024);
    selectNode(w, TGradeClassTree::kClass, QStringLiteral("C31"));
    // The warning does not stop printing: C31's two students still give two pages.
    QCOMPARE(PreviewPages([&] { w.actPrintReport->trigger(); }), 2);
    QCOMPARE(FMessages->shown.size(), std::size_t(1));
    QCOMPARE(FMessages->shown[0].icon, QMessageBox::Warning);
    // The warning quotes the whole stored name, not only the character that cannot be drawn.
    QCOMPARE(FMessages->shown[0].text, QStringLiteral("学生%1的姓名中有字符无法显示").arg(name));
  }
};

QTEST_MAIN(TestYearReports)
#include "test_yearreports.moc"
