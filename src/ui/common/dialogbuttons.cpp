/*
 * Creates a dialog's confirming and 取消 buttons, both parented to the dialog, plus a row that puts
 * a stretch before them. Enter's effect comes from the default and auto-default flags, and only 取消
 * is connected.
 */
#include "ui/common/dialogbuttons.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QPushButton>

TDialogButtons NewDialogButtons(QDialog* dialog, const QString& okText, TEnterKey enter) {
  TDialogButtons b;
  b.ok = new QPushButton(okText, dialog);
  b.ok->setObjectName(QStringLiteral("btnOK"));
  b.cancel = new QPushButton(QStringLiteral("取消(&C)"), dialog);
  b.cancel->setObjectName(QStringLiteral("btnCancel"));
  if (enter == TEnterKey::Confirms) {
    b.ok->setDefault(true);
  } else {
    // Auto-default is cleared on both buttons, so a focused button does not take Enter.
    b.ok->setAutoDefault(false);
    b.cancel->setAutoDefault(false);
    if (enter == TEnterKey::Cancels) b.cancel->setDefault(true);
  }
  QObject::connect(b.cancel, &QPushButton::clicked, dialog, &QDialog::reject);
  b.row = new QHBoxLayout;
  b.row->addStretch();
  b.row->addWidget(b.ok);
  b.row->addWidget(b.cancel);
  return b;
}
