/*
 * Builds and runs the student editor. The constructor lays out the fields and wires the identity
 * number's signals. The first show loads the nation and class lists and, when an edit code is set,
 * the stored student. While the number is typed, a red hint flags a birth date or sex that does
 * not fit. Leaving the field fills birthday, source and hometown from the number. 确定 checks the
 * fields in a fixed order and asks about a sex mismatch. It then checks the code is free, saves
 * and accepts; any failure leaves the dialog open.
 */
#include "ui/registry/frmeditstudent.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "core/common/controlchars.h"
#include "core/common/idnumber.h"
#include "core/data/database.h"
#include "core/registry/classes.h"
#include "core/registry/idfill.h"
#include "core/registry/students.h"
#include "ui/common/dialogs.h"

namespace {

// One caption for every save refusal and for the sex question.
const QString kStudentSaveCaption = QStringLiteral("保存");

// The object name lets the field be found by name; maxLength caps what can be typed or pasted.
QLineEdit* NewStudentEdit(const char* name, int maxLength) {
  auto* e = new QLineEdit;
  e->setObjectName(QLatin1String(name));
  e->setMaxLength(maxLength);
  return e;
}

// The sex the number gives, as the list names it; empty when it gives none.
QString IdSexText(const QString& id) {
  // Unknown falls through to the empty string, which callers read as "the number claims no sex".
  switch (IdSex(id)) {
    case TIdSex::Male:
      return QStringLiteral("男");
    case TIdSex::Female:
      return QStringLiteral("女");
    case TIdSex::Unknown:
      break;
  }
  return {};
}

// Width for about ten characters, whatever the items are.
QComboBox* NewList(const char* name) {
  auto* c = new QComboBox;
  c->setObjectName(QLatin1String(name));
  c->setMinimumContentsLength(10);
  return c;
}

}  // namespace

TfrmEditStudent::TfrmEditStudent(QWidget* parent, TDatabase& db) : QDialog(parent), FDb(db) {
  setObjectName(QStringLiteral("frmEditStudent"));
  setWindowTitle(QStringLiteral("编辑学生资料"));

  edtStudentCode = NewStudentEdit("edtStudentCode", 24);
  edtName = NewStudentEdit("edtName", 24);
  cbSex = NewList("cbSex");
  // Text and data are the same, so the sex is read with currentData and restored with findData.
  cbSex->addItem(QStringLiteral("男"), QStringLiteral("男"));
  cbSex->addItem(QStringLiteral("女"), QStringLiteral("女"));
  cbNation = NewList("cbNation");
  cbClass = NewList("cbClass");
  edtIDCode = NewStudentEdit("edtIDCode", 18);
  // Keeps an input method from composing text into a field meant for plain characters.
  edtIDCode->setAttribute(Qt::WA_InputMethodEnabled, false);
  edtIDCode->setInputMethodHints(Qt::ImhLatinOnly | Qt::ImhNoPredictiveText);
  dtBirthday = new QDateEdit;
  dtBirthday->setObjectName(QStringLiteral("dtBirthday"));
  dtBirthday->setDisplayFormat(QStringLiteral("yyyy'年'MM'月'dd'日'"));
  dtBirthday->setCalendarPopup(true);
  edtHometown = NewStudentEdit("edtHometown", 255);
  edtStudentSource = NewStudentEdit("edtStudentSource", 24);

  auto* grid = new QGridLayout;
  // Label in column col, right-aligned and buddied to its field; field in col+1 across span
  // columns. Hometown spans 3 and fills columns 1 to 3.
  auto add = [grid](int row, int col, const QString& label, QWidget* field, int span = 1) {
    auto* l = new QLabel(label);
    l->setBuddy(field);
    grid->addWidget(l, row, col, Qt::AlignRight);
    grid->addWidget(field, row, col + 1, 1, span);
  };
  add(0, 0, QStringLiteral("学号:"), edtStudentCode);
  add(0, 2, QStringLiteral("姓名:"), edtName);
  add(1, 0, QStringLiteral("性别:"), cbSex);
  add(1, 2, QStringLiteral("民族:"), cbNation);
  add(2, 0, QStringLiteral("所在班级:"), cbClass);
  add(2, 2, QStringLiteral("身份证号:"), edtIDCode);
  add(3, 0, QStringLiteral("出生日期:"), dtBirthday);
  add(4, 0, QStringLiteral("家庭住址:"), edtHometown, 3);
  add(5, 0, QStringLiteral("生源代码:"), edtStudentSource);
  // Said while typing, not only at 确定: a number whose date or sex does not fit.
  lblIDHint = new QLabel;
  lblIDHint->setObjectName(QStringLiteral("lblIDHint"));
  lblIDHint->setWordWrap(true);
  QPalette warn = lblIDHint->palette();
  warn.setColor(QPalette::WindowText, QColor(0xC0, 0, 0));
  lblIDHint->setPalette(warn);
  // Row 3, columns 2 and 3: beside the birthday and under the number of row 2.
  grid->addWidget(lblIDHint, 3, 2, 1, 2);
  // Fixed minimums for the two field columns, so the layout does not shrink to the widest field's
  // hint.
  grid->setColumnMinimumWidth(1, 180);
  grid->setColumnMinimumWidth(3, 180);

  auto* line = new QFrame;
  line->setFrameShape(QFrame::HLine);
  line->setFrameShadow(QFrame::Sunken);
  auto* buttons = new QDialogButtonBox;
  auto* btnOK = buttons->addButton(QStringLiteral("确定(&O)"), QDialogButtonBox::AcceptRole);
  btnOK->setObjectName(QStringLiteral("btnOK"));
  auto* btnCancel = buttons->addButton(QStringLiteral("取消(&C)"), QDialogButtonBox::RejectRole);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  connect(btnOK, &QPushButton::clicked, this, &TfrmEditStudent::btnOKClick);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  // editingFinished fires on Enter or on focus loss. The hint reruns on both number and sex
  // changes, so it stays current whichever one the user edits.
  connect(edtIDCode, &QLineEdit::editingFinished, this, &TfrmEditStudent::FillFromIDCode);
  connect(edtIDCode, &QLineEdit::textChanged, this, &TfrmEditStudent::ShowIDHint);
  connect(cbSex, &QComboBox::currentIndexChanged, this, &TfrmEditStudent::ShowIDHint);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  layout->addWidget(line);
  layout->addWidget(buttons);
  // The dialog takes its layout's size hint and cannot be resized; it grows when the wrapped hint
  // adds lines.
  layout->setSizeConstraint(QLayout::SetFixedSize);
}

void TfrmEditStudent::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // A later hide and show would otherwise call addItem again and double every list.
  if (FShown) return;
  FShown = true;
  FormShow();
}

void TfrmEditStudent::LoadLists() {
  TDatabase& db = FDb;
  try {
    // The first nation is preselected.
    for (const QString& nation : NationNames(db)) cbNation->addItem(nation, nation);
    if (cbNation->count() > 0) cbNation->setCurrentIndex(0);
    const TQueryResult classes = StudentClassList(db);
    for (int r = 0; r < classes.recordCount(); ++r)
      cbClass->addItem(classes.value(r, QStringLiteral("ClassName")).toString(),
                       classes.value(r, QStringLiteral("Code")).toString());
    // No class is preselected, so a new student must pick one; btnOKClick refuses index -1.
    cbClass->setCurrentIndex(-1);
  } catch (const std::exception& e) {
    // The lists may be partly filled here; the dialog stays open.
    ShowError(this, QStringLiteral("错误"), QStringLiteral("获取列表信息失败:") + ErrorText(e));
  }
}

void TfrmEditStudent::FormShow() {
  // Today stands as the default and stays when the stored birthday is invalid.
  dtBirthday->setDate(QDate::currentDate());
  LoadLists();
  // An empty edit code means a new student.
  if (FEditCode.isEmpty()) {
    edtStudentCode->setFocus();
    return;
  }
  const std::optional<TStudentRow> row = FindStudent(FDb, FEditCode);
  if (!row) {
    // Closed once the dialog's own loop runs, so that exec() returns Cancel.
    QTimer::singleShot(0, this, [this] {
      ShowError(this, QStringLiteral("修改"), QStringLiteral("需要修改的记录不存在或已被删除!"));
      reject();
    });
    return;
  }
  edtStudentCode->setText(FEditCode);
  edtName->setText(row->name);
  // findData gives -1 for a value not in the list, leaving the box empty. For the class, that
  // makes the save refuse until one is picked.
  cbSex->setCurrentIndex(cbSex->findData(row->sex));
  cbNation->setCurrentIndex(cbNation->findData(row->nation));
  edtIDCode->setText(row->idCode);
  // Marks the loaded number as filled, so tabbing through it does not overwrite the stored
  // birthday, source or hometown.
  FFilledIDCode = row->idCode;
  edtHometown->setText(row->hometown);
  edtStudentSource->setText(row->source);
  if (row->birthday.isValid()) dtBirthday->setDate(row->birthday);
  cbClass->setCurrentIndex(cbClass->findData(row->classCode));
  edtStudentCode->setFocus();
}

void TfrmEditStudent::FillFromIDCode() {
  const QString id = edtIDCode->text();
  // Tabbing through an unchanged number keeps what the user typed into the other fields.
  if (id == FFilledIDCode) return;
  const TIdFill fill = ::FillFromIDCode(FDb, id);
  // When the fill does not apply, FFilledIDCode is left alone, so a later finish on this number
  // tries again.
  if (!fill.applies) return;
  FFilledIDCode = id;
  // A date no pupil has stays out of the box; the hint beside the number says why.
  if (IdBirthDatePossible(fill.birthday, QDate::currentDate())) dtBirthday->setDate(fill.birthday);
  edtStudentSource->setText(fill.source);
  // The source is always replaced, even by an empty one. The hometown is replaced only by a
  // non-empty one.
  if (!fill.hometown.isEmpty()) edtHometown->setText(fill.hometown);
}

void TfrmEditStudent::ShowIDHint() {
  const QString id = edtIDCode->text().trimmed();
  QStringList hints;
  // Only full-length numbers are judged; a partial one clears the hint.
  if (id.size() == 15 || id.size() == 18) {
    if (!IdBirthDatePossible(IdBirthDate(id), QDate::currentDate()))
      hints << QStringLiteral("身份证号中的出生日期无效(不是日期、早于1900年或晚于今天)");
    const QString sex = IdSexText(id);
    // With no sex chosen, currentData is empty, so any sex the number gives counts as a mismatch.
    if (!sex.isEmpty() && sex != cbSex->currentData().toString())
      hints << QStringLiteral("身份证号表明性别为%1,与所选性别不符").arg(sex);
  }
  lblIDHint->setText(hints.join(u'\n'));
  // Mirrors the hint onto the field, so assistive tools read it with the number.
  edtIDCode->setAccessibleDescription(lblIDHint->text());
}

// Returns false so a void caller can leave in one statement with return void(refuse(...)).
bool TfrmEditStudent::refuse(const QString& text, QWidget* focus) {
  ShowError(this, kStudentSaveCaption, text);
  focus->setFocus();
  return false;
}

void TfrmEditStudent::btnOKClick() {
  TStudentRow row;
  // Text fields are trimmed before any check, so blanks alone count as empty.
  row.code = edtStudentCode->text().trimmed();
  row.name = edtName->text().trimmed();
  row.idCode = edtIDCode->text().trimmed();
  row.source = edtStudentSource->text().trimmed();
  row.hometown = edtHometown->text().trimmed();
  row.sex = cbSex->currentData().toString();
  row.nation = cbNation->currentData().toString();
  row.classCode = cbClass->currentData().toString();
  row.birthday = dtBirthday->date();
  // The checks run in order; the first that fails is reported and focus moves to its field.
  if (row.code.isEmpty()) return void(refuse(QStringLiteral("请输入学生学号!"), edtStudentCode));
  if (row.name.isEmpty()) return void(refuse(QStringLiteral("请输入学生姓名!"), edtName));
  if (HasControlCharacter(row.code))
    return void(refuse(QStringLiteral("学号含有不可显示的字符"), edtStudentCode));
  if (HasControlCharacter(row.name))
    return void(refuse(QStringLiteral("姓名含有不可显示的字符"), edtName));
  // Checked by index, not data, since a class whose code is empty would still be a choice.
  if (cbClass->currentIndex() < 0)
    return void(refuse(QStringLiteral("请选择学生所在班级!"), cbClass));
  if (row.idCode.isEmpty()) return void(refuse(QStringLiteral("请输入学生身份证号!"), edtIDCode));
  // The import refuses the same numbers.
  if (row.idCode.size() != 15 && row.idCode.size() != 18)
    return void(refuse(QStringLiteral("身份证长度有误"), edtIDCode));
  // As the import: a date that is no day, or one no pupil can be born on.
  if (!IdBirthDatePossible(IdBirthDate(row.idCode), QDate::currentDate()))
    return void(refuse(QStringLiteral("身份证错误:身份证号中的出生日期无效"), edtIDCode));
  if (row.source.isEmpty())
    return void(refuse(QStringLiteral("请输入学生生源代码!"), edtStudentSource));
  // Either may be the wrong one: the teacher decides.
  if (const QString idSex = IdSexText(row.idCode); !idSex.isEmpty() && idSex != row.sex) {
    if (!AskYesNo(this, kStudentSaveCaption,
                  QStringLiteral("所选性别为%1,但身份证号第%2位表明性别为%3。\n"
                                 "性别或身份证号可能有误,仍然保存吗?")
                      .arg(row.sex)
                      .arg(row.idCode.size() == 18 ? 17 : 15)
                      .arg(idSex),
                  true)) {
      // Answering no returns to the sex box with nothing saved.
      cbSex->setFocus();
      return;
    }
  }
  try {
    TDatabase& db = FDb;
    // The check runs inside the try, so a database failure is reported as an error rather than as
    // a taken code.
    if (StudentCodeTaken(db, row.code, FEditCode))
      return void(refuse(QStringLiteral("您输入的学号已存在,请重新输入!"), edtStudentCode));
    // FEditCode is empty for a new student.
    SaveStudent(db, row, FEditCode);
  } catch (const std::exception& e) {
    ShowError(this, QStringLiteral("错误"), QStringLiteral("保存数据发生异常错误:") + ErrorText(e));
    return;
  }
  // Reached only when SaveStudent returned without throwing.
  accept();
}
