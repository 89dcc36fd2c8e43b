/*
 * Edits one academy or one class in a dialog whose stacked widget has two pages: page 0 holds the
 * academy code and name, page 1 the class code, name and grade. Before exec, the caller picks the
 * page with setShowClassPanel and, for an edit, sets the code with setEditCode. On the first show,
 * FormShow loads the record and the grade list. OK validates the page's fields, checks that no
 * other record has the code, and saves through the free core functions, accepting only when the
 * save returns true.
 */
#include "ui/registry/frmeditclass.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QFrame>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <tuple>

#include "core/common/controlchars.h"
#include "core/data/database.h"
#include "core/registry/classes.h"
#include "ui/common/dialogs.h"

namespace {

const QString kClassSaveCaption = QStringLiteral("保存");

// maxLength limits typed input: 24 characters for codes, 64 for names.
QLineEdit* NewEdit(QWidget* parent, const char* name, int maxLength) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(QLatin1String(name));
  e->setMaxLength(maxLength);
  e->setMinimumWidth(220);
  return e;
}

}  // namespace

TfrmEditClass::TfrmEditClass(QWidget* parent, TDatabase& db) : QDialog(parent), FDb(db) {
  setObjectName(QStringLiteral("frmEditClass"));
  setWindowTitle(QStringLiteral("编辑"));

  auto* academy = new QWidget;
  auto* academyForm = new QFormLayout(academy);
  edtAcademyCode = NewEdit(academy, "edtAcademyCode", 24);
  edtAcademyName = NewEdit(academy, "edtAcademyName", 64);
  academyForm->addRow(QStringLiteral("院系代码:"), edtAcademyCode);
  academyForm->addRow(QStringLiteral("院系名称:"), edtAcademyName);

  auto* cls = new QWidget;
  auto* classForm = new QFormLayout(cls);
  edtClassCode = NewEdit(cls, "edtClassCode", 24);
  edtClassName = NewEdit(cls, "edtClassName", 64);
  cbGrade = new QComboBox(cls);
  cbGrade->setObjectName(QStringLiteral("cbGrade"));
  classForm->addRow(QStringLiteral("班级编号:"), edtClassCode);
  classForm->addRow(QStringLiteral("班级名称:"), edtClassName);
  classForm->addRow(QStringLiteral("所属年级:"), cbGrade);

  FPages = new QStackedWidget(this);
  FPages->addWidget(academy);
  FPages->addWidget(cls);

  auto* line = new QFrame(this);
  line->setFrameShape(QFrame::HLine);
  line->setFrameShadow(QFrame::Sunken);
  auto* buttons = new QDialogButtonBox(this);
  auto* btnOK = buttons->addButton(QStringLiteral("确定(&O)"), QDialogButtonBox::AcceptRole);
  btnOK->setObjectName(QStringLiteral("btnOK"));
  auto* btnCancel = buttons->addButton(QStringLiteral("取消(&C)"), QDialogButtonBox::RejectRole);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  // OK saves first; the dialog closes only after a successful save.
  connect(btnOK, &QPushButton::clicked, this, &TfrmEditClass::btnOKClick);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(FPages);
  layout->addWidget(line);
  layout->addWidget(buttons);
  layout->setSizeConstraint(QLayout::SetFixedSize);
  // Starts on the academy page; callers switch pages before showing the dialog.
  setShowClassPanel(false);
}

void TfrmEditClass::setShowClassPanel(bool value) {
  FShowClassPanel = value;
  // Index 1 is the class page, the second one added.
  FPages->setCurrentIndex(value ? 1 : 0);
}

void TfrmEditClass::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // FShown makes FormShow run only once, even if the dialog is hidden and shown again.
  if (FShown) return;
  FShown = true;
  FormShow();
}

void TfrmEditClass::FormShow() {
  // An empty FEditCode means a new record, so the fields start empty.
  if (!FEditCode.isEmpty()) {
    const std::optional<TClassRow> row = FindClass(FDb, FEditCode);
    if (!row) {
      // Closed once the dialog's own loop runs, so that exec() returns Cancel.
      QTimer::singleShot(0, this, [this] {
        ShowError(this, QStringLiteral("错误"), QStringLiteral("无法找到对应的记录!"));
        reject();
      });
      return;
    }
    if (FShowClassPanel) {
      edtClassCode->setText(row->code);
      edtClassName->setText(row->name);
      // The parent code and grade are kept in members because the class page has no parent field;
      // SaveClass writes them back.
      FSelectedAcademy = row->parentCode;
      FSelectedGrade = row->grade;
    } else {
      edtAcademyCode->setText(row->code);
      edtAcademyName->setText(row->name);
    }
  }
  // The academy page needs no grade list.
  if (!FShowClassPanel) {
    edtAcademyCode->setFocus();
    return;
  }
  cbGrade->clear();
  cbGrade->addItem(QStringLiteral("高一"), 31);
  cbGrade->addItem(QStringLiteral("高二"), 32);
  cbGrade->addItem(QStringLiteral("高三"), kLeaverGrade);
  // A grade of 0 selects the first item. A grade that is not in the list makes findData return -1,
  // leaving nothing selected, and SaveClass then refuses to save.
  cbGrade->setCurrentIndex(cbGrade->findData(FSelectedGrade == 0 ? 31 : FSelectedGrade));
  edtClassCode->setFocus();
}

void TfrmEditClass::refuse(const QString& text, QWidget* focus) {
  ShowError(this, kClassSaveCaption, text);
  focus->setFocus();
}

void TfrmEditClass::btnOKClick() {
  bool saved = false;
  try {
    // An exception from a lookup or a save keeps the dialog open with the error shown.
    saved = FShowClassPanel ? SaveClass() : SaveAcademy();
  } catch (const std::exception& e) {
    ShowError(this, QStringLiteral("错误"), QStringLiteral("保存数据发生异常错误:") + ErrorText(e));
    return;
  }
  if (saved) accept();
}

bool TfrmEditClass::SaveAcademy() {
  const QString code = edtAcademyCode->text().trimmed();
  const QString name = edtAcademyName->text().trimmed();
  if (code.isEmpty()) {
    // Each refusal shows its text and puts focus on the field at fault, leaving the dialog open.
    refuse(QStringLiteral("请输入学院代码!"), edtAcademyCode);
    return false;
  }
  if (name.isEmpty()) {
    refuse(QStringLiteral("请输入学员名称!"), edtAcademyName);
    return false;
  }
  TDatabase& db = FDb;
  // FEditCode is passed so that, when editing, the record's own code does not count as taken.
  if (ClassCodeTaken(db, code, FEditCode)) {
    refuse(QStringLiteral("输入的学院代码已经存在,请重新输入!"), edtAcademyCode);
    return false;
  }
  ::SaveAcademy(db, code, name, FEditCode);
  return true;
}

bool TfrmEditClass::SaveClass() {
  const QString code = edtClassCode->text().trimmed();
  const QString name = edtClassName->text().trimmed();
  if (code.isEmpty()) {
    refuse(QStringLiteral("请输入班级编号!"), edtClassCode);
    return false;
  }
  if (name.isEmpty()) {
    refuse(QStringLiteral("请输入班级名称!"), edtClassName);
    return false;
  }
  // The imports refuse the same characters: they would split the rows of every listing.
  for (const auto& [text, edit, title] :
       {std::tuple{code, edtClassCode, "班级编号"}, std::tuple{name, edtClassName, "班级名称"}}) {
    // The code is checked before the name, so only the first field at fault is reported.
    if (HasControlCharacter(text)) {
      refuse(QString::fromUtf8(title) + QStringLiteral("含有不可显示的字符"), edit);
      return false;
    }
  }
  // A class without a grade would show in no tree.
  if (cbGrade->currentIndex() < 0) {
    refuse(QStringLiteral("请选择班级所属年级!"), cbGrade);
    return false;
  }
  // The grade is taken from the item's data, not from its caption.
  FSelectedGrade = cbGrade->currentData().toInt();
  TDatabase& db = FDb;
  if (ClassCodeTaken(db, code, FEditCode)) {
    refuse(QStringLiteral("输入的班级编号已经存在,请重新输入!"), edtClassCode);
    return false;
  }
  // A new class gets "00" as its parent; an edited class keeps the parent loaded in FormShow.
  const QString parent = FEditCode.isEmpty() ? QStringLiteral("00") : FSelectedAcademy.trimmed();
  ::SaveClass(db, {code, name, parent, FSelectedGrade}, FEditCode);
  return true;
}
