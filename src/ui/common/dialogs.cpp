#include "ui/common/dialogs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

#include "core/common/shell.h"

namespace {

struct TButtonText {
  QMessageBox::StandardButton button;
  const char* text;
};
// The texts Windows shows in Chinese, whether or not Qt's translations are installed.
const TButtonText kButtonTexts[] = {
    {QMessageBox::Ok, "确定"},       {QMessageBox::Cancel, "取消"},  {QMessageBox::Yes, "是(&Y)"},
    {QMessageBox::No, "否(&N)"},     {QMessageBox::Abort, "中止"},   {QMessageBox::Retry, "重试"},
    {QMessageBox::Ignore, "忽略"},   {QMessageBox::Close, "关闭"},   {QMessageBox::Save, "保存"},
    {QMessageBox::YesToAll, "全是"}, {QMessageBox::NoToAll, "全否"},
};

class TBoxMessages : public TMessageService {
 public:
  QMessageBox::StandardButton show(QWidget* parent, QMessageBox::Icon icon, const QString& caption,
                                   const QString& text, QMessageBox::StandardButtons buttons,
                                   QMessageBox::StandardButton defaultButton) override {
    QMessageBox box(icon, caption, text, buttons, parent);
    SetChineseButtonTexts(box);
    if (defaultButton != QMessageBox::NoButton) box.setDefaultButton(defaultButton);
    return QMessageBox::StandardButton(box.exec());
  }
};

class TQtFileDialogs : public TFileDialogService {
 public:
  QString openFile(QWidget* parent, const QString& title, const QString& filter) override {
    return QFileDialog::getOpenFileName(parent, title, QString(), filter);
  }
  QString saveFile(QWidget* parent, const QString& title, const QString& filter,
                   const QString& defaultSuffix, const QString& suggestedName) override {
    QFileDialog dlg(parent, title, suggestedName, filter);
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.setDefaultSuffix(defaultSuffix);
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return {};
    return dlg.selectedFiles().first();
  }
};

class TDesktopShell : public TShell {
 public:
  bool open(const QString& fileOrUrl) override {
    if (fileOrUrl.contains(QStringLiteral("://")))
      return QDesktopServices::openUrl(QUrl(fileOrUrl));
    // The desktop's opener is watched to its end: it fails late, and quietly, when no program
    // takes the file (a machine without a spreadsheet program).
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty()) {
      if (QDesktopServices::openUrl(QUrl::fromLocalFile(fileOrUrl))) return true;
      ReportFileNotOpened(fileOrUrl);
      return false;
    }
    auto* process = new QProcess(qApp);
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    QObject::connect(process, &QProcess::finished, process,
                     [process, fileOrUrl](int exitCode, QProcess::ExitStatus status) {
                       process->deleteLater();
                       if (status != QProcess::NormalExit || exitCode != 0)
                         ReportFileNotOpened(fileOrUrl);
                     });
    QObject::connect(process, &QProcess::errorOccurred, process,
                     [process, fileOrUrl](QProcess::ProcessError error) {
                       if (error != QProcess::FailedToStart) return;
                       process->deleteLater();
                       ReportFileNotOpened(fileOrUrl);
                     });
    process->start(opener, {fileOrUrl});
    return true;
  }
};

std::unique_ptr<TMessageService>& CurrentMessages() {
  static std::unique_ptr<TMessageService> s = std::make_unique<TBoxMessages>();
  return s;
}

std::unique_ptr<TFileDialogService>& CurrentFileDialogs() {
  static std::unique_ptr<TFileDialogService> s = std::make_unique<TQtFileDialogs>();
  return s;
}

}  // namespace

void SetChineseButtonTexts(QMessageBox& box) {
  for (const TButtonText& t : kButtonTexts)
    if (QAbstractButton* b = box.button(t.button)) b->setText(QString::fromUtf8(t.text));
}

TMessageService& Messages() { return *CurrentMessages(); }

std::unique_ptr<TMessageService> SetMessages(std::unique_ptr<TMessageService> service) {
  auto previous = std::move(CurrentMessages());
  CurrentMessages() = service ? std::move(service) : std::make_unique<TBoxMessages>();
  return previous;
}

TFileDialogService& FileDialogs() { return *CurrentFileDialogs(); }

std::unique_ptr<TFileDialogService> SetFileDialogs(std::unique_ptr<TFileDialogService> service) {
  auto previous = std::move(CurrentFileDialogs());
  CurrentFileDialogs() = service ? std::move(service) : std::make_unique<TQtFileDialogs>();
  return previous;
}

void ShowError(QWidget* parent, const QString& caption, const QString& text) {
  Messages().show(parent, QMessageBox::Critical, caption, text, QMessageBox::Ok, QMessageBox::Ok);
}

void ShowWarning(QWidget* parent, const QString& caption, const QString& text) {
  Messages().show(parent, QMessageBox::Warning, caption, text, QMessageBox::Ok, QMessageBox::Ok);
}

void ShowInformation(QWidget* parent, const QString& caption, const QString& text) {
  Messages().show(parent, QMessageBox::Information, caption, text, QMessageBox::Ok,
                  QMessageBox::Ok);
}

bool AskYesNo(QWidget* parent, const QString& caption, const QString& text, bool defaultNo) {
  return Messages().show(parent, QMessageBox::Question, caption, text,
                         QMessageBox::Yes | QMessageBox::No,
                         defaultNo ? QMessageBox::No : QMessageBox::Yes) == QMessageBox::Yes;
}

void ReportFileNotOpened(const QString& file) {
  ShowInformation(QApplication::activeWindow(), QStringLiteral("导出"),
                  QStringLiteral("已导出到:") + QDir::toNativeSeparators(file));
}

void InstallDesktopShell() { SetShell(std::make_unique<TDesktopShell>()); }

QMessageBox::StandardButton TScriptedMessages::show(QWidget*, QMessageBox::Icon icon,
                                                    const QString& caption, const QString& text,
                                                    QMessageBox::StandardButtons buttons,
                                                    QMessageBox::StandardButton defaultButton) {
  shown.push_back({icon, caption, text, buttons, defaultButton});
  if (!answers.empty()) {
    const auto a = answers.front();
    answers.pop_front();
    return a;
  }
  if (buttons & QMessageBox::Yes) return QMessageBox::Yes;
  return QMessageBox::Ok;
}

QString TScriptedFileDialogs::openFile(QWidget*, const QString& title, const QString& filter) {
  titles << title;
  filters << filter;
  if (openAnswers.empty()) return {};
  const QString a = openAnswers.front();
  openAnswers.pop_front();
  return a;
}

QString TScriptedFileDialogs::saveFile(QWidget*, const QString& title, const QString& filter,
                                       const QString&, const QString&) {
  titles << title;
  filters << filter;
  if (saveAnswers.empty()) return {};
  const QString a = saveAnswers.front();
  saveAnswers.pop_front();
  return a;
}
