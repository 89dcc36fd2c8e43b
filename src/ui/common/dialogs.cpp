/*
 * Puts message boxes, file dialogs and the desktop opener behind replaceable services, with
 * Chinese texts for buttons, file types and dates. Messages() and FileDialogs() return
 * process-wide services; SetMessages and SetFileDialogs swap them and return the previous one, and
 * a null argument restores the Qt-backed default. ShowError, ShowWarning, ShowInformation and
 * AskYesNo all go through Messages(). TScriptedMessages and TScriptedFileDialogs record each call
 * and answer from queued replies. File dialogs are Qt's own, prepared by PrepareFileDialog with a
 * proxy that rewrites the type and date columns.
 */
#include "ui/common/dialogs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTreeView>
#include <QUrl>

#include "core/config/config.h"
#include "ui/common/shell.h"

namespace {

// Pairs a standard button with the text it is given.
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
  // The default button is set only when one is given; otherwise QMessageBox picks it.
  QMessageBox::StandardButton show(QWidget* parent, QMessageBox::Icon icon, const QString& caption,
                                   const QString& text, QMessageBox::StandardButtons buttons,
                                   QMessageBox::StandardButton defaultButton) override {
    QMessageBox box(icon, caption, text, buttons, parent);
    SetChineseButtonTexts(box);
    if (defaultButton != QMessageBox::NoButton) box.setDefaultButton(defaultButton);
    // exec returns the clicked standard button as an int.
    return QMessageBox::StandardButton(box.exec());
  }
};

// The file model's types and dates in Chinese whatever the system's locale: Qt's catalogue
// lacks "Folder", and the model writes "14 Dec" and the MIME type's English comment under an
// English or C locale.
class TChineseFileColumns : public QIdentityProxyModel {
 public:
  using QIdentityProxyModel::QIdentityProxyModel;
  // Only the display text of a file-system model is changed; other roles, and any other source
  // model, pass through.
  QVariant data(const QModelIndex& index, int role) const override {
    auto* files = qobject_cast<QFileSystemModel*>(sourceModel());
    if (role != Qt::DisplayRole || !files) return QIdentityProxyModel::data(index, role);
    const QModelIndex source = mapToSource(index);
    // Column 2 is the type: a folder reads 文件夹, a file with suffix xlsx reads "xlsx 文件", and a
    // file without a suffix reads 文件.
    if (index.column() == 2) {
      if (files->isDir(source)) return QStringLiteral("文件夹");
      const QString suffix = files->fileInfo(source).suffix();
      return suffix.isEmpty() ? QStringLiteral("文件") : suffix + QStringLiteral(" 文件");
    }
    if (index.column() == 3) {
      const QDateTime when = files->lastModified(source);
      // An invalid date falls through to the model's own text.
      if (when.isValid()) return when.toString(QStringLiteral("yyyy-MM-dd HH:mm"));
    }
    return QIdentityProxyModel::data(index, role);
  }
};

class TQtFileDialogs : public TFileDialogService {
 public:
  QString openFile(QWidget* parent, const QString& title, const QString& filter) override {
    QFileDialog dlg(parent, title, QString(), filter);
    dlg.setFileMode(QFileDialog::ExistingFile);
    PrepareFileDialog(dlg);
    // A cancel, or an accepted dialog with no selection, gives an empty string.
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return {};
    return dlg.selectedFiles().first();
  }
  QString saveFile(QWidget* parent, const QString& title, const QString& filter,
                   const QString& defaultSuffix, const QString& suggestedName) override {
    QFileDialog dlg(parent, title, suggestedName, filter);
    PrepareFileDialog(dlg);
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.setDefaultSuffix(defaultSuffix);
    // A name typed without an extension takes the chosen type's, and the proposed name follows
    // the type chosen.
    QObject::connect(&dlg, &QFileDialog::filterSelected, &dlg, [&dlg](const QString& chosen) {
      // The first *.ext of the chosen filter is taken: "Microsoft Excel 2007及以上格式(*.xlsx)" gives
      // xlsx. A filter without one leaves the dialog unchanged.
      static const QRegularExpression kSuffix(QStringLiteral("\\*\\.(\\w+)"));
      const QString suffix = kSuffix.match(chosen).captured(1);
      if (suffix.isEmpty()) return;
      dlg.setDefaultSuffix(suffix);
      const QStringList chosenFiles = dlg.selectedFiles();
      if (chosenFiles.isEmpty()) return;
      const QFileInfo name(chosenFiles.first());
      // A typed "report.xls" becomes report.xlsx when the xlsx filter is chosen. A directory, or
      // an empty base name, is left as it is.
      if (!name.completeBaseName().isEmpty() && !name.isDir())
        dlg.selectFile(name.completeBaseName() + u'.' + suffix);
    });
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return {};
    return dlg.selectedFiles().first();
  }
};

class TDesktopShell : public TShell {
 public:
  bool open(const QString& fileOrUrl) override {
    // Anything with a scheme goes straight to the desktop's URL handler; only local paths take the
    // watched route below.
    if (fileOrUrl.contains(QStringLiteral("://")))
      return QDesktopServices::openUrl(QUrl(fileOrUrl));
    // The desktop's opener is watched to its end: it fails late, and quietly, when no program
    // takes the file (a machine without a spreadsheet program).
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    // Without xdg-open, the desktop services try the file, and a refusal is reported at once.
    if (opener.isEmpty()) {
      if (QDesktopServices::openUrl(QUrl::fromLocalFile(fileOrUrl))) return true;
      ReportFileNotOpened(fileOrUrl);
      return false;
    }
    // The process is parented to the application so that it outlives this call. It deletes itself
    // when it finishes or fails to start, and open returns true before the outcome is known.
    auto* process = new QProcess(qApp);
    // The opener's output is passed on to this program's own stdout and stderr.
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    QObject::connect(process, &QProcess::finished, process,
                     [process, fileOrUrl](int exitCode, QProcess::ExitStatus status) {
                       process->deleteLater();
                       // A crash or a nonzero exit code is taken to mean that no program took the
                       // file.
                       if (status != QProcess::NormalExit || exitCode != 0)
                         ReportFileNotOpened(fileOrUrl);
                     });
    QObject::connect(process, &QProcess::errorOccurred, process,
                     [process, fileOrUrl](QProcess::ProcessError error) {
                       // FailedToStart is the case in which finished never comes, so the process
                       // is deleted and reported here; a crash is left to the finished handler.
                       if (error != QProcess::FailedToStart) return;
                       process->deleteLater();
                       ReportFileNotOpened(fileOrUrl);
                     });
    process->start(opener, {fileOrUrl});
    return true;
  }
};

std::unique_ptr<TMessageService>& CurrentMessages() {
  // A function-local static, created on first use, so a default exists whenever Messages() is
  // first called.
  static std::unique_ptr<TMessageService> s = std::make_unique<TBoxMessages>();
  return s;
}

std::unique_ptr<TFileDialogService>& CurrentFileDialogs() {
  static std::unique_ptr<TFileDialogService> s = std::make_unique<TQtFileDialogs>();
  return s;
}

}  // namespace

void SetChineseButtonTexts(QMessageBox& box) {
  // Buttons that the box does not hold are skipped; buttons missing from the table keep Qt's text.
  for (const TButtonText& t : kButtonTexts)
    if (QAbstractButton* b = box.button(t.button)) b->setText(QString::fromUtf8(t.text));
}

TMessageService& Messages() { return *CurrentMessages(); }

std::unique_ptr<TMessageService> SetMessages(std::unique_ptr<TMessageService> service) {
  auto previous = std::move(CurrentMessages());
  // A null argument restores the box-backed default, so Messages() never dereferences null.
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
  // With defaultNo the default moves to 否, so Enter declines; any answer other than Yes gives
  // false.
  return Messages().show(parent, QMessageBox::Question, caption, text,
                         QMessageBox::Yes | QMessageBox::No,
                         defaultNo ? QMessageBox::No : QMessageBox::Yes) == QMessageBox::Yes;
}

// Called on each failed open above. It shows, under 导出, where the file was written, in native
// separators, addressed to the active window.
void ReportFileNotOpened(const QString& file) {
  ShowInformation(QApplication::activeWindow(), QStringLiteral("导出"),
                  QStringLiteral("已导出到:") + QDir::toNativeSeparators(file));
}

void InstallDesktopShell() { SetShell(std::make_unique<TDesktopShell>()); }

QMessageBox::StandardButton TScriptedMessages::show(QWidget*, QMessageBox::Icon icon,
                                                    const QString& caption, const QString& text,
                                                    QMessageBox::StandardButtons buttons,
                                                    QMessageBox::StandardButton defaultButton) {
  // Each call is recorded before it is answered. Queued answers are used in order; when none is
  // left the answer is Yes if Yes was offered, otherwise Ok.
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
  // With no queued answer the dialog counts as cancelled and gives an empty path.
  if (openAnswers.empty()) return {};
  const QString a = openAnswers.front();
  openAnswers.pop_front();
  return a;
}

QString TScriptedFileDialogs::saveFile(QWidget*, const QString& title, const QString& filter,
                                       const QString&, const QString& suggestedName) {
  // Every call's suggested name, title and filter are recorded, even when no answer is queued.
  suggestedNames << suggestedName;
  titles << title;
  filters << filter;
  if (saveAnswers.empty()) return {};
  const QString a = saveAnswers.front();
  saveAnswers.pop_front();
  return a;
}

QString WithXlsxFilter(const QString& xlsFilter) {
  // Appends an .xlsx choice after the caller's filters, separated by ";;".
  return xlsFilter + QStringLiteral(";;Microsoft Excel 2007及以上格式(*.xlsx)");
}

QString ProposedFileName(const QString& kind, int year, const QString& suffix) {
  // The name starts with the trimmed school name from a fresh TConfig. A year of 0 or less is left
  // out, so school 某校, kind 成绩, year 0 and suffix xls give 某校成绩.xls.
  QString name = TConfig().SchoolName().trimmed();
  if (year > 0) name += QStringLiteral("%1年度").arg(year);
  name += kind;
  for (QChar& c : name)
    if (c.unicode() < 0x20 || QStringLiteral("/\\:*?\"<>|").contains(c)) c = u'_';
  return name + u'.' + suffix;
}

void PrepareFileDialog(QFileDialog& dlg) {
  // The date proxy and the columns need Qt's own dialog; a desktop's dialog has its own.
  dlg.setOption(QFileDialog::DontUseNativeDialog);
  // The proxy is owned by the dialog and rewrites the type and date columns as above.
  dlg.setProxyModel(new TChineseFileColumns(&dlg));
  dlg.setViewMode(QFileDialog::Detail);
  dlg.resize(860, 520);
  // treeView is the object name of the detail view inside Qt's dialog; if it is not found, the
  // columns keep their default widths.
  if (auto* view = dlg.findChild<QTreeView*>(QStringLiteral("treeView"))) {
    const QFontMetrics metrics(view->font());
    QHeaderView* header = view->header();
    header->setStretchLastSection(false);
    // The name column takes the spare width. The others are sized from their widest expected text,
    // measured in the view's font, plus padding.
    header->setSectionResizeMode(0, QHeaderView::Stretch);
    header->resizeSection(1, metrics.horizontalAdvance(QStringLiteral("999.9 KiB")) + 24);
    header->resizeSection(2, metrics.horizontalAdvance(QStringLiteral("xlsx 文件")) + 40);
    header->resizeSection(3, metrics.horizontalAdvance(QStringLiteral("2026-12-14 22:30")) + 24);
  }
}
