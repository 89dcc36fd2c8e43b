// The term score entry dialog: lookup, live score, load, save and its refusals.
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "calcsession.h"
#include "core/scores/termscores.h"
#include "core/scoring/calc.h"
#include "scoresui.h"
#include "ui/scores/frmedittermscore.h"

namespace {

// Fixed date passed to each dialog as today, so the terms offered and the one preselected do not
// depend on when the tests run.
const QDate kMarch(2024, 3, 10);

// A boy of grade 32 with plausible values.
TMeasured Values() {
  TMeasured v;
  v[TItem::Height] = 172.5f;
  v[TItem::Weight] = 63.2f;
  v[TItem::Lung] = 4100;
  v[TItem::M50] = 7.3f;
  v[TItem::Jump] = 2.35f;
  v[TItem::QianQu] = 14.6f;
  v[TItem::Run] = 3.42f;
  v[TItem::OneMinute] = 11;
  return v;
}

// What the calculator makes of values for a student, with a bonus.
TCalcSession& Expected(TCalcSession& calc, std::uint8_t grade, std::uint8_t sex, const TMeasured& v,
                       std::uint8_t award = 0) {
  calc.setGrade(grade);
  calc.setSex(sex);
  // The measured values are passed in this order: Height, Weight, Lung, M50, Jump, QianQu, Run,
  // OneMinute.
  calc.setMeasured({v[TItem::Height], v[TItem::Weight], v[TItem::Lung], v[TItem::M50],
                    v[TItem::Jump], v[TItem::QianQu], v[TItem::Run], v[TItem::OneMinute]});
  calc.setAward(award);
  calc.Calc();
  return calc;
}

// Focus and select-all make the key clicks replace the box's text the way a user would, so the
// dialog's per-keystroke rescoring runs. Key clicks sent later without this step are appended
// instead.
void TypeInto(QDoubleSpinBox* box, const QString& text) {
  box->setFocus();
  box->selectAll();
  QTest::keyClicks(box, text);
}

}  // namespace

class TestEditTermScore : public QObject {
  Q_OBJECT

 private slots:
  void termsLookupAndLabels() {
    TScoresWorld world;
    // With no import term set, the preselected term comes from kMarch alone.
    SetCurrentImportTerm(QString());
    {
      TfrmEditTermScore dlg(nullptr, world.db(), kMarch);
      // The years the term window lists (2021 to 2024), the 下学期 of 2024 in spring.
      QCOMPARE(dlg.cbTerm->count(), 8);
      QCOMPARE(dlg.cbTerm->itemText(0), QStringLiteral("2021年度上学期[2020-2021-2]"));
      QCOMPARE(dlg.cbTerm->currentData().toString(), QStringLiteral("2024-2025-1"));
      QCOMPARE(dlg.lblScore->text(), QStringLiteral("得分:0"));
      QCOMPARE(dlg.lblGrade->text(), QStringLiteral("等级:暂无"));
      QVERIFY(!dlg.gbScore->isEnabled());

      dlg.btnQuery->click();
      QCOMPARE(world.ui.messages->shown.back().text, QStringLiteral("请输入需要查询的学生学号"));
      QCOMPARE(world.ui.messages->shown.back().icon, QMessageBox::Warning);
      const struct {
        const char* code;
        const char* name;
        const char* run;
        const char* one;
      } students[] = {{"S01", "姓名:张三", "1000米跑:", "1分钟引体向上:"},
                      {" S02 ", "姓名:李四", "800米跑:", "1分钟仰卧起坐:"}};
      for (const auto& s : students) {
        dlg.edtStudentCode->setText(QLatin1String(s.code));
        QTest::keyClick(dlg.edtStudentCode, Qt::Key_Return);
        QCOMPARE(dlg.lblName->text(), QString::fromUtf8(s.name));
        QCOMPARE(dlg.lblM1000->text(), QString::fromUtf8(s.run));
        QCOMPARE(dlg.lblOne->text(), QString::fromUtf8(s.one));
        // The boxes carry the names the labels show.
        QCOMPARE(dlg.edtM1000->accessibleName() + ':',
                 QString::fromUtf8(s.run).trimmed().remove(':') + ':');
        QCOMPARE(dlg.edtOne->accessibleName() + ':', QString::fromUtf8(s.one));
        QVERIFY(dlg.gbScore->isEnabled());
        QVERIFY(dlg.isVisible() || !dlg.result());  // Enter looked up, it did not save
      }
      // A code of spaces is not treated as empty: it is reported as missing with the spaces
      // quoted, and the score group is disabled again.
      dlg.edtStudentCode->setText(QStringLiteral("  "));
      dlg.btnQuery->click();
      QCOMPARE(world.ui.messages->shown.back().text, QStringLiteral("学号[  ]不存在!"));
      QVERIFY(!dlg.gbScore->isEnabled());
    }
    // The import term is preselected when offered.
    SetCurrentImportTerm(QStringLiteral("2022-2023-2"));
    TfrmEditTermScore dlg(nullptr, world.db(), kMarch);
    QCOMPARE(dlg.cbTerm->currentData().toString(), QStringLiteral("2022-2023-2"));
  }

  // The dialog loads S01's stored 2023-2024-2 result, and its score label matches a session run
  // for grade 31 and sex 1. Once a result is loaded, the label reads 成绩: rather than the initial
  // 得分:0.
  void scoresLiveAndLoadsTheTerm() {
    TScoresWorld world;
    TfrmEditTermScore dlg(nullptr, world.db(), kMarch);
    dlg.setEditStudentCode(QStringLiteral("S01"));
    dlg.setEditTerm(QStringLiteral("2023-2024-2"));
    dlg.show();
    QCOMPARE(dlg.cbTerm->currentData().toString(), QStringLiteral("2023-2024-2"));
    QCOMPARE(dlg.edtHeight->value(), 175.5);
    QCOMPARE(dlg.edtM1000->value(), 3.45);
    const TCalc scorer(world.db());
    TCalcSession calc(scorer);
    Expected(calc, 31, 1, dlg.values());
    QCOMPARE(dlg.lblScore->text(), QStringLiteral("成绩:%1").arg(calc.SIntTotal()));

    // Every keystroke rescores, with the boxes' decimals.
    TypeInto(dlg.edtLung, QStringLiteral("25"));
    QCOMPARE(dlg.edtLung->value(), 25.0);
    Expected(calc, 31, 1, dlg.values());
    QCOMPARE(dlg.lblScore->text(), QStringLiteral("成绩:%1").arg(calc.SIntTotal()));
    // Without select-all the clicks append, so 25 becomes 2500, and the score and grade follow.
    QTest::keyClicks(dlg.edtLung, QStringLiteral("00"));
    QCOMPARE(dlg.edtLung->value(), 2500.0);
    Expected(calc, 31, 1, dlg.values());
    QCOMPARE(dlg.lblScore->text(), QStringLiteral("成绩:%1").arg(calc.SIntTotal()));
    QCOMPARE(dlg.lblGrade->text(), QStringLiteral("等级:") + calc.ScoreGrade());
    QCOMPARE(dlg.edtJump->decimals(), 2);
    QCOMPARE(dlg.edtHeight->decimals(), 1);
    QCOMPARE(dlg.edtOne->decimals(), 0);

    // A term without result sets every box to 0.
    dlg.cbTerm->setCurrentIndex(dlg.cbTerm->findData(QStringLiteral("2021-2022-1")));
    QCOMPARE(dlg.values()[TItem::Height], 0.0f);
    QCOMPARE(dlg.values()[TItem::Lung], std::int16_t(0));
  }

  // S03 has no 2024-2025-1 row, so it gets a new one with bonus 0. S01 already has one with bonus
  // 2, which the update keeps. In both cases there is exactly one row, CalcTimes is 1,
  // LastModifyTime is set, and Height reads 172.5.
  void savesInsertsAndUpdatesKeepingTheBonus() {
    TScoresWorld world;
    const TMeasured v = Values();
    const struct {
      const char* code;
      const char* term;
      std::uint8_t grade;
      std::uint8_t award;  // the stored row's bonus
    } cases[] = {{"S03", "2024-2025-1", 32, 0}, {"S01", "2024-2025-1", 31, 2}};
    for (const auto& c : cases) {
      TfrmEditTermScore dlg(nullptr, world.db(), kMarch);
      dlg.setEditStudentCode(QLatin1String(c.code));
      dlg.setEditTerm(QLatin1String(c.term));
      dlg.show();
      dlg.setValues(v);
      dlg.btnOK->click();
      QCOMPARE(dlg.result(), int(QDialog::Accepted));
      const TCalc scorer(world.db());
      TCalcSession calc(scorer);
      Expected(calc, c.grade, 1, v, c.award);
      // COUNT(*) in the same query shows that saving did not create a second row for the student
      // and term.
      TStatement q = world.db().prepare(QStringLiteral(
          "SELECT Score,ScoreGrade,AWard,CalcTimes,LastModifyTime IS NOT NULL,Height,COUNT(*) "
          "FROM TermScore WHERE StudentCode=:C AND Term=:T"));
      q.bind(QStringLiteral(":C"), QLatin1String(c.code));
      q.bind(QStringLiteral(":T"), QLatin1String(c.term));
      QVERIFY(q.step());
      // The total the merge and the recalculation store, not the shown one.
      QCOMPARE(q.real(0), calc.StoredTotal());
      QCOMPARE(q.text(1), calc.ScoreGrade());
      QCOMPARE(q.integer(2), qint64(c.award));
      QCOMPARE(q.integer(3), qint64(1));
      QCOMPARE(q.integer(4), qint64(1));
      QCOMPARE(q.text(5), QStringLiteral("172.5"));
      QCOMPARE(q.integer(6), qint64(1));
    }
  }

  // Adding for a student who has a result of the chosen term shows that result, so 确定 after
  // one changed box keeps the others; a stored result the dialog did not show is overwritten
  // only after a question.
  void addingShowsTheStoredResultAndAsksBeforeOverwriting() {
    TScoresWorld world;
    // Returns the stored row as Height/Lung/Score, or an empty string when the student has no row
    // for that term.
    const auto stored = [&](const char* code, const char* term) {
      TStatement q = world.db().prepare(QStringLiteral(
          "SELECT Height||'/'||Lung||'/'||Score FROM TermScore WHERE StudentCode=:C AND "
          "Term=:T"));
      q.bind(QStringLiteral(":C"), QLatin1String(code));
      q.bind(QStringLiteral(":T"), QLatin1String(term));
      return q.step() ? q.text(0) : QString();
    };
    {
      TfrmEditTermScore dlg(nullptr, world.db(), kMarch);
      dlg.show();
      QCOMPARE(dlg.cbTerm->currentData().toString(), QStringLiteral("2024-2025-1"));
      dlg.edtStudentCode->setText(QStringLiteral("S01"));
      QTest::keyClick(dlg.edtStudentCode, Qt::Key_Return);
      // Looking S01 up under the preselected term loads its stored 2024-2025-1 values.
      QCOMPARE(dlg.edtHeight->value(), 176.0);
      QCOMPARE(dlg.edtLung->value(), 4100.0);
      // Every term change shows that term's result, or zeros where there is none.
      dlg.cbTerm->setCurrentIndex(dlg.cbTerm->findData(QStringLiteral("2023-2024-2")));
      QCOMPARE(dlg.edtHeight->value(), 175.5);
      dlg.cbTerm->setCurrentIndex(dlg.cbTerm->findData(QStringLiteral("2022-2023-1")));
      QCOMPARE(dlg.edtHeight->value(), 0.0);
      dlg.cbTerm->setCurrentIndex(dlg.cbTerm->findData(QStringLiteral("2024-2025-1")));
      // Only the height is changed; the saved row shows 170.0 while the lung value 4100 is kept.
      TypeInto(dlg.edtHeight, QStringLiteral("170"));
      dlg.btnOK->click();
      QCOMPARE(dlg.result(), int(QDialog::Accepted));
      QVERIFY(world.ui.messages->shown.empty());
      QVERIFY2(stored("S01", "2024-2025-1").startsWith(QStringLiteral("170.0/4100/")),
               qPrintable(stored("S01", "2024-2025-1")));
    }
    // A result stored after the dialog showed none: asked, and No keeps it.
    const auto storeElsewhere = [&] {
      world.db().exec(QStringLiteral(
          "INSERT INTO TermScore (StudentCode, Term, Height, Lung, Score, ScoreGrade, CalcTimes) "
          "VALUES ('S05','2024-2025-1',150.0,2000,61.0,'及格',1)"));
    };
    // Each round removes S05's rows, so the lookup shows zeros, and then inserts a row behind the
    // dialog before OK. With No, the inserted 150.0/2000/61.0 stays and the dialog remains open.
    // With Yes, Values() overwrites it (172.5/4100) and the dialog is accepted.
    for (const QMessageBox::StandardButton answer : {QMessageBox::No, QMessageBox::Yes}) {
      world.db().exec(QStringLiteral("DELETE FROM TermScore WHERE StudentCode='S05'"));
      world.ui.messages->shown.clear();
      TfrmEditTermScore dlg(nullptr, world.db(), kMarch);
      dlg.show();
      dlg.edtStudentCode->setText(QStringLiteral("S05"));
      QTest::keyClick(dlg.edtStudentCode, Qt::Key_Return);
      QCOMPARE(dlg.edtHeight->value(), 0.0);
      storeElsewhere();
      dlg.setValues(Values());
      world.ui.messages->answers.push_back(answer);
      dlg.btnOK->click();
      QCOMPARE(world.ui.messages->shown.size(), size_t(1));
      const auto& box = world.ui.messages->shown[0];
      QCOMPARE(box.caption, QStringLiteral("添加成绩"));
      QCOMPARE(box.text, QStringLiteral("孙七在2024年度下学期已有成绩,是否覆盖?"));
      QCOMPARE(box.defaultButton, QMessageBox::No);
      if (answer == QMessageBox::No) {
        QCOMPARE(stored("S05", "2024-2025-1"), QStringLiteral("150.0/2000/61.0"));
        QVERIFY(dlg.isVisible());
      } else {
        QVERIFY(stored("S05", "2024-2025-1").startsWith(QStringLiteral("172.5/4100/")));
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
      }
    }
  }

  // Saving is refused when the code was never looked up, and when it was changed after a lookup.
  // It is also refused with no term selected, and with values out of range, where the message
  // names every offending item. After the values are mended, exactly one row is added.
  void refusesToSaveWithoutLookupTermOrPlausibleValues() {
    TScoresWorld world;
    const auto count = [&] {
      return world.db().scalar(QStringLiteral("SELECT COUNT(*) FROM TermScore")).toInt();
    };
    const int before = count();
    TfrmEditTermScore dlg(nullptr, world.db(), kMarch);
    dlg.show();
    // Not looked up.
    dlg.edtStudentCode->setText(QStringLiteral("S05"));
    dlg.btnOK->click();
    QCOMPARE(world.ui.messages->shown.back().caption, QStringLiteral("保存"));
    // Looked up, then the code changed.
    dlg.btnQuery->click();
    dlg.edtStudentCode->setText(QStringLiteral("S04"));
    dlg.btnOK->click();
    QCOMPARE(world.ui.messages->shown.back().caption, QStringLiteral("保存"));
    // Restoring the looked-up code is enough; the final save succeeds without another query.
    dlg.edtStudentCode->setText(QStringLiteral("S05"));
    // No term selected.
    dlg.cbTerm->setCurrentIndex(-1);
    dlg.btnOK->click();
    QCOMPARE(world.ui.messages->shown.back().text, QStringLiteral("请选择成绩所属的学期!"));
    // A value out of the import's range, named.
    dlg.cbTerm->setCurrentIndex(0);
    TMeasured v = Values();
    v[TItem::Height] = 300;
    v[TItem::QianQu] = 99;
    dlg.setValues(v);
    // Focus is put elsewhere first, so focus ending in edtHeight shows that the dialog moved it
    // there.
    dlg.edtStudentCode->setFocus();
    dlg.btnOK->click();
    QVERIFY(world.ui.messages->shown.back().text.startsWith(
        QStringLiteral("身高、坐位体前屈不在有效的范围内")));
    QCOMPARE(dlg.focusWidget(), dlg.edtHeight);  // back to the first offending box
    QCOMPARE(count(), before);
    QVERIFY(dlg.isVisible());
    // Mended, it saves.
    dlg.edtHeight->setValue(170);
    dlg.edtQianQu->setValue(10);
    dlg.btnOK->click();
    QCOMPARE(count(), before + 1);
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
  }
};

// Runs the entry dialog suite and returns its failure count.
int RunEditTermScoreTests(int argc, char** argv) {
  TestEditTermScore t;
  return QTest::qExec(&t, argc, argv);
}

#include "test_frmedittermscore.moc"
