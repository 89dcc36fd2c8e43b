/*
 * A dialog for one student's retest values in one year. The constructor looks the student up,
 * builds the measured boxes for that student's sex, fills them from a stored retest if there is
 * one and scores them. Each change in the boxes rescores through ScoreTermValues with the
 * student's grade and sex. save() refuses out-of-range items, and only then does SaveRetest store
 * the values with the configured retest rule.
 */
#include "ui/scores/frmeditretest.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/common/error.h"
#include "core/scores/termscores.h"
#include "core/scores/teststatus.h"
#include "core/scoring/calc.h"
#include "ui/common/dialogbuttons.h"
#include "ui/common/dialogs.h"
#include "ui/scores/measuredboxes.h"

TfrmEditRetest::TfrmEditRetest(QWidget* parent, TDatabase& db, const QString& studentCode, int year)
    : QDialog(parent), FDb(db), FCode(studentCode.trimmed()), FYear(year) {
  setObjectName(QStringLiteral("frmEditRetest"));
  setWindowTitle(QStringLiteral("补测成绩"));
  FCalc = std::make_unique<TCalc>(db);
  const auto student = LookupScoreStudent(db, FCode);
  // Thrown from the constructor, so the dialog never exists for an unknown code; FCode then takes
  // the code as stored.
  if (!student) throw TError(QStringLiteral("学号[%1]不存在!").arg(FCode));
  FCode = student->code;
  FGrade = student->grade;
  FSex = SexNumber(student->sex);

  lblStudent = new QLabel(QStringLiteral("学号:%1  姓名:%2  班级:%3  年度:%4")
                              .arg(student->code, student->name, student->className)
                              .arg(year),
                          this);
  lblStudent->setObjectName(QStringLiteral("lblStudent"));
  auto* group = new QGroupBox(QStringLiteral("补测成绩:"), this);
  auto* grid = new QGridLayout(group);
  // The boxes are built for this sex once, and the dialog offers no other lookup.
  FBoxes = new TMeasuredBoxes(grid, FSex, TMeasuredBoxesLayout{});
  edtValues = FBoxes->boxes();
  connect(FBoxes, &TMeasuredBoxes::changed, this, &TfrmEditRetest::Rescore);
  lblScore = new QLabel(group);
  lblScore->setObjectName(QStringLiteral("lblScore"));
  lblGrade = new QLabel(group);
  lblGrade->setObjectName(QStringLiteral("lblGrade"));
  grid->addWidget(lblScore, 4, 0, 1, 3);
  grid->addWidget(lblGrade, 4, 3, 1, 3);

  const TDialogButtons buttons =
      NewDialogButtons(this, QStringLiteral("确定(&O)"), TEnterKey::Confirms);
  btnOK = buttons.ok;
  btnCancel = buttons.cancel;
  connect(btnOK, &QPushButton::clicked, this, &TfrmEditRetest::save);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(lblStudent);
  layout->addWidget(group);
  layout->addLayout(buttons.row);

  // Rescore runs after loading, so the labels show the stored retest's score, or the score of
  // empty boxes when none is stored.
  if (const auto stored = LoadRetestValues(db, FCode, year)) setValues(*stored);
  Rescore();
}

TfrmEditRetest::~TfrmEditRetest() = default;

TMeasured TfrmEditRetest::values() const { return FBoxes->values(); }

void TfrmEditRetest::setValues(const TMeasured& v) { FBoxes->setValues(v); }

void TfrmEditRetest::Rescore() {
  const TResult result = ScoreTermValues(*FCalc, FGrade, FSex, values());
  lblScore->setText(QStringLiteral("成绩:%1").arg(FormatScore(result.score)));
  lblGrade->setText(QStringLiteral("等级:") + result.rating);
}

void TfrmEditRetest::save() {
  try {
    // The range check takes the database, so it sits inside the try; a non-empty result is joined
    // with 、 into the message and stops the save.
    const QStringList refused = OutOfRangeItems(FDb, values());
    if (!refused.isEmpty()) {
      ShowError(this, QStringLiteral("保存"),
                refused.join(QStringLiteral("、")) +
                    QStringLiteral("不在有效的范围内,请检查后重新输入!"));
      return;
    }
    SaveRetest(FDb, FCode, FYear, values(), ConfiguredRetestRule());
  } catch (const std::exception& e) {
    ShowError(this, QStringLiteral("保存"), ErrorText(e));
    return;
  }
  // The dialog accepts only after SaveRetest has returned without throwing.
  accept();
}
