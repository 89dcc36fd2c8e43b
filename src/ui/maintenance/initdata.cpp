/*
 * A confirmation dialog before all data is emptied. It warns in red, names the backup folder, and
 * keeps the focus on Cancel. OK calls emptyData: on success the dialog closes as accepted, and on
 * failure it shows the error and enables OK again.
 */
#include "ui/maintenance/initdata.h"

#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "core/common/error.h"
#include "core/data/dm.h"
#include "ui/common/dialogbuttons.h"
#include "ui/common/dialogs.h"

// Only a reference to dm is kept, so dm must outlive the dialog.
TfrmInitData::TfrmInitData(QWidget* parent, TDM& dm) : QDialog(parent), FDM(dm) {
  setObjectName(QStringLiteral("frmInitData"));
  setWindowTitle(QStringLiteral("数据初始化"));

  auto* icon = new QLabel(this);
  icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(48, 48));
  icon->setAlignment(Qt::AlignTop);

  auto* caution = new QLabel(QStringLiteral("警告:"), this);
  QFont bold = caution->font();
  bold.setBold(true);
  caution->setFont(bold);
  QPalette red = caution->palette();
  red.setColor(QPalette::WindowText, Qt::red);
  caution->setPalette(red);

  // The data goes, but not beyond reach: say where its copy goes and how it comes back.
  const QString backupDir = FDM.backupDir();
  auto* warning = new QLabel(
      QStringLiteral(
          "数据初始化会将目前系统内的所有数据进行清除操作。清除前，当前数据先保存为安全副本，"
          "放在%1文件夹中(文件名以“-init.zip”结尾)，需要时可用“系统”→“恢复数据”恢复。"
          "如果当前已经含有正式数据，建议您不要进行本操作。是否继续操作？")
          .arg(QDir::toNativeSeparators(backupDir)),
      this);
  warning->setWordWrap(true);
  // The fixed width makes the long warning wrap into a narrow block.
  warning->setFixedWidth(360);

  // Enter must never start the deletion, whichever button has the focus.
  const TDialogButtons buttons =
      NewDialogButtons(this, QStringLiteral("确定(&O)"), TEnterKey::Cancels);
  btnOK = buttons.ok;
  btnCancel = buttons.cancel;
  connect(btnOK, &QPushButton::clicked, this, &TfrmInitData::initialise);

  auto* text = new QVBoxLayout;
  text->addWidget(caution);
  text->addWidget(warning);
  auto* top = new QHBoxLayout;
  top->addWidget(icon);
  top->addLayout(text);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addSpacing(8);
  layout->addLayout(buttons.row);
  // The dialog takes its size from the layout, and the user cannot resize it.
  layout->setSizeConstraint(QLayout::SetFixedSize);
  // Cancel starts with the focus, so a stray key press does not confirm.
  btnCancel->setFocus();
}

void TfrmInitData::initialise() {
  // Disabled during the work so that a second click cannot start it again; it is enabled again
  // only after a failure.
  btnOK->setEnabled(false);
  try {
    FDM.emptyData();
  } catch (const std::exception& e) {
    ShowError(this, QStringLiteral("错误"), QStringLiteral("清空数据发生异常错误:") + ErrorText(e));
    btnOK->setEnabled(true);
    return;
  }
  ShowInformation(this, QStringLiteral("初始化"),
                  QStringLiteral("数据初始化成功，全部数据已清除！\n请关闭程序后重新运行本程序！"));
  // Accepted is returned only after emptyData has succeeded.
  accept();
}
