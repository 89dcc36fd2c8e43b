#include "ui/scores/frmedittermscore.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "core/common/error.h"
#include "core/config/config.h"
#include "core/data/dm.h"
#include "core/scores/entryterms.h"
#include "core/scores/termscores.h"
#include "core/scoring/calc.h"
#include "core/terms/terms.h"
#include "ui/common/dialogs.h"

namespace {

// The eight numeric boxes as they are laid out; slot is the place in MeasuredItemNames. The
// decimals are those the column stores; the bounds only keep the types' limits, the
// plausible ranges are checked on saving.
struct TBoxDef {
  const char* name;
  const char* label;
  const char* unit;
  int slot;
  int decimals;
  double minimum;
  double maximum;
};
constexpr TBoxDef kBoxes[] = {
    {"edtHeight", "身高:", "CM", 0, 1, 0, 999.9},
    {"edtWeight", "体重:", "KG", 1, 1, 0, 999.9},
    {"edtLung", "肺活量:", "ML", 2, 0, 0, 32767},
    {"edtM50", "50米跑:", "秒", 3, 1, 0, 99.9},
    {"edtJump", "立定跳远:", "M", 5, 2, 0, 99.99},
    {"edtM1000", "1000米跑:", "分", 4, 2, 0, 99.99},
    {"edtQianQu", "坐位体前屈:", "CM", 6, 1, -99.9, 99.9},
    {"edtOne", "1分钟引体向上:", "个", 7, 0, 0, 32767},
};

}  // namespace

TfrmEditTermScore::TfrmEditTermScore(QWidget* parent, TDatabase* db, const QDate& today)
    : QDialog(parent), FDb(db), FToday(today) {
  setObjectName(QStringLiteral("frmEditTermScore"));
  setWindowTitle(QStringLiteral("编辑学期成绩"));
  vCalc = std::make_unique<TCalc>(Connection());
  createControls(today);
  Rescore();
  lblScore->setText(QStringLiteral("得分:0"));
  lblGrade->setText(QStringLiteral("等级:暂无"));
}

TfrmEditTermScore::~TfrmEditTermScore() = default;

TDatabase& TfrmEditTermScore::Connection() const { return FDb ? *FDb : PubConn(); }

void TfrmEditTermScore::createControls(const QDate& today) {
  QGroupBox* student = createStudentBox();
  createScoreBox(today);
  QHBoxLayout* buttons = createButtons();
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(student);
  layout->addWidget(gbScore);
  layout->addLayout(buttons);

  connect(btnQuery, &QPushButton::clicked, this, &TfrmEditTermScore::btnQueryClick);
  connect(edtStudentCode, &QLineEdit::returnPressed, this, &TfrmEditTermScore::btnQueryClick);
  connect(cbTerm, &QComboBox::currentIndexChanged, this, &TfrmEditTermScore::cbTermChange);
  connect(btnOK, &QPushButton::clicked, this, &TfrmEditTermScore::btnOKClick);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

QGroupBox* TfrmEditTermScore::createStudentBox() {
  auto* student = new QGroupBox(QStringLiteral("学生资料:"), this);
  auto* sl = new QGridLayout(student);
  auto* codeLabel = new QLabel(QStringLiteral("学号:"), student);
  edtStudentCode = new QLineEdit(student);
  edtStudentCode->setObjectName(QStringLiteral("edtStudentCode"));
  edtStudentCode->setMaxLength(24);
  codeLabel->setBuddy(edtStudentCode);
  btnQuery = new QPushButton(QStringLiteral("查询(&Q)"), student);
  btnQuery->setObjectName(QStringLiteral("btnQuery"));
  btnQuery->setAutoDefault(false);
  lblName = new QLabel(QStringLiteral("姓名:"), student);
  lblSex = new QLabel(QStringLiteral("性别:"), student);
  lblClass = new QLabel(QStringLiteral("班级:"), student);
  sl->addWidget(codeLabel, 0, 0);
  sl->addWidget(edtStudentCode, 0, 1);
  sl->addWidget(btnQuery, 0, 2);
  sl->addWidget(lblName, 1, 0, 1, 2);
  sl->addWidget(lblSex, 1, 2);
  sl->addWidget(lblClass, 2, 0, 1, 3);
  return student;
}

void TfrmEditTermScore::createScoreBox(const QDate& today) {
  gbScore = new QGroupBox(QStringLiteral("学期成绩:"), this);
  gbScore->setObjectName(QStringLiteral("gbScore"));
  auto* gl = new QGridLayout(gbScore);
  auto* termLabel = new QLabel(QStringLiteral("学期:"), gbScore);
  cbTerm = new QComboBox(gbScore);
  cbTerm->setObjectName(QStringLiteral("cbTerm"));
  termLabel->setBuddy(cbTerm);
  const TChoiceList terms = EntryDialogTerms(today, CurrentImportTerm());
  for (const TChoice& c : terms.items) cbTerm->addItem(c.caption, c.value);
  cbTerm->setCurrentIndex(terms.defaultIndex);
  gl->addWidget(termLabel, 0, 0);
  gl->addWidget(cbTerm, 0, 1, 1, 5);
  createMeasuredBoxes(gl);
  lblScore = new QLabel(gbScore);
  lblScore->setObjectName(QStringLiteral("lblScore"));
  lblGrade = new QLabel(gbScore);
  lblGrade->setObjectName(QStringLiteral("lblGrade"));
  QFont big = lblScore->font();
  big.setBold(true);
  lblScore->setFont(big);
  lblGrade->setFont(big);
  gl->addWidget(lblScore, 6, 0, 1, 3);
  gl->addWidget(lblGrade, 6, 3, 1, 3);
  gbScore->setEnabled(false);
}

// Two boxes a row below the term, each with its label and unit.
void TfrmEditTermScore::createMeasuredBoxes(QGridLayout* grid) {
  int i = 0;
  for (const TBoxDef& d : kBoxes) {
    auto* label = new QLabel(QString::fromUtf8(d.label), gbScore);
    auto* box = new QDoubleSpinBox(gbScore);
    box->setObjectName(QLatin1String(d.name));
    box->setDecimals(d.decimals);
    box->setRange(d.minimum, d.maximum);
    box->setGroupSeparatorShown(true);
    box->setAlignment(Qt::AlignRight);
    box->setAccessibleName(QString::fromUtf8(d.label).chopped(1));
    label->setBuddy(box);
    FBoxes[std::size_t(d.slot)] = box;
    const int row = 1 + i / 2;
    const int column = (i % 2) * 3;
    grid->addWidget(label, row, column);
    grid->addWidget(box, row, column + 1);
    grid->addWidget(new QLabel(QString::fromUtf8(d.unit), gbScore), row, column + 2);
    connect(box, &QDoubleSpinBox::valueChanged, this, &TfrmEditTermScore::Rescore);
    if (d.slot == 4) lblM1000 = label;
    if (d.slot == 7) lblOne = label;
    ++i;
  }
  lblM1000->setObjectName(QStringLiteral("lblM1000"));
  lblOne->setObjectName(QStringLiteral("lblOne"));
  edtHeight = FBoxes[0];
  edtWeight = FBoxes[1];
  edtLung = FBoxes[2];
  edtM50 = FBoxes[3];
  edtM1000 = FBoxes[4];
  edtJump = FBoxes[5];
  edtQianQu = FBoxes[6];
  edtOne = FBoxes[7];
}

QHBoxLayout* TfrmEditTermScore::createButtons() {
  btnOK = new QPushButton(QStringLiteral("确定(&O)"), this);
  btnOK->setObjectName(QStringLiteral("btnOK"));
  btnCancel = new QPushButton(QStringLiteral("取消(&C)"), this);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  // Enter in the code box looks up; it must not store.
  btnOK->setAutoDefault(false);
  btnCancel->setAutoDefault(false);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btnOK);
  buttons->addWidget(btnCancel);
  return buttons;
}

TMeasured TfrmEditTermScore::values() const {
  TMeasured v;
  v.height = float(edtHeight->value());
  v.weight = float(edtWeight->value());
  v.lung = std::int16_t(edtLung->value());
  v.m50 = float(edtM50->value());
  v.m8001K = float(edtM1000->value());
  v.jump = float(edtJump->value());
  v.qianQu = float(edtQianQu->value());
  v.oneMinute = std::int16_t(edtOne->value());
  return v;
}

void TfrmEditTermScore::setValues(const TMeasured& v) {
  edtHeight->setValue(v.height);
  edtWeight->setValue(v.weight);
  edtLung->setValue(v.lung);
  edtM50->setValue(v.m50);
  edtM1000->setValue(v.m8001K);
  edtJump->setValue(v.jump);
  edtQianQu->setValue(v.qianQu);
  edtOne->setValue(v.oneMinute);
}

QString TfrmEditTermScore::selectedTerm() const {
  return cbTerm->currentIndex() < 0 ? QString() : cbTerm->currentData().toString();
}

void TfrmEditTermScore::selectTerm(const QString& term) {
  FLoading = true;
  cbTerm->setCurrentIndex(cbTerm->findData(term));
  FLoading = false;
}

void TfrmEditTermScore::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (FShown) return;
  FShown = true;
  if (FEditStudentCode.isEmpty()) return;
  edtStudentCode->setText(FEditStudentCode);
  if (!FEditTerm.isEmpty())
    selectTerm(FEditTerm);
  else if (FViewYear > 0)
    selectTerm(EntryTermOfYear(FViewYear, FToday, CurrentImportTerm()));
  btnQueryClick();
}

void TfrmEditTermScore::btnQueryClick() {
  const QString typed = edtStudentCode->text();
  if (typed.isEmpty()) {
    ShowWarning(this, QStringLiteral("查询"), QStringLiteral("请输入需要查询的学生学号"));
    return;
  }
  FFoundCode.clear();
  std::optional<TScoreStudent> s;
  try {
    s = LookupScoreStudent(Connection(), typed);
  } catch (const std::exception& e) {
    gbScore->setEnabled(false);
    ShowError(this, QStringLiteral("错误"), QStringLiteral("查询信息发生错误:") + ErrorText(e));
    return;
  }
  if (!s) {
    gbScore->setEnabled(false);
    ShowError(this, QStringLiteral("错误"),
              QStringLiteral("学号[") + typed + QStringLiteral("]不存在!"));
    return;
  }
  lblName->setText(QStringLiteral("姓名:%1").arg(s->name));
  lblSex->setText(QStringLiteral("性别:%1").arg(s->sex));
  vSex = SexNumber(s->sex);
  lblM1000->setText(vSex == 1 ? QStringLiteral("1000米跑:") : QStringLiteral(" 800米跑"));
  lblOne->setText(vSex == 1 ? QStringLiteral("1分钟引体向上:") : QStringLiteral("1分钟仰卧起坐:"));
  // A screen reader names the boxes as their labels read for this student.
  for (QLabel* label : {lblM1000, lblOne})
    label->buddy()->setAccessibleName(label->text().trimmed().remove(QLatin1Char(':')));
  lblClass->setText(QStringLiteral("班级:%1").arg(s->className));
  vGrade = s->grade;
  FFoundCode = s->code;
  FFoundName = s->name;
  FLookedUp = typed.trimmed();
  gbScore->setEnabled(true);
  // The boxes show what is stored, never zeros that a save would write over a stored result.
  loadTerm();
}

void TfrmEditTermScore::cbTermChange() {
  if (!FLoading) loadTerm();
}

void TfrmEditTermScore::loadTerm() {
  for (QDoubleSpinBox* box : FBoxes) {
    const QSignalBlocker block(box);
    box->setValue(0);
  }
  Rescore();
  const QString code = FFoundCode.isEmpty() ? edtStudentCode->text().trimmed() : FFoundCode;
  FShownCode.clear();
  FShownTerm.clear();
  FShownStored = false;
  try {
    const auto v = LoadTermValues(Connection(), code, selectedTerm());
    if (v) setValues(*v);
    FShownCode = code;
    FShownTerm = selectedTerm();
    FShownStored = v.has_value();
  } catch (const std::exception& e) {
    ShowError(this, QStringLiteral("错误"),
              QStringLiteral("查询学期成绩发生异常错误:") + ErrorText(e));
  }
}

void TfrmEditTermScore::Rescore() {
  ScoreTermValues(*vCalc, vGrade, vSex, values());
  lblScore->setText(QStringLiteral("成绩:%1").arg(vCalc->SIntTotal()));
  lblGrade->setText(QStringLiteral("等级:") + vCalc->ScoreGrade());
}

bool TfrmEditTermScore::readyToSave() {
  if (selectedTerm().isEmpty()) {
    ShowWarning(this, QStringLiteral("保存"), QStringLiteral("请选择成绩所属的学期!"));
    cbTerm->setFocus();
    return false;
  }
  if (FFoundCode.isEmpty() || edtStudentCode->text().trimmed() != FLookedUp) {
    ShowWarning(this, QStringLiteral("保存"),
                QStringLiteral("请先查询学生资料，确认学号后再保存!"));
    edtStudentCode->setFocus();
    return false;
  }
  const QStringList refused = OutOfRangeItems(Connection(), values());
  if (!refused.isEmpty()) {
    ShowError(
        this, QStringLiteral("保存"),
        refused.join(QStringLiteral("、")) + QStringLiteral("不在有效的范围内,请检查后重新输入!"));
    // Back to the first offending box, to mend it at once.
    const qsizetype first = MeasuredItemNames().indexOf(refused.first());
    if (first >= 0 && first < qsizetype(FBoxes.size())) {
      QDoubleSpinBox* box = FBoxes[std::size_t(first)];
      box->setFocus();
      box->selectAll();
    }
    return false;
  }
  return true;
}

void TfrmEditTermScore::btnOKClick() {
  try {
    if (!readyToSave()) return;
  } catch (const std::exception& e) {
    ShowError(this, QStringLiteral("错误"), QStringLiteral("查询原始记录发生错误:") + ErrorText(e));
    return;
  }
  const QString term = selectedTerm();
  std::optional<TTermRow> row;
  try {
    row = FindTermRow(Connection(), FFoundCode, term);
  } catch (const std::exception& e) {
    ShowError(this, QStringLiteral("错误"), QStringLiteral("查询原始记录发生错误:") + ErrorText(e));
    return;
  }
  const bool shown = FShownStored && FShownCode == FFoundCode && FShownTerm == term;
  if (row && !shown &&
      !AskYesNo(this, QStringLiteral("添加成绩"),
                QStringLiteral("%1在%2已有成绩,是否覆盖?").arg(FFoundName, TermLabel(term)), true))
    return;
  try {
    WriteTermScore(Connection(), *vCalc, FFoundCode, term, vGrade, vSex, values(), row);
  } catch (const std::exception& e) {
    ShowError(this, QStringLiteral("错误"),
              QStringLiteral("保存数据发生异常错误,请重新尝试!\r\n") + ErrorText(e));
    return;
  }
  accept();
}
