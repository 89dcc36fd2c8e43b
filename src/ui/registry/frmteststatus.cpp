/*
 * Two dialogs manage one student's 免测/缓测 records. TfrmTestStatus reads the records with
 * StudentTestStatuses into FRecords and adds one tree row per record in the same order, so a row
 * index is also an FRecords index. Add and edit open TfrmEditTestStatus, which stores the record
 * itself before it accepts; the list then reloads from the database and FChanged is set. Delete
 * goes by student code and year, and a new record is refused when its year already has one.
 */
#include "ui/registry/frmteststatus.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "core/common/error.h"
#include "ui/common/dialogbuttons.h"
#include "ui/common/dialogs.h"

TfrmTestStatus::TfrmTestStatus(QWidget* parent, TDatabase& db, const QString& studentCode,
                               const QString& studentName)
    : QDialog(parent), FDb(db), FCode(studentCode) {
  setObjectName(QStringLiteral("frmTestStatus"));
  setWindowTitle(QStringLiteral("免测/缓测登记"));
  auto* student =
      new QLabel(QStringLiteral("学号:%1  姓名:%2").arg(studentCode, studentName), this);
  lvRecords = new QTreeWidget(this);
  lvRecords->setObjectName(QStringLiteral("lvRecords"));
  lvRecords->setRootIsDecorated(false);
  lvRecords->setHeaderLabels({QStringLiteral("年度"), QStringLiteral("类别"),
                              QStringLiteral("原因"), QStringLiteral("批准日期"),
                              QStringLiteral("备注")});
  lvRecords->setAccessibleName(QStringLiteral("免测/缓测记录"));
  lvRecords->setMinimumWidth(520);
  lvRecords->header()->setStretchLastSection(true);
  btnAdd = new QPushButton(QStringLiteral("添加(&A)"), this);
  btnAdd->setObjectName(QStringLiteral("btnAdd"));
  btnEdit = new QPushButton(QStringLiteral("修改(&E)"), this);
  btnEdit->setObjectName(QStringLiteral("btnEdit"));
  btnDelete = new QPushButton(QStringLiteral("删除(&D)"), this);
  btnDelete->setObjectName(QStringLiteral("btnDelete"));
  btnClose = new QPushButton(QStringLiteral("关闭(&C)"), this);
  btnClose->setObjectName(QStringLiteral("btnClose"));
  connect(btnAdd, &QPushButton::clicked, this, &TfrmTestStatus::add);
  connect(btnEdit, &QPushButton::clicked, this, &TfrmTestStatus::edit);
  connect(btnDelete, &QPushButton::clicked, this, &TfrmTestStatus::remove);
  connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);
  connect(lvRecords, &QTreeWidget::itemDoubleClicked, this, &TfrmTestStatus::edit);

  auto* buttons = new QVBoxLayout;
  for (QPushButton* b : {btnAdd, btnEdit, btnDelete}) buttons->addWidget(b);
  buttons->addStretch();
  buttons->addWidget(btnClose);
  auto* body = new QHBoxLayout;
  body->addWidget(lvRecords, 1);
  body->addLayout(buttons);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(student);
  layout->addLayout(body);
  // Filled before the first show, so Edit and Delete start enabled only when the student has
  // records.
  load();
}

void TfrmTestStatus::load() {
  // FRecords is rebuilt here, so a pointer from current() is no longer valid afterwards; add, edit
  // and remove call load only after they are done with it.
  FRecords = StudentTestStatuses(FDb, FCode);
  lvRecords->clear();
  for (const TTestStatus& r : FRecords)
    lvRecords->addTopLevelItem(
        new QTreeWidgetItem({QString::number(r.year), r.status, r.reason, r.approvedDate, r.note}));
  // Selecting the first row lets Edit and Delete act without a click; on an empty list no item is
  // current and current() returns null.
  if (lvRecords->topLevelItemCount() > 0) lvRecords->setCurrentItem(lvRecords->topLevelItem(0));
  btnEdit->setEnabled(!FRecords.empty());
  btnDelete->setEnabled(!FRecords.empty());
}

const TTestStatus* TfrmTestStatus::current() const {
  // indexOfTopLevelItem gives -1 for a null current item, so the range check returns nullptr when
  // nothing is selected.
  const int row = lvRecords->indexOfTopLevelItem(lvRecords->currentItem());
  return row >= 0 && row < int(FRecords.size()) ? &FRecords[std::size_t(row)] : nullptr;
}

void TfrmTestStatus::add() {
  // A new record starts with this calendar year, the exempt status and the first listed reason.
  TTestStatus r;
  r.studentCode = FCode;
  r.year = QDate::currentDate().year();
  r.status = ExemptText();
  r.reason = TestStatusReasons().first();
  // isNew true gives the editor FOldYear 0, which makes it check for a record in the same year
  // before storing.
  TfrmEditTestStatus dlg(this, FDb, r, true);
  // On accept the editor has already stored the record; a cancel leaves both the list and FChanged
  // untouched.
  if (dlg.exec() != QDialog::Accepted) return;
  FChanged = true;
  load();
}

void TfrmTestStatus::edit() {
  const TTestStatus* r = current();
  if (!r) return;
  // The editor gets a copy of the record with isNew false, so the year the record had is passed
  // along with the edited one.
  TfrmEditTestStatus dlg(this, FDb, *r, false);
  if (dlg.exec() != QDialog::Accepted) return;
  FChanged = true;
  load();
}

void TfrmTestStatus::remove() {
  const TTestStatus* r = current();
  if (!r) return;
  // The prompt names the year and status, e.g. year 2023 and status 免测 give 是否删除2023年度的免测登记?
  if (!AskYesNo(this, QStringLiteral("删除"),
                QStringLiteral("是否删除%1年度的%2登记?").arg(r->year).arg(r->status), true))
    return;
  try {
    DeleteTestStatus(FDb, FCode, r->year);
  } catch (const std::exception& e) {
    // On failure the list is not reloaded and FChanged keeps its value.
    ShowError(this, QStringLiteral("错误"), QStringLiteral("删除发生异常错误:\n") + ErrorText(e));
    return;
  }
  FChanged = true;
  load();
}

TfrmEditTestStatus::TfrmEditTestStatus(QWidget* parent, TDatabase& db, const TTestStatus& record,
                                       bool isNew)
    : QDialog(parent), FDb(db), FRecord(record), FOldYear(isNew ? 0 : record.year) {
  setObjectName(QStringLiteral("frmEditTestStatus"));
  setWindowTitle(isNew ? QStringLiteral("添加免测/缓测登记") : QStringLiteral("修改免测/缓测登记"));
  edtYear = new QSpinBox(this);
  edtYear->setObjectName(QStringLiteral("edtYear"));
  edtYear->setRange(kFirstStatusYear, kLastStatusYear);
  // QSpinBox clamps a year outside the range to the nearest bound.
  edtYear->setValue(record.year);
  cbStatus = new QComboBox(this);
  cbStatus->setObjectName(QStringLiteral("cbStatus"));
  cbStatus->addItems(TestStatusTexts());
  // indexOf gives -1 for a status not in the list, and max with 0 turns that into the first entry,
  // so an unknown stored status is shown and then saved as the first one.
  cbStatus->setCurrentIndex(std::max<qsizetype>(0, TestStatusTexts().indexOf(record.status)));
  cbReason = new QComboBox(this);
  cbReason->setObjectName(QStringLiteral("cbReason"));
  cbReason->addItems(TestStatusReasons());
  // The same fallback to the first entry holds for an unknown reason.
  cbReason->setCurrentIndex(std::max<qsizetype>(0, TestStatusReasons().indexOf(record.reason)));
  cbHasDate = new QCheckBox(QStringLiteral("已批准(&P)"), this);
  cbHasDate->setObjectName(QStringLiteral("cbHasDate"));
  edtDate = new QDateEdit(this);
  edtDate->setObjectName(QStringLiteral("edtDate"));
  edtDate->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
  edtDate->setCalendarPopup(true);
  edtDate->setAccessibleName(QStringLiteral("批准日期"));
  // The approval date is optional: an empty or unparsable stored string gives an invalid date,
  // which leaves the box unchecked and the date editor disabled while it shows today.
  const QDate date = QDate::fromString(record.approvedDate, QStringLiteral("yyyy-MM-dd"));
  cbHasDate->setChecked(date.isValid());
  edtDate->setDate(date.isValid() ? date : QDate::currentDate());
  edtDate->setEnabled(date.isValid());
  // Only the checkbox enables the date editor; when it is unchecked, record() stores an empty
  // date.
  connect(cbHasDate, &QCheckBox::toggled, edtDate, &QWidget::setEnabled);
  edtNote = new QLineEdit(record.note, this);
  edtNote->setObjectName(QStringLiteral("edtNote"));
  edtNote->setMaxLength(255);

  auto* dateRow = new QHBoxLayout;
  dateRow->addWidget(cbHasDate);
  dateRow->addWidget(edtDate, 1);
  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("年度(&Y):"), edtYear);
  form->addRow(QStringLiteral("类别(&T):"), cbStatus);
  form->addRow(QStringLiteral("原因(&R):"), cbReason);
  form->addRow(QStringLiteral("批准日期:"), dateRow);
  form->addRow(QStringLiteral("备注(&N):"), edtNote);

  const TDialogButtons buttons =
      NewDialogButtons(this, QStringLiteral("保存(&S)"), TEnterKey::Confirms);
  btnOK = buttons.ok;
  btnCancel = buttons.cancel;
  connect(btnOK, &QPushButton::clicked, this, &TfrmEditTestStatus::save);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addLayout(buttons.row);
}

TTestStatus TfrmEditTestStatus::record() const {
  // Starting from the passed record keeps the fields that have no box, such as studentCode.
  TTestStatus r = FRecord;
  r.year = edtYear->value();
  r.status = cbStatus->currentText();
  r.reason = cbReason->currentText();
  // Unchecked gives an empty string instead of the editor's date, so clearing the box removes the
  // approval date.
  r.approvedDate =
      cbHasDate->isChecked() ? edtDate->date().toString(QStringLiteral("yyyy-MM-dd")) : QString();
  r.note = edtNote->text().trimmed();
  return r;
}

void TfrmEditTestStatus::save() {
  const TTestStatus r = record();
  // A new record must not silently replace the year's record.
  if (FOldYear == 0) {
    // The check reads the student's stored records again, so it also sees records stored after the
    // list was loaded.
    for (const TTestStatus& other : StudentTestStatuses(FDb, r.studentCode))
      if (other.year == r.year) {
        ShowError(this, QStringLiteral("保存"), QStringLiteral("%1年度已有登记").arg(r.year));
        return;
      }
  }
  try {
    // FOldYear tells SaveTestStatus which stored year the record had, and 0 for a new one.
    SaveTestStatus(FDb, r, FOldYear);
  } catch (const std::exception& e) {
    ShowError(this, QStringLiteral("保存"), ErrorText(e));
    return;
  }
  // The dialog accepts only after a successful store; on failure it stays open with the typed
  // values.
  accept();
}
