/*
 * Tests the tree, grid, file-name and data-watch pieces on their own, with no registry or score
 * window. Each test makes its own home folder, database or widgets. Rows supplies in-memory
 * Code/Grade results, so most grid checks need no database.
 */
#include <QFileDialog>
#include <QHeaderView>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTreeView>
#include <QtTest>

#include "core/config/config.h"
#include "core/data/database.h"
#include "schoolfixture.h"
#include "testhome.h"
#include "ui/common/datachanged.h"
#include "ui/common/dialogs.h"
#include "ui/common/gradeclasstree.h"
#include "ui/common/querytablemodel.h"

// The shared pieces of the registry and score windows: tree, grid, data-changed notice.
class TestGridCommon : public QObject {
  Q_OBJECT

  static TQueryResult Rows(std::initializer_list<std::pair<QString, qint64>> rows) {
    // Builds a two-column result with one record per pair.
    TQueryResult r({QStringLiteral("Code"), QStringLiteral("Grade")});
    for (const auto& [code, grade] : rows) r.appendRecord({code, grade});
    return r;
  }

 private slots:
  // The school name comes from the config, so each case sets it before asking. Year 0 drops the
  // year part. Each of / : * becomes an underscore, as "A/B:中学*" → "A_B_中学_" shows.
  void proposedFileNamesNameSchoolYearAndKind() {
    TTestHome home;
    const struct {
      const char* school;
      int year;
      const char* kind;
      const char* suffix;
      const char* name;
    } cases[] = {
        {"第一中学", 2024, "教育部上报成绩", "xls", "第一中学2024年度教育部上报成绩.xls"},
        {"第一中学", 0, "导入错误记录", "txt", "第一中学导入错误记录.txt"},
        {"A/B:中学*", 2023, "毕业成绩", "xls", "A_B_中学_2023年度毕业成绩.xls"},
    };
    for (const auto& c : cases) {
      TConfig().setSchoolName(QString::fromUtf8(c.school));
      QCOMPARE(ProposedFileName(QString::fromUtf8(c.kind), c.year, QLatin1String(c.suffix)),
               QString::fromUtf8(c.name));
    }
  }

  // The type and date columns read in Chinese whatever the system's locale; none is cut.
  void fileDialogShowsChineseColumns() {
    QTemporaryDir dir;
    QDir(dir.path()).mkdir(QStringLiteral("folder"));
    QFile file(dir.filePath(QStringLiteral("成绩.xls")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    QFileDialog dlg(nullptr, QStringLiteral("导出"), dir.path());
    PrepareFileDialog(dlg);
    // Only Qt's own dialog exposes the treeView child read below.
    QVERIFY(dlg.testOption(QFileDialog::DontUseNativeDialog));
    auto* view = dlg.findChild<QTreeView*>(QStringLiteral("treeView"));
    QVERIFY(view);
    QAbstractItemModel* m = view->model();
    // QTRY_VERIFY waits because the file system model fills its rows asynchronously.
    QTRY_VERIFY(m->rowCount(view->rootIndex()) >= 2);
    QStringList types;
    for (int r = 0; r < m->rowCount(view->rootIndex()); ++r) {
      const QModelIndex name = m->index(r, 0, view->rootIndex());
      types << name.data().toString() + u'|' + name.siblingAtColumn(2).data().toString();
      const QString date = name.siblingAtColumn(3).data().toString();
      QVERIFY2(QDateTime::fromString(date, QStringLiteral("yyyy-MM-dd HH:mm")).isValid(),
               qPrintable(date));
    }
    types.sort();
    QCOMPARE(types, QStringList({"folder|文件夹", "成绩.xls|xls 文件"}));
    // The date column must be wider than a sample date drawn in the view's font, so no date is
    // cut.
    const int dateWidth = view->fontMetrics().horizontalAdvance(QStringLiteral("2026-12-14 22:30"));
    QVERIFY(view->header()->sectionSize(3) > dateWidth);
  }

  void treeRootNodesAndCodes() {
    TTestHome home;
    TConfig().setSchoolName(QStringLiteral("第一中学"));
    TDatabase db(home.file(QStringLiteral("Brenlow.db")));
    MakeFixtureSchool(db);
    TGradeClassTree tv(TGradeTreeForm::StudentWindow);
    QSignalSpy changes(&tv, &QTreeWidget::currentItemChanged);
    tv.LoadTree(db);
    QCOMPARE(tv.topLevelItemCount(), 1);
    QTreeWidgetItem* root = tv.root();
    QCOMPARE(root->text(0), QStringLiteral("第一中学"));
    QVERIFY(root->isExpanded());
    QCOMPARE(root->childCount(), 3);
    QCOMPARE(tv.selectedLevel(), TGradeClassTree::kNone);
    // Loading makes no node current, so currentItemChanged never fires.
    QCOMPARE(changes.count(), 0);  // the load selects nothing

    QTreeWidgetItem* cls = root->child(0)->child(0);
    // The first class of the first grade reads as its name followed by its code in brackets.
    QCOMPARE(cls->text(0), QStringLiteral("高一(2)班[C102]"));
    tv.setCurrentItem(cls);
    QCOMPARE(tv.selectedLevel(), TGradeClassTree::kClass);
    QCOMPARE(tv.selectedCode(), QStringLiteral("C102"));
    tv.setCurrentItem(root->child(2));
    QCOMPARE(tv.selectedLevel(), TGradeClassTree::kGrade);
    QCOMPARE(tv.selectedCode(), QStringLiteral("33"));

    // A reload after a rename keeps the selected node where it still exists.
    tv.setCurrentItem(cls);
    db.exec(QStringLiteral("UPDATE SchoolClass SET ClassName='改名班' WHERE Code='C102'"));
    tv.ReloadKeepingSelection(db);
    // The reloaded node shows the new name and is still current.
    QCOMPARE(tv.currentItem()->text(0), QStringLiteral("改名班[C102]"));
    db.exec(QStringLiteral("DELETE FROM SchoolClass WHERE Code='C102'"));
    tv.ReloadKeepingSelection(db);
    // With C102 deleted, the reload leaves nothing selected.
    QCOMPARE(tv.selectedLevel(), TGradeClassTree::kNone);
  }

  void gridSortsAndKeepsTheCurrentRow() {
    TQueryGrid grid;
    grid.setColumns({{QStringLiteral("Code"), QStringLiteral("学号"), 100},
                     {QStringLiteral("Grade"), QStringLiteral("年级")}});
    grid.setKeyField(QStringLiteral("Code"));
    QSignalSpy counts(&grid, &TQueryGrid::resultChanged);
    grid.setResult(Rows({{"b", 10}, {"a", 9}, {"c", 100}}));
    // resultChanged carries the record count, 3 here.
    QCOMPARE(counts.takeFirst().at(0).toInt(), 3);
    QCOMPARE(grid.queryModel()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("学号"));
    QCOMPARE(grid.columnWidth(0), 100);

    // Header click: numbers as numbers, then the other way round.
    grid.setCurrentIndex(grid.model()->index(0, 0));  // "b"
    // The click lands 5 pixels inside the Grade header, sorting by that column.
    QTest::mouseClick(grid.horizontalHeader()->viewport(), Qt::LeftButton, {},
                      QPoint(grid.horizontalHeader()->sectionViewportPosition(1) + 5, 5));
    auto column = [&grid](int c) {
      QStringList out;
      for (int r = 0; r < grid.model()->rowCount(); ++r)
        out << grid.model()->index(r, c).data().toString();
      return out;
    };
    // Sorted as numbers: 9, 10, 100. As text, 10 and 100 would come before 9.
    QCOMPARE(column(1), (QStringList{"9", "10", "100"}));
    QCOMPARE(grid.currentValue(QStringLiteral("Code")).toString(), QStringLiteral("b"));
    grid.queryModel()->sort(0, Qt::DescendingOrder);
    QCOMPARE(column(0), (QStringList{"c", "b", "a"}));
    // Descending by code gives c, b, a, so b now sits at row 1.
    QCOMPARE(grid.currentRow(), 1);

    // A refresh keeps the sort and the current record; a vanished record leaves no current row.
    grid.setResult(Rows({{"a", 1}, {"d", 2}, {"b", 3}}));
    // The new rows come out as d, b, a: the descending code sort is kept, and b stays current.
    QCOMPARE(column(0), (QStringList{"d", "b", "a"}));
    QCOMPARE(grid.currentValue(QStringLiteral("Code")).toString(), QStringLiteral("b"));
    // kResetSort drops the sort, and b is gone, so no row is current.
    grid.setResult(Rows({{"a", 1}}), TQueryGrid::kResetSort);
    QCOMPARE(grid.currentRow(), -1);
    grid.clearRows();
    QCOMPARE(grid.recordCount(), 0);
  }

  void gridFormatsAndRowColours() {
    // The date format keeps only the date part of a date or datetime text. Unparsable text is
    // shown unchanged, and a null value shows as empty.
    QCOMPARE(TQueryTableModel::FormatValue(QStringLiteral("2001-05-03"), TGridFormat::Date),
             QStringLiteral("2001年05月03日"));
    QCOMPARE(
        TQueryTableModel::FormatValue(QStringLiteral("2015-09-01 08:30:00"), TGridFormat::Date),
        QStringLiteral("2015年09月01日"));
    QCOMPARE(TQueryTableModel::FormatValue(QStringLiteral("不是日期"), TGridFormat::Date),
             QStringLiteral("不是日期"));
    QCOMPARE(TQueryTableModel::FormatValue(QVariant(), TGridFormat::DateTime), QString());

    TQueryTableModel model;
    model.setColumns({{QStringLiteral("Grade"), QStringLiteral("年级")}});
    model.setResult(Rows({{"a", 1}, {"b", 2}}));
    // The callback gets the whole result and a record index. An invalid QVariant leaves the
    // default colour.
    model.setRowColour([](const TQueryResult& r, int rec) {
      return r.value(rec, QStringLiteral("Code")).toString() == QStringLiteral("b")
                 ? QVariant(QColor(Qt::red))
                 : QVariant();
    });
    QVERIFY(!model.index(0, 0).data(Qt::ForegroundRole).isValid());
    QCOMPARE(model.index(1, 0).data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::red));
  }

  void gridLeavesNoStatementOpen() {
    TTestHome home;
    TDatabase db(home.file(QStringLiteral("Brenlow.db")));
    MakeFixtureSchool(db);
    db.exec(QStringLiteral("CREATE TEMP TABLE Work AS SELECT * FROM Student"));
    TQueryGrid grid;
    grid.setColumns({{QStringLiteral("Code"), QStringLiteral("学号")}});
    grid.setResult(TQueryResult::Open(db, QStringLiteral("SELECT * FROM Work")));
    // The fixture's seven students are all read into the grid.
    QCOMPARE(grid.recordCount(), 7);
    db.exec(QStringLiteral("DROP TABLE Work"));  // "database table is locked" if a cursor lived
  }

  void staleWindowReloadsWhenActivated() {
    QMdiArea area;
    auto* a = new QWidget;
    auto* b = new QWidget;
    int reloads = 0;
    auto* watch = new TDataWatch(a, [&reloads] { ++reloads; });
    QMdiSubWindow* subA = area.addSubWindow(a);
    QMdiSubWindow* subB = area.addSubWindow(b);
    area.show();
    QVERIFY(QTest::qWaitForWindowExposed(&area));
    // b is made active so the next change finds a's window in the background.
    area.setActiveSubWindow(subB);
    QCOMPARE(reloads, 0);

    NotifyDataChanged();
    QVERIFY(watch->stale());
    QCOMPARE(reloads, 0);  // not before it is activated
    area.setActiveSubWindow(subA);
    // Activating a stale window reloads it once.
    QCOMPARE(reloads, 1);
    area.setActiveSubWindow(subB);
    area.setActiveSubWindow(subA);
    QCOMPARE(reloads, 1);  // once per change

    NotifyDataChanged();
    watch->markSeen();  // the window made the change and reloaded itself
    area.setActiveSubWindow(subB);
    area.setActiveSubWindow(subA);
    QCOMPARE(reloads, 1);
  }
};

QTEST_MAIN(TestGridCommon)
#include "test_gridcommon.moc"
