#include "ui/scores/frmeditretest.h"

#include <QDoubleSpinBox>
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
#include "ui/common/dialogs.h"

namespace {

// The boxes in the order of the form (two to a row), with the decimals the columns store.
struct TBoxDef {
  const char* name;
  const char* maleLabel;
  const char* femaleLabel;
  const char* unit;
  int decimals;
  double minimum;
  double maximum;
};
constexpr TBoxDef kBoxes[] = {
    {"edtHeight", "身高:", "身高:", "CM", 1, 0, 999.9},
    {"edtWeight", "体重:", "体重:", "KG", 1, 0, 999.9},
    {"edtLung", "肺活量:", "肺活量:", "ML", 0, 0, 32767},
    {"edtM50", "50米跑:", "50米跑:", "秒", 1, 0, 99.9},
    {"edtM1000", "1000米跑:", "800米跑:", "分", 2, 0, 99.99},
    {"edtJump", "立定跳远:", "立定跳远:", "M", 2, 0, 99.99},
    {"edtQianQu", "坐位体前屈:", "坐位体前屈:", "CM", 1, -99.9, 99.9},
    {"edtOne", "1分钟引体向上:", "1分钟仰卧起坐:", "个", 0, 0, 255},
};

}  // namespace

TfrmEditRetest::TfrmEditRetest(QWidget* parent, TDatabase& db, const QString& studentCode, int year)
    : QDialog(parent), FDb(db), FCode(studentCode.trimmed()), FYear(year) {
  setObjectName(QStringLiteral("frmEditRetest"));
  setWindowTitle(QStringLiteral("补测成绩"));
  FCalc = std::make_unique<TCalc>(db);
  const auto student = LookupScoreStudent(db, FCode);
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
  for (int i = 0; i < int(std::size(kBoxes)); ++i) {
    const TBoxDef& d = kBoxes[i];
    const QString label = QString::fromUtf8(FSex == 1 ? d.maleLabel : d.femaleLabel);
    auto* caption = new QLabel(label, group);
    auto* box = new QDoubleSpinBox(group);
    box->setObjectName(QLatin1String(d.name));
    box->setDecimals(d.decimals);
    box->setRange(d.minimum, d.maximum);
    box->setAlignment(Qt::AlignRight);
    box->setAccessibleName(label.chopped(1));
    caption->setBuddy(box);
    edtValues[std::size_t(i)] = box;
    const int row = i / 2;
    const int column = (i % 2) * 3;
    grid->addWidget(caption, row, column);
    grid->addWidget(box, row, column + 1);
    grid->addWidget(new QLabel(QString::fromUtf8(d.unit), group), row, column + 2);
    connect(box, &QDoubleSpinBox::valueChanged, this, &TfrmEditRetest::Rescore);
  }
  lblScore = new QLabel(group);
  lblScore->setObjectName(QStringLiteral("lblScore"));
  lblGrade = new QLabel(group);
  lblGrade->setObjectName(QStringLiteral("lblGrade"));
  grid->addWidget(lblScore, 4, 0, 1, 3);
  grid->addWidget(lblGrade, 4, 3, 1, 3);

  btnOK = new QPushButton(QStringLiteral("确定(&O)"), this);
  btnOK->setObjectName(QStringLiteral("btnOK"));
  btnOK->setDefault(true);
  btnCancel = new QPushButton(QStringLiteral("取消(&C)"), this);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  connect(btnOK, &QPushButton::clicked, this, &TfrmEditRetest::save);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btnOK);
  buttons->addWidget(btnCancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(lblStudent);
  layout->addWidget(group);
  layout->addLayout(buttons);

  if (const auto stored = LoadRetestValues(db, FCode, year)) setValues(*stored);
  Rescore();
}

TfrmEditRetest::~TfrmEditRetest() = default;

TMeasured TfrmEditRetest::values() const {
  TMeasured v;
  v.height = float(edtValues[0]->value());
  v.weight = float(edtValues[1]->value());
  v.lung = std::int16_t(edtValues[2]->value());
  v.m50 = float(edtValues[3]->value());
  v.m8001K = float(edtValues[4]->value());
  v.jump = float(edtValues[5]->value());
  v.qianQu = float(edtValues[6]->value());
  v.oneMinute = std::int16_t(edtValues[7]->value());
  return v;
}

void TfrmEditRetest::setValues(const TMeasured& v) {
  const double values[] = {v.height, v.weight, double(v.lung), v.m50,
                           v.m8001K, v.jump,   v.qianQu,       double(v.oneMinute)};
  for (std::size_t i = 0; i < edtValues.size(); ++i) edtValues[i]->setValue(values[i]);
}

void TfrmEditRetest::Rescore() {
  ScoreTermValues(*FCalc, FGrade, FSex, values());
  lblScore->setText(QStringLiteral("成绩:%1").arg(FormatScore(FCalc->STotal())));
  lblGrade->setText(QStringLiteral("等级:") + FCalc->ScoreGrade());
}

void TfrmEditRetest::save() {
  try {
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
  accept();
}
