#include "ui/help/frmabout.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/common/apppaths.h"
#include "core/data/database.h"
#include "core/data/dm.h"
#include "core/data/schemaupgrade.h"
#include "ui/common/uiresources.h"

namespace {

// Gives each value label an object name for lookup, and lets its text be selected with the mouse
// or keyboard but not edited.
QLabel* Value(QWidget* parent, const char* name, const QString& text) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(QLatin1String(name));
  // The teacher copies these into a message to whoever supports the program.
  label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  return label;
}

}  // namespace

TfrmAbout::TfrmAbout(QWidget* parent, TDM& dm) : QDialog(parent) {
  setObjectName(QStringLiteral("frmAbout"));
  setWindowTitle(QStringLiteral("关于"));

  auto* title = new QLabel(QStringLiteral("<b>Brenlow 学生体质健康测试管理系统</b>"), this);
  title->setObjectName(QStringLiteral("lblTitle"));

  QString schema = QString::number(DeliveredSchema().version);
  // A closed database leaves just the delivered number, since there is no file version to compare.
  if (dm.isOpen()) {
    // After the upgrade on open the two agree; a refused newer file shows both.
    try {
      // Reads the version through the shared connection; a matching version leaves the row as the
      // bare number.
      const int file = DatabaseVersion(dm.PubConn());
      if (file != DeliveredSchema().version)
        schema = QStringLiteral("%1（数据库文件为%2）").arg(schema).arg(file);
    } catch (const std::exception&) {
    }
  }
  // The program version comes from the BRENLOW_VERSION build macro; the Qt version is the one
  // loaded at run time, not the one built against.
  lblVersion = Value(this, "lblVersion", QStringLiteral(BRENLOW_VERSION));
  lblSchema = Value(this, "lblSchema", schema);
  lblDataFolder = Value(this, "lblDataFolder", QDir::toNativeSeparators(AppHome()));
  lblQt = Value(this, "lblQt", QString::fromLatin1(qVersion()));
  lblSQLite = Value(this, "lblSQLite", TDatabase::EngineVersion());

  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("程序版本:"), lblVersion);
  form->addRow(QStringLiteral("数据库结构版本:"), lblSchema);
  form->addRow(QStringLiteral("数据文件夹:"), lblDataFolder);
  form->addRow(QStringLiteral("Qt 版本:"), lblQt);
  form->addRow(QStringLiteral("SQLite 版本:"), lblSQLite);

  auto* copyright = new QLabel(QStringLiteral("版权所有:%1").arg(MakerName()), this);
  copyright->setObjectName(QStringLiteral("lblCopyright"));

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
  buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("确定"));
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(title);
  layout->addLayout(form);
  layout->addWidget(copyright);
  layout->addWidget(buttons);
}
