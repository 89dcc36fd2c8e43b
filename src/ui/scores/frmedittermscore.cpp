/*
 * A dialog to enter one student's measured results for one term. The user types a code and looks
 * it up, which fills name, sex and class, switches the boxes to that sex and loads any stored
 * result of the selected term. Each change in the boxes rescores with the looked-up grade and sex.
 * Saving needs a chosen term, a code box that still holds the code last looked up and values in
 * range. When a stored row exists that the boxes were not loaded from, the user is asked before it
 * is overwritten. A caller may preset a code and term, which showEvent applies on the first show.
 */
#include "ui/scores/frmedittermscore.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/common/error.h"
#include "core/config/config.h"
#include "core/data/database.h"
#include "core/scores/entryterms.h"
#include "core/scores/termscores.h"
#include "core/scoring/calc.h"
#include "core/terms/terms.h"
#include "ui/common/dialogbuttons.h"
#include "ui/common/dialogs.h"
#include "ui/scores/measuredboxes.h"

namespace {

// The jump before the run and the one-minute box bounded only by its type.
constexpr TMeasuredBoxesLayout kLayout{
    .firstRow = 1, .jumpBeforeRun = true, .oneMinuteMaximum = 32767};

}  // namespace

TfrmEditTermScore::TfrmEditTermScore(QWidget* parent, TDatabase& db, const QDate& today)
    : QDialog(parent), FDb(db), FToday(today) {
  setObjectName(QStringLiteral("frmEditTermScore"));
  setWindowTitle(QStringLiteral("编辑学期成绩"));
  // Created before the controls, because Rescore below needs it.
  vCalc = std::make_unique<TCalc>(FDb);
  createControls(today);
  // Rescore runs while grade and sex are still 0, and its labels are then replaced by 得分:0 and
  // 等级:暂无 until a lookup.
  Rescore();
  lblScore->setText(QStringLiteral("得分:0"));
  lblGrade->setText(QStringLiteral("等级:暂无"));
}

TfrmEditTermScore::~TfrmEditTermScore() = default;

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
  // Connected after createScoreBox filled the term list, so building the list loads nothing; the
  // changes made by selectTerm are muted by FLoading.
  connect(cbTerm, &QComboBox::currentIndexChanged, this, &TfrmEditTermScore::cbTermChange);
  connect(btnOK, &QPushButton::clicked, this, &TfrmEditTermScore::btnOKClick);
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
  // Not auto-default, so focusing it does not make it the button Enter presses; returnPressed in
  // the code box starts the lookup instead.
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
  // Each choice pairs a caption with the term value stored as item data, and defaultIndex picks
  // the preselected one from today and the configured import term.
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
  // The group stays disabled until a lookup succeeds, so nothing can be typed for an unknown
  // student.
  gbScore->setEnabled(false);
}

// Two boxes a row below the term; the captions read for a boy until a student is looked up.
void TfrmEditTermScore::createMeasuredBoxes(QGridLayout* grid) {
  FMeasured = new TMeasuredBoxes(grid, 1, kLayout);
  connect(FMeasured, &TMeasuredBoxes::changed, this, &TfrmEditTermScore::Rescore);
  lblM1000 = FMeasured->runCaption();
  lblM1000->setObjectName(QStringLiteral("lblM1000"));
  lblOne = FMeasured->oneMinuteCaption();
  lblOne->setObjectName(QStringLiteral("lblOne"));
  const auto& boxes = FMeasured->boxes();
  // The named members take the boxes by index: 4 is the run and 5 the jump.
  edtHeight = boxes[0];
  edtWeight = boxes[1];
  edtLung = boxes[2];
  edtM50 = boxes[3];
  edtM1000 = boxes[4];
  edtJump = boxes[5];
  edtQianQu = boxes[6];
  edtOne = boxes[7];
}

QHBoxLayout* TfrmEditTermScore::createButtons() {
  // Enter in the code box looks up; it must not store.
  const TDialogButtons buttons =
      NewDialogButtons(this, QStringLiteral("确定(&O)"), TEnterKey::DoesNothing);
  btnOK = buttons.ok;
  btnCancel = buttons.cancel;
  return buttons.row;
}

TMeasured TfrmEditTermScore::values() const { return FMeasured->values(); }

void TfrmEditTermScore::setValues(const TMeasured& v) { FMeasured->setValues(v); }

QString TfrmEditTermScore::selectedTerm() const {
  // Index -1 on an empty list gives an empty term, which readyToSave refuses.
  return cbTerm->currentIndex() < 0 ? QString() : cbTerm->currentData().toString();
}

void TfrmEditTermScore::selectTerm(const QString& term) {
  FLoading = true;
  // findData returns -1 for a term not in the list, which clears the selection; FLoading keeps
  // cbTermChange from loading for this change.
  cbTerm->setCurrentIndex(cbTerm->findData(term));
  FLoading = false;
}

void TfrmEditTermScore::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Presets apply only on the first show, so a later show leaves the boxes as the user left them.
  if (FShown) return;
  FShown = true;
  if (FEditStudentCode.isEmpty()) return;
  edtStudentCode->setText(FEditStudentCode);
  // An explicit term wins; otherwise EntryTermOfYear picks a term of the caller's year from the
  // same today and import term the list was built from.
  if (!FEditTerm.isEmpty())
    selectTerm(FEditTerm);
  else if (FViewYear > 0)
    selectTerm(EntryTermOfYear(FViewYear, FToday, CurrentImportTerm()));
  // The lookup loads the selected term, which selectTerm did not do because FLoading muted
  // cbTermChange.
  btnQueryClick();
}

void TfrmEditTermScore::btnQueryClick() {
  const QString typed = edtStudentCode->text();
  if (typed.isEmpty()) {
    ShowWarning(this, QStringLiteral("查询"), QStringLiteral("请输入需要查询的学生学号"));
    return;
  }
  // Cleared before the lookup, so after a failed one no earlier student can be saved, since
  // readyToSave requires FFoundCode.
  FFoundCode.clear();
  std::optional<TScoreStudent> s;
  try {
    s = LookupScoreStudent(FDb, typed);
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
  // The sex number drives both the boxes and the scoring in Rescore.
  vSex = SexNumber(s->sex);
  FMeasured->setSex(vSex);
  lblClass->setText(QStringLiteral("班级:%1").arg(s->className));
  vGrade = s->grade;
  FFoundCode = s->code;
  FFoundName = s->name;
  // Kept so that any edit of the code box after the lookup blocks saving until a new lookup.
  FLookedUp = typed.trimmed();
  gbScore->setEnabled(true);
  // The boxes show what is stored, never zeros that a save would write over a stored result.
  loadTerm();
}

void TfrmEditTermScore::cbTermChange() {
  if (!FLoading) loadTerm();
}

void TfrmEditTermScore::loadTerm() {
  // Clearing first makes a term with no stored row show empty boxes, not the previous term's
  // values.
  FMeasured->clear();
  Rescore();
  const QString code = FFoundCode.isEmpty() ? edtStudentCode->text().trimmed() : FFoundCode;
  // These markers are reset before the read and set only when it succeeds, so after an error
  // btnOKClick treats the row as not shown and asks before overwriting.
  FShownCode.clear();
  FShownTerm.clear();
  FShownStored = false;
  try {
    const auto v = LoadTermValues(FDb, code, selectedTerm());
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
  const TResult result = ScoreTermValues(*vCalc, vGrade, vSex, values());
  lblScore->setText(QStringLiteral("成绩:%1").arg(WholeTotal(result.score)));
  lblGrade->setText(QStringLiteral("等级:") + result.rating);
}

bool TfrmEditTermScore::readyToSave() {
  if (selectedTerm().isEmpty()) {
    ShowWarning(this, QStringLiteral("保存"), QStringLiteral("请选择成绩所属的学期!"));
    cbTerm->setFocus();
    return false;
  }
  // The trimmed text must equal the text of the successful lookup, e.g. typing a new code without
  // querying is refused.
  if (FFoundCode.isEmpty() || edtStudentCode->text().trimmed() != FLookedUp) {
    ShowWarning(this, QStringLiteral("保存"),
                QStringLiteral("请先查询学生资料，确认学号后再保存!"));
    edtStudentCode->setFocus();
    return false;
  }
  const QStringList refused = OutOfRangeItems(FDb, values());
  if (!refused.isEmpty()) {
    ShowError(
        this, QStringLiteral("保存"),
        refused.join(QStringLiteral("、")) + QStringLiteral("不在有效的范围内,请检查后重新输入!"));
    // Back to the first offending box, to mend it at once.
    const qsizetype first = MeasuredItemNames().indexOf(refused.first());
    // The bounds check skips the focus when the name is not in MeasuredItemNames or its index lies
    // past the boxes.
    if (first >= 0 && first < qsizetype(FMeasured->boxes().size())) {
      QDoubleSpinBox* box = FMeasured->boxes()[std::size_t(first)];
      box->setFocus();
      box->selectAll();
    }
    return false;
  }
  return true;
}

void TfrmEditTermScore::btnOKClick() {
  // The range check in readyToSave takes the database, so it can throw.
  try {
    if (!readyToSave()) return;
  } catch (const std::exception& e) {
    ShowError(this, QStringLiteral("错误"), QStringLiteral("查询原始记录发生错误:") + ErrorText(e));
    return;
  }
  const QString term = selectedTerm();
  std::optional<TTermRow> row;
  try {
    // An existing row of this student and term, if any, is passed on to WriteTermScore.
    row = FindTermRow(FDb, FFoundCode, term);
  } catch (const std::exception& e) {
    ShowError(this, QStringLiteral("错误"), QStringLiteral("查询原始记录发生错误:") + ErrorText(e));
    return;
  }
  // No question is asked when the boxes were loaded from this stored row; e.g. after looking up a
  // student and loading a term that has a row, saving writes at once, but switching to another
  // student or term whose row was not shown asks first.
  const bool shown = FShownStored && FShownCode == FFoundCode && FShownTerm == term;
  if (row && !shown &&
      !AskYesNo(this, QStringLiteral("添加成绩"),
                QStringLiteral("%1在%2已有成绩,是否覆盖?").arg(FFoundName, TermLabel(term)), true))
    return;
  try {
    // The values are scored again here with the looked-up grade and sex, as in Rescore.
    WriteTermScore(FDb, *vCalc, FFoundCode, term, vGrade, vSex, values(), row);
  } catch (const std::exception& e) {
    ShowError(this, QStringLiteral("错误"),
              QStringLiteral("保存数据发生异常错误,请重新尝试!\r\n") + ErrorText(e));
    return;
  }
  // The dialog closes only after a successful write; on any earlier return it stays open with its
  // values.
  accept();
}
