/*
 * Runs the dialog that moves one student to another class. On first show it reads the student's
 * record into a read-only box: code, name, sex and class. It lists the classes StudentClassList
 * gives for the student's current class code. 确定 needs a selected row and a yes to a confirmation.
 * It then calls MoveStudent with that row's class code and accepts only if the call does not
 * throw.
 */
#include "ui/registry/frmliuji.h"

#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "core/data/database.h"
#include "core/registry/classes.h"
#include "core/registry/students.h"
#include "ui/common/dialogs.h"

namespace {

const QString kLiujiCaption = QStringLiteral("留/升级");
// Each row keeps the class code and plain name apart from its shown "name[code]" text. The code
// goes to MoveStudent; the name goes into the confirmation.
constexpr int kClassCodeRole = Qt::UserRole;
constexpr int kNameRole = Qt::UserRole + 1;

}  // namespace

TfrmLiuJi::TfrmLiuJi(QWidget* parent, TDatabase& db) : QDialog(parent), FDb(db) {
  setObjectName(QStringLiteral("frmLiuJi"));
  setWindowTitle(QStringLiteral("留/升级操作"));

  memInfo = new QPlainTextEdit;
  memInfo->setObjectName(QStringLiteral("memInfo"));
  memInfo->setReadOnly(true);
  QPalette info = memInfo->palette();
  // Borrows the tooltip colours to set the read-only box apart from input fields.
  info.setColor(QPalette::Base, info.color(QPalette::ToolTipBase));
  info.setColor(QPalette::Text, info.color(QPalette::ToolTipText));
  memInfo->setPalette(info);
  memInfo->setFixedSize(200, 200);
  auto* infoBox = new QGroupBox(QStringLiteral("学生资料:"));
  (new QVBoxLayout(infoBox))->addWidget(memInfo);

  lvClass = new QTreeWidget;
  lvClass->setObjectName(QStringLiteral("lvClass"));
  lvClass->setRootIsDecorated(false);
  lvClass->setHeaderLabels({QStringLiteral("留级到班级")});
  lvClass->setColumnWidth(0, 162);
  lvClass->setSelectionBehavior(QAbstractItemView::SelectRows);
  lvClass->setFixedSize(200, 200);
  auto* classBox = new QGroupBox(QStringLiteral("留级到:"));
  (new QVBoxLayout(classBox))->addWidget(lvClass);

  auto* buttons = new QDialogButtonBox;
  auto* btnOK = buttons->addButton(QStringLiteral("确定(&O)"), QDialogButtonBox::AcceptRole);
  btnOK->setObjectName(QStringLiteral("btnOK"));
  auto* btnCancel = buttons->addButton(QStringLiteral("取消(&C)"), QDialogButtonBox::RejectRole);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  connect(btnOK, &QPushButton::clicked, this, &TfrmLiuJi::btnOKClick);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

  auto* boxes = new QHBoxLayout;
  boxes->addWidget(infoBox);
  boxes->addWidget(classBox);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(boxes);
  layout->addWidget(buttons);
  layout->setSizeConstraint(QLayout::SetFixedSize);
}

void TfrmLiuJi::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // A repeated showEvent would otherwise append the class list a second time.
  if (FShown) return;
  FShown = true;
  FormShow();
}

void TfrmLiuJi::FormShow() {
  TDatabase& db = FDb;
  const std::optional<TQueryResult> student = StudentInfo(db, FOperateStudent);
  if (!student) {
    // Deferred as in the student editor: the error shows once exec()'s loop runs, and exec()
    // returns Rejected.
    QTimer::singleShot(0, this, [this] {
      ShowError(this, kLiujiCaption, QStringLiteral("需要修改的记录不存在或已被删除!"));
      reject();
    });
    return;
  }
  auto field = [&student](const char* name) {
    // Reads the first record of the result; missing fields give empty strings.
    return student->value(0, QString::fromLatin1(name)).toString();
  };
  memInfo->setPlainText(
      QStringLiteral("学号:%1\n姓名:%2\n性别:%3\n班级:%4")
          .arg(field("Code"), field("StudentName"), field("Sex"), field("ClassName")));
  // Passes the student's current class code; which classes come back is up to StudentClassList.
  const TQueryResult classes = StudentClassList(db, field("ClassCode"));
  for (int r = 0; r < classes.recordCount(); ++r) {
    const QString code = classes.value(r, QStringLiteral("Code")).toString();
    const QString name = classes.value(r, QStringLiteral("ClassName")).toString();
    // Name and code, so that two classes of the same name can be told apart.
    auto* item = new QTreeWidgetItem(lvClass, {QStringLiteral("%1[%2]").arg(name, code)});
    item->setData(0, kClassCodeRole, code);
    item->setData(0, kNameRole, name);
  }
}

void TfrmLiuJi::btnOKClick() {
  QTreeWidgetItem* item = lvClass->currentItem();
  // A row can be current without being selected, so both are required.
  if (!item || !item->isSelected()) {
    ShowError(this, kLiujiCaption, QStringLiteral("请选择学生留/升级的目标班级"));
    return;
  }
  if (!AskYesNo(this, kLiujiCaption,
                QStringLiteral("确定将学生留/升级到[") + item->data(0, kNameRole).toString() +
                    QStringLiteral("]?"),
                false))
    return;
  try {
    // The code comes from the item's role, not from parsing the "name[code]" text.
    MoveStudent(FDb, FOperateStudent, item->data(0, kClassCodeRole).toString());
  } catch (const std::exception& e) {
    ShowError(this, QStringLiteral("错误"), QStringLiteral("处理发生异常错误:") + ErrorText(e));
    return;
  }
  // Accepted only after MoveStudent returned without throwing.
  accept();
}
