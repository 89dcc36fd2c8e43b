// The student window's "打印登记卡(&P)": the selected students, else the tree node's.
#include <QAction>
#include <QFileInfo>
#include <QMenu>
#include <QTest>
#include <QToolBar>
#include <memory>

#include "cardfixture.h"
#include "core/config/config.h"
#include "core/data/dm.h"
#include "ui/common/dialogs.h"
#include "ui/common/gradeclasstree.h"
#include "ui/common/querytablemodel.h"
#include "ui/registry/frmstudentmanage.h"
#include "whenshown.h"

// Checks that actPrintCard prints the grid's selected students when there are any, else every
// student under the current tree node.
class TestStudentCards : public QObject {
  Q_OBJECT

 private:
  TScriptedMessages* FMessages = nullptr;
  std::unique_ptr<TCardSchool> FSchool;
  std::unique_ptr<TDM> FDM;

  // The grid selection is cleared after the node changes so that the node, not leftover rows,
  // decides what is printed.
  void selectNode(TfrmStudentManage& w, TGradeClassTree::TLevel level, const QString& code) {
    QTreeWidgetItem* node =
        level == TGradeClassTree::kRoot ? w.tvClass->root() : w.tvClass->findNode(level, code);
    QVERIFY(node);
    w.tvClass->setCurrentItem(node);
    w.dbgStudent->clearSelection();
  }

 private slots:
  void init() {
    auto messages = std::make_unique<TScriptedMessages>();
    FMessages = messages.get();
    SetMessages(std::move(messages));
    FSchool = std::make_unique<TCardSchool>();
    // The data module is opened on the directory that holds the fixture's Brenlow.db.
    FDM = std::make_unique<TDM>(QFileInfo(FSchool->file(QStringLiteral("Brenlow.db"))).path());
    // A school name is set so that no missing-name warning adds to the message counts checked
    // below.
    TConfig().setSchoolName(QStringLiteral("实验中学"));
  }
  void cleanup() {
    // The data module is released before the fixture whose files it was opened on.
    FDM.reset();
    FSchool.reset();
  }

  void printsSelectedStudentsElseTheTreeNode() {
    TfrmStudentManage w(PubConn());
    w.show();
    QAction* action = w.actPrintCard;
    QCOMPARE(action->text(), QStringLiteral("打印登记卡(&P)"));
    QVERIFY(w.operationsMenu()->actions().contains(action));
    QVERIFY(w.tbMain->actions().contains(action));

    // Nothing chosen yet: a hint, no preview.
    QCOMPARE(PreviewPages([&] { action->trigger(); }), -1);
    QCOMPARE(FMessages->shown.size(), std::size_t(1));
    QCOMPARE(FMessages->shown[0].text, QStringLiteral("请先选择需要打印登记卡的学生或班级。"));

    // One page per student: the root holds 6, grade 33 holds 3, class C31 holds 2.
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

    // Two rows of the class selected: only theirs.
    selectNode(w, TGradeClassTree::kGrade, QStringLiteral("33"));
    QCOMPARE(w.dbgStudent->model()->rowCount(), 3);
    w.dbgStudent->selectRow(0);
    // Rows 0 and 2 of the grade's three rows are selected, skipping row 1, so two cards are
    // expected.
    w.dbgStudent->selectionModel()->select(w.dbgStudent->model()->index(2, 0),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
    QString title;
    QCOMPARE(PreviewPages([&] { action->trigger(); }, &title), 2);
    QCOMPARE(title, QStringLiteral("打印登记卡 - 2名学生"));
    // Still only the hint from the start; the node and row previews added no message.
    QCOMPARE(FMessages->shown.size(), std::size_t(1));
  }

  // A student found by a quick search is not the choice once a tree node is clicked, even the
  // node that was current already.
  void treeClickAfterASearchTakesTheNode() {
    TfrmStudentManage w(PubConn());
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // With sameNode the click lands on the item that is already current, so the form must react to
    // the click itself and not only to a change of current item.
    for (const bool sameNode : {true, false}) {
      w.tvClass->setCurrentItem(sameNode ? w.tvClass->root()
                                         : w.tvClass->findNode(TGradeClassTree::kClass, "C31"));
      // Searching by the first row's code narrows the grid to that one student, who is then
      // selected.
      w.edtQueryCode->setText(w.dbgStudent->model()->index(0, 0).data().toString());
      w.btnQuery->click();
      QCOMPARE(w.dbgStudent->model()->rowCount(), 1);
      w.dbgStudent->selectRow(0);
      const QRect root = w.tvClass->visualItemRect(w.tvClass->root());
      // A real mouse click on the root's row rather than setCurrentItem, so the same path as a
      // user's click is taken.
      QTest::mouseClick(w.tvClass->viewport(), Qt::LeftButton, {}, root.center());
      QCOMPARE(w.dbgStudent->model()->rowCount(), 6);
      QVERIFY(w.dbgStudent->selectionModel()->selectedRows().isEmpty());
      QCOMPARE(PreviewPages([&] { w.actPrintCard->trigger(); }), 6);
    }
  }
};

QTEST_MAIN(TestStudentCards)
#include "test_studentcards.moc"
