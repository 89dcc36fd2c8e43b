#pragma once

#include <QDate>
#include <QDialog>
#include <array>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class TColorPicker;

// Edits config.ini: school name, import term, how the merge uses a retest, the five rating
// colours and the automatic backup. 保存 writes every value, changed or not; 取消 writes nothing.
class TfrmSetup : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmSetup(QWidget* parent = nullptr, const QDate& today = QDate::currentDate());

  QLineEdit* edtSchoolName = nullptr;
  QComboBox* cbImportTerm = nullptr;
  QComboBox* cbRetestRule = nullptr;  // 取较好成绩 (0) / 以补测成绩为准 (1)
  TColorPicker* ceYouxiu = nullptr;
  TColorPicker* ceLiangHao = nullptr;
  TColorPicker* ceJige = nullptr;
  TColorPicker* ceBuJige = nullptr;
  TColorPicker* ceUnTest = nullptr;
  QCheckBox* cbAutoBackup = nullptr;
  QPushButton* btnOK = nullptr;
  QPushButton* btnCancel = nullptr;

 private:
  void load(const QDate& today);
  void save();
  std::array<TColorPicker*, 5> pickers() const;
};
