#pragma once

#include <QString>
#include <QWidget>

class QCheckBox;
class QPlainTextEdit;
class QPushButton;
class TLinkLabel;

// The lines of one tip in "tip.txt" (GBK or UTF-8): those after the line "#key" up to the
// line "#key#" or the end of the file. Marker lines match whole, letter case ignored.
// Empty when the file or the key is missing.
QString ReadTip(const QString& fileName, const QString& tipKey);

// A non-blocking tool window that shows one tip; "不再显示此提示" disables the tip on closing.
class TfrmOnlineHelp : public QWidget {
  Q_OBJECT
 public:
  explicit TfrmOnlineHelp(QWidget* parent = nullptr);

  QString TipKey() const { return FTipKey; }
  void setTipKey(const QString& key) { FTipKey = key; }

  QPlainTextEdit* mmHelp = nullptr;
  QCheckBox* cbNotDisplay = nullptr;
  TLinkLabel* urlFullHelp = nullptr;
  QPushButton* btnClose = nullptr;

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  QString FTipKey;
  bool FPlaced = false;
};
