/*
 * Builds the settings dialog and moves values between its widgets and TConfig. kColors binds each
 * of the five colour pickers to a label, an object name, the TRatingColors member it reads and the
 * TConfig setter it writes. This lets load and save walk the same index over kColors and
 * pickers(). load runs once from the constructor. save runs on 保存, writes every field, and closes
 * the dialog only if TConfig reports no write error.
 */
#include "ui/maintenance/setup.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/config/config.h"
#include "core/terms/terms.h"
#include "ui/common/colorpicker.h"
#include "ui/common/dialogbuttons.h"
#include "ui/common/dialogs.h"

namespace {

// One row per rating colour: stored points to the member read from RatingColors(), and set points
// to the setter that save calls.
struct TColorSetting {
  const char* label;
  const char* name;
  TColor TConfig::TRatingColors::*stored;
  void (TConfig::*set)(TColor);
};

// In the order of the pickers returned by pickers().
constexpr TColorSetting kColors[] = {
    {"优秀颜色:", "ceYouxiu", &TConfig::TRatingColors::youXiu, &TConfig::setYouXiuColor},
    {"良好颜色:", "ceLiangHao", &TConfig::TRatingColors::liangHao, &TConfig::setLiangHaoColor},
    {"及格颜色:", "ceJige", &TConfig::TRatingColors::jiGe, &TConfig::setJiGeColor},
    {"不及格颜色:", "ceBuJige", &TConfig::TRatingColors::buJiGe, &TConfig::setBuJiGeColor},
    {"未测试颜色:", "ceUnTest", &TConfig::TRatingColors::unTest, &TConfig::setUnTestColor},
};

}  // namespace

TfrmSetup::TfrmSetup(QWidget* parent, const QDate& today) : QDialog(parent) {
  setObjectName(QStringLiteral("frmSetup"));
  setWindowTitle(QStringLiteral("系统设置"));

  auto* school = new QGroupBox(QStringLiteral("学校信息:"), this);
  edtSchoolName = new QLineEdit(school);
  edtSchoolName->setObjectName(QStringLiteral("edtSchoolName"));
  edtSchoolName->setMaxLength(64);
  auto* schoolForm = new QFormLayout(school);
  schoolForm->addRow(QStringLiteral("学校名称:"), edtSchoolName);

  auto* data = new QGroupBox(QStringLiteral("数据处理:"), this);
  cbImportTerm = new QComboBox(data);
  cbImportTerm->setObjectName(QStringLiteral("cbImportTerm"));
  cbImportTerm->setPlaceholderText(QStringLiteral("(未设置)"));
  cbImportTerm->setMinimumWidth(220);
  auto* dataForm = new QFormLayout(data);
  dataForm->addRow(QStringLiteral("导入学期:"), cbImportTerm);
  cbRetestRule = new QComboBox(data);
  cbRetestRule->setObjectName(QStringLiteral("cbRetestRule"));
  cbRetestRule->addItems({QStringLiteral("取较好成绩"), QStringLiteral("以补测成绩为准")});
  dataForm->addRow(QStringLiteral("补测成绩:"), cbRetestRule);

  auto* colors = new QGroupBox(QStringLiteral("成绩显示文字颜色:"), this);
  auto* colorForm = new QFormLayout(colors);
  // The pickers are stored through this array of member addresses, so kColors[i] and its member
  // stay paired; index 0 is ceYouxiu.
  TColorPicker** targets[] = {&ceYouxiu, &ceLiangHao, &ceJige, &ceBuJige, &ceUnTest};
  // The count 5 must match the length of kColors and the size that pickers() returns.
  for (int i = 0; i < 5; ++i) {
    auto* picker = new TColorPicker(colors);
    picker->setObjectName(QString::fromLatin1(kColors[i].name));
    *targets[i] = picker;
    colorForm->addRow(QString::fromUtf8(kColors[i].label), picker);
  }

  auto* backup = new QGroupBox(QStringLiteral("数据备份:"), this);
  cbAutoBackup = new QCheckBox(QStringLiteral("关闭程序时自动备份数据(&B)"), backup);
  cbAutoBackup->setObjectName(QStringLiteral("cbAutoBackup"));
  auto* backupLayout = new QVBoxLayout(backup);
  backupLayout->addWidget(cbAutoBackup);

  const TDialogButtons buttons =
      NewDialogButtons(this, QStringLiteral("保存(&S)"), TEnterKey::Confirms);
  btnOK = buttons.ok;
  btnCancel = buttons.cancel;
  // 保存 is connected to save rather than to accept, so a failed write keeps the dialog open.
  connect(btnOK, &QPushButton::clicked, this, &TfrmSetup::save);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(school);
  layout->addWidget(data);
  layout->addWidget(colors);
  layout->addWidget(backup);
  layout->addLayout(buttons.row);
  // The fixed-size constraint sizes the dialog to its contents and stops the user from resizing
  // it.
  layout->setSizeConstraint(QLayout::SetFixedSize);

  load(today);
}

std::array<TColorPicker*, 5> TfrmSetup::pickers() const {
  return {ceYouxiu, ceLiangHao, ceJige, ceBuJige, ceUnTest};
}

void TfrmSetup::load(const QDate& today) {
  TConfig config;
  // The choices are built from today's date and the stored term, together with the index to
  // preselect; an index of -1 would leave the (未设置) placeholder showing.
  const TChoiceList terms = SetupTermChoices(today, config.ImportTerm());
  for (const TChoice& item : terms.items) cbImportTerm->addItem(item.caption, item.value);
  cbImportTerm->setCurrentIndex(terms.defaultIndex);

  edtSchoolName->setText(config.SchoolName());
  // Index 1 means the retest result takes precedence; index 0 means the better result is kept.
  cbRetestRule->setCurrentIndex(config.RetestOverrides() ? 1 : 0);
  cbAutoBackup->setChecked(config.AutoBackup());
  // A hand-edited value that is no colour shows the default; saving repairs it.
  const TConfig::TRatingColors colors = config.RatingColors();
  const auto all = pickers();
  // Example: for i = 2, colors.jiGe is read into ceJige.
  for (int i = 0; i < 5; ++i) all[i]->setColor(colors.*kColors[i].stored);
}

void TfrmSetup::save() {
  TConfig config;
  config.setSchoolName(edtSchoolName->text());
  // With nothing selected (index -1), an empty term is saved.
  config.setImportTerm(cbImportTerm->currentIndex() >= 0 ? cbImportTerm->currentData().toString()
                                                         : QString());
  const auto all = pickers();
  // Calls through the member-function pointer; for example, i = 4 calls setUnTestColor with
  // ceUnTest's colour.
  for (int i = 0; i < 5; ++i) (config.*kColors[i].set)(all[i]->color());
  config.setAutoBackup(cbAutoBackup->isChecked());
  config.setRetestOverrides(cbRetestRule->currentIndex() == 1);
  // writeError is checked once, after all the setters have run.
  if (!config.writeError().isEmpty()) {
    // Stays open, so the choices are not lost and the user may try again.
    ShowError(this, QStringLiteral("错误"), QStringLiteral("保存设置失败:") + config.writeError());
    return;
  }
  accept();
}
