#pragma once

#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <deque>
#include <memory>

class QWidget;

// Message boxes go through this interface so that tests can script the answers.
class TMessageService {
 public:
  virtual ~TMessageService() = default;
  virtual QMessageBox::StandardButton show(QWidget* parent, QMessageBox::Icon icon,
                                           const QString& caption, const QString& text,
                                           QMessageBox::StandardButtons buttons,
                                           QMessageBox::StandardButton defaultButton) = 0;
};

// Open and save dialogs likewise; an empty result means the user cancelled. suggestedName is
// the name the save dialog proposes (see ProposedFileName).
class TFileDialogService {
 public:
  virtual ~TFileDialogService() = default;
  virtual QString openFile(QWidget* parent, const QString& title, const QString& filter) = 0;
  // filter in Qt form ("Microsoft Excel 2003格式(*.xls)"); asks before overwriting.
  virtual QString saveFile(QWidget* parent, const QString& title, const QString& filter,
                           const QString& defaultSuffix, const QString& suggestedName = {}) = 0;
};

// A save filter for the .xls filter given, with the .xlsx format offered after it (exports
// write .xlsx, without the .xls row limit, when the chosen name ends in it).
QString WithXlsxFilter(const QString& xlsFilter);

TMessageService& Messages();
std::unique_ptr<TMessageService> SetMessages(std::unique_ptr<TMessageService> service);
TFileDialogService& FileDialogs();
std::unique_ptr<TFileDialogService> SetFileDialogs(std::unique_ptr<TFileDialogService> service);

// Gives a message box's standard buttons their Chinese texts (确定, 取消, 是, 否, ...).
void SetChineseButtonTexts(QMessageBox& box);

// Shorthands with the icons and buttons of the conventions.
void ShowError(QWidget* parent, const QString& caption, const QString& text);
void ShowWarning(QWidget* parent, const QString& caption, const QString& text);
void ShowInformation(QWidget* parent, const QString& caption, const QString& text);
// Question with Yes and No; destructive confirmations preselect No.
bool AskYesNo(QWidget* parent, const QString& caption, const QString& text, bool defaultNo);

// Installs the desktop shell (QDesktopServices, xdg-open) for the process. A written file
// that no program opens is named in an information box instead ("已导出到:" + path).
void InstallDesktopShell();
void ReportFileNotOpened(const QString& file);

// A scripted message service for tests: records every box and answers from a queue
// (Yes/OK when the queue is empty).
class TScriptedMessages : public TMessageService {
 public:
  struct TShown {
    QMessageBox::Icon icon;
    QString caption;
    QString text;
    QMessageBox::StandardButtons buttons;
    QMessageBox::StandardButton defaultButton;
  };
  QMessageBox::StandardButton show(QWidget*, QMessageBox::Icon icon, const QString& caption,
                                   const QString& text, QMessageBox::StandardButtons buttons,
                                   QMessageBox::StandardButton defaultButton) override;
  std::deque<QMessageBox::StandardButton> answers;
  std::vector<TShown> shown;
};

// A scripted file dialog service for tests: answers from queues (empty: cancelled).
class TScriptedFileDialogs : public TFileDialogService {
 public:
  QString openFile(QWidget*, const QString& title, const QString& filter) override;
  QString saveFile(QWidget*, const QString& title, const QString& filter,
                   const QString& defaultSuffix, const QString& suggestedName) override;
  std::deque<QString> openAnswers;
  std::deque<QString> saveAnswers;
  QStringList titles;
  QStringList filters;
  QStringList suggestedNames;  // of every save dialog, in order
};

// The name a save dialog proposes: the school's name, the year (when not 0) and what the file
// holds, "第一中学2024年度教育部上报成绩.xls"; characters no file name may hold become "_".
QString ProposedFileName(const QString& kind, int year, const QString& suffix);

class QFileDialog;
// Qt's own file dialog made readable: Chinese dates ("2026-12-14 22:30") and columns wide
// enough for them and for long names.
void PrepareFileDialog(QFileDialog& dlg);
