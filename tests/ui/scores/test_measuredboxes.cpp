// The eight measured boxes of the term entry and the retest dialog: each dialog's order, captions
// by sex, units, decimals and ranges, and every box read into and from its own item.
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <cmath>
#include <span>

#include "core/scores/termscores.h"
#include "core/scoring/calc.h"
#include "scoresui.h"
#include "ui/scores/frmeditretest.h"
#include "ui/scores/frmedittermscore.h"

namespace {

struct TBoxRow {
  const char* name;
  const char* male;
  const char* female;
  const char* unit;
  int decimals;
  double minimum;
  double maximum;
};

// In the order Tab visits them. The term dialog has the jump before the run and the one-minute
// box up to the type's limit; the retest dialog's stops at the column's 255. Both name the run
// alike for a girl.
const TBoxRow kTermBoxes[] = {
    {"edtHeight", "身高:", "身高:", "CM", 1, 0, 999.9},
    {"edtWeight", "体重:", "体重:", "KG", 1, 0, 999.9},
    {"edtLung", "肺活量:", "肺活量:", "ML", 0, 0, 32767},
    {"edtM50", "50米跑:", "50米跑:", "秒", 1, 0, 99.9},
    {"edtJump", "立定跳远:", "立定跳远:", "M", 2, 0, 99.99},
    {"edtM1000", "1000米跑:", "800米跑:", "分", 2, 0, 99.99},
    {"edtQianQu", "坐位体前屈:", "坐位体前屈:", "CM", 1, -99.9, 99.9},
    {"edtOne", "1分钟引体向上:", "1分钟仰卧起坐:", "个", 0, 0, 32767},
};
const TBoxRow kRetestBoxes[] = {
    {"edtHeight", "身高:", "身高:", "CM", 1, 0, 999.9},
    {"edtWeight", "体重:", "体重:", "KG", 1, 0, 999.9},
    {"edtLung", "肺活量:", "肺活量:", "ML", 0, 0, 32767},
    {"edtM50", "50米跑:", "50米跑:", "秒", 1, 0, 99.9},
    {"edtM1000", "1000米跑:", "800米跑:", "分", 2, 0, 99.99},
    {"edtJump", "立定跳远:", "立定跳远:", "M", 2, 0, 99.99},
    {"edtQianQu", "坐位体前屈:", "坐位体前屈:", "CM", 1, -99.9, 99.9},
    {"edtOne", "1分钟引体向上:", "1分钟仰卧起坐:", "个", 0, 0, 255},
};

QList<QDoubleSpinBox*> TabOrder(QWidget* dialog) {
  QList<QDoubleSpinBox*> boxes;
  for (QWidget* w = dialog->nextInFocusChain(); w != dialog; w = w->nextInFocusChain())
    if (auto* box = qobject_cast<QDoubleSpinBox*>(w)) boxes << box;
  return boxes;
}

QString TextAt(QGridLayout* grid, int row, int column) {
  QLayoutItem* item = grid->itemAtPosition(row, column);
  auto* label = item ? qobject_cast<QLabel*>(item->widget()) : nullptr;
  return label ? label->text() : QStringLiteral("<none>");
}

// The boxes two to a row from firstRow, each between its caption and its unit.
void CheckBoxes(QWidget* dialog, std::span<const TBoxRow> rows, int firstRow, bool male) {
  const QList<QDoubleSpinBox*> boxes = TabOrder(dialog);
  QCOMPARE(boxes.size(), qsizetype(rows.size()));
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const TBoxRow& r = rows[i];
    QDoubleSpinBox* box = boxes[qsizetype(i)];
    const QString caption = QString::fromUtf8(male ? r.male : r.female);
    QCOMPARE(box->objectName(), QLatin1String(r.name));
    QCOMPARE(box->decimals(), r.decimals);
    QCOMPARE(box->minimum(), r.minimum);
    QCOMPARE(box->maximum(), r.maximum);
    // 5242 as the grids show it, never 5,242.
    QVERIFY(!box->isGroupSeparatorShown());
    QCOMPARE(box->accessibleName(), caption.trimmed().remove(QLatin1Char(':')));
    auto* grid = qobject_cast<QGridLayout*>(box->parentWidget()->layout());
    QVERIFY(grid);
    int row = 0, column = 0, rowSpan = 0, columnSpan = 0;
    grid->getItemPosition(grid->indexOf(box), &row, &column, &rowSpan, &columnSpan);
    QCOMPARE(row, firstRow + int(i) / 2);
    QCOMPARE(column, 1 + 3 * (int(i) % 2));
    QCOMPARE(TextAt(grid, row, column - 1), caption);
    QCOMPARE(TextAt(grid, row, column + 1), QString::fromUtf8(r.unit));
    auto* label = qobject_cast<QLabel*>(grid->itemAtPosition(row, column - 1)->widget());
    QCOMPARE(label->buddy(), box);
  }
}

// Every item a value of its own, so that two boxes swapped show.
TMeasured Distinct() {
  TMeasured v;
  v[TItem::Height] = 171.5f;
  v[TItem::Weight] = 61.2f;
  v[TItem::Lung] = 3900;
  v[TItem::M50] = 7.6f;
  v[TItem::Jump] = 2.25f;
  v[TItem::QianQu] = -3.5f;
  v[TItem::Run] = 4.05f;
  v[TItem::OneMinute] = 9;
  return v;
}

template <class TDialog>
void CheckValues(TDialog& dialog) {
  const TMeasured v = Distinct();
  dialog.setValues(v);
  const struct {
    const char* box;
    double value;
  } expected[] = {{"edtHeight", v[TItem::Height]},     {"edtWeight", v[TItem::Weight]},
                  {"edtLung", double(v[TItem::Lung])}, {"edtM50", v[TItem::M50]},
                  {"edtJump", v[TItem::Jump]},         {"edtQianQu", v[TItem::QianQu]},
                  {"edtM1000", v[TItem::Run]},         {"edtOne", double(v[TItem::OneMinute])}};
  for (const auto& e : expected) {
    auto* box = dialog.template findChild<QDoubleSpinBox*>(QLatin1String(e.box));
    QVERIFY(box);
    QCOMPARE(box->value(), std::round(e.value * 100) / 100);
  }
  const TMeasured read = dialog.values();
  QCOMPARE(read[TItem::Height], v[TItem::Height]);
  QCOMPARE(read[TItem::Weight], v[TItem::Weight]);
  QCOMPARE(read[TItem::Lung], v[TItem::Lung]);
  QCOMPARE(read[TItem::M50], v[TItem::M50]);
  QCOMPARE(read[TItem::Jump], v[TItem::Jump]);
  QCOMPARE(read[TItem::QianQu], v[TItem::QianQu]);
  QCOMPARE(read[TItem::Run], v[TItem::Run]);
  QCOMPARE(read[TItem::OneMinute], v[TItem::OneMinute]);
}

}  // namespace

class TestMeasuredBoxes : public QObject {
  Q_OBJECT

 private slots:
  void termDialogBoxes() {
    TScoresWorld world;
    TfrmEditTermScore dlg(nullptr, world.db(), QDate(2024, 3, 10));
    // Before any lookup the captions are the boys'; each lookup relabels for the student.
    CheckBoxes(&dlg, kTermBoxes, 1, true);
    if (QTest::currentTestFailed()) return;
    for (const auto& [code, male] : {std::pair{"S02", false}, std::pair{"S01", true}}) {
      dlg.edtStudentCode->setText(QLatin1String(code));
      dlg.btnQuery->click();
      CheckBoxes(&dlg, kTermBoxes, 1, male);
      if (QTest::currentTestFailed()) return;
    }
    CheckValues(dlg);
  }

  void retestDialogBoxes() {
    TScoresWorld world;
    for (const auto& [code, male] : {std::pair{"S01", true}, std::pair{"S04", false}}) {
      TfrmEditRetest dlg(nullptr, world.db(), QLatin1String(code), 2024);
      CheckBoxes(&dlg, kRetestBoxes, 0, male);
      if (QTest::currentTestFailed()) return;
      CheckValues(dlg);
      if (QTest::currentTestFailed()) return;
      // The retest shows the total with its decimal, the term dialog the whole number.
      const TResult result = ScoreTermValues(TCalc(world.db()), 31, male ? 1 : 0, dlg.values());
      QCOMPARE(dlg.lblScore->text(), QStringLiteral("成绩:") + FormatScore(result.score));
      QCOMPARE(dlg.lblGrade->text(), QStringLiteral("等级:") + result.rating);
    }
  }
};

int RunMeasuredBoxesTests(int argc, char** argv) {
  TestMeasuredBoxes t;
  return QTest::qExec(&t, argc, argv);
}

#include "test_measuredboxes.moc"
