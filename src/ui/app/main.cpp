#include <QDir>
#include <QProcess>
#include <QProgressDialog>
#include <QTimer>
#include <cstdio>

#include "core/common/apppaths.h"
#include "core/common/datafolder.h"
#include "core/common/error.h"
#include "core/common/largeblocks.h"
#include "ui/app/application.h"
#include "ui/app/mainwindow.h"
#include "ui/app/singleinstance.h"
#include "ui/common/dialogs.h"
#include "ui/common/uiresources.h"
#include "ui/help/help.h"

namespace {

// Up to this long a new start waits for a closing one (a district's compaction takes seconds).
constexpr int kWaitForClosingMs = 120000;

// Says that the running program is closing and waits for it; false when the user gave up or
// it did not end in time (then says so).
bool WaitForClosingInstance(TSingleInstance& instance) {
  QProgressDialog wait(QStringLiteral("程序正在关闭，请稍候……"), QStringLiteral("取消"), 0, 0);
  wait.setWindowTitle(QStringLiteral("提示"));
  wait.setMinimumDuration(0);
  wait.show();
  const bool closed = instance.waitUntilClosed(kWaitForClosingMs, [&wait] {
    QCoreApplication::processEvents();
    return !wait.wasCanceled();
  });
  const bool canceled = wait.wasCanceled();
  wait.close();
  if (!closed && !canceled)
    ShowInformation(nullptr, QStringLiteral("提示"),
                    QStringLiteral("程序正在关闭，请稍后再启动。"));
  return closed;
}

// The data folder is made on first use and takes newer program files later (see PrepareAppHome).
// False when that failed (then said).
bool PrepareAppFolder() {
  try {
    const TDataFolderChanges changes = PrepareAppHome();
    if (!changes.kept.isEmpty())
      ShowInformation(
          nullptr, QStringLiteral("提示"),
          QStringLiteral("新版本带来了更新的程序文件;数据文件夹中您改过的文件已另存为:\n") +
              changes.kept.join(u'\n'));
  } catch (const std::exception& e) {
    ShowError(nullptr, QStringLiteral("错误"),
              QStringLiteral("无法建立数据文件夹%1:%2")
                  .arg(QDir::toNativeSeparators(AppHome()), ErrorText(e)));
    return false;
  }
  return true;
}

class TClosingMark {
 public:
  explicit TClosingMark(TSingleInstance& instance) : FInstance(instance) {}
  ~TClosingMark() { FInstance.beginClosing(); }

 private:
  TSingleInstance& FInstance;
};

}  // namespace

int main(int argc, char* argv[]) {
  ReturnLargeBlocksToTheSystem();
  TApplication app(argc, argv);
  QCoreApplication::setOrganizationName(QStringLiteral(BRENLOW_ORGANIZATION));
  QCoreApplication::setApplicationVersion(QStringLiteral(BRENLOW_VERSION));
  EnsureUiResources();
  QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/brenlow.png")));

  // --smoke-test: start, show the main window, let the event loop run once, end; the exit code
  // says whether the window came up (for checking an installation).
  const bool smokeTest = app.arguments().contains(QStringLiteral("--smoke-test"));

  TSingleInstance instance;
  const TSingleInstance::TRole role = instance.start();
  if (role == TSingleInstance::TRole::Secondary) {
    if (smokeTest) std::fprintf(stderr, "smoke test: another instance is running\n");
    return smokeTest ? 1 : 0;
  }
  if (role == TSingleInstance::TRole::Closing && !WaitForClosingInstance(instance)) return 0;
  if (!PrepareAppFolder()) return 1;
  // Till the very end, past the data module's compaction and backup: restore and init --force
  // of the command line refuse the folder meanwhile.
  const TWindowHold hold(AppHome());

  InstallDesktopShell();
  InstallHelpKey();
  TfrmMain frmMain;
  // Destroyed before the main window, whose data module then compacts and backs up.
  const TClosingMark closing(instance);
  QObject::connect(&instance, &TSingleInstance::activateRequested, &frmMain,
                   &TfrmMain::restoreAndRaise);
  if (frmMain.terminated()) return 1;
  frmMain.showMaximized();
  bool shown = false;
  if (smokeTest)
    QTimer::singleShot(0, &frmMain, [&frmMain, &shown] {
      shown = frmMain.isVisible();
      frmMain.close();
    });
  const int rc = app.exec();
  if (smokeTest) {
    std::printf("smoke test: main window %s\n", shown ? "shown" : "not shown");
    return shown && rc == 0 ? 0 : 1;
  }
  if (frmMain.restartRequested()) {
    // The new start waits while this one is closing, then opens the restored database.
    instance.beginClosing();
    QProcess::startDetached(QCoreApplication::applicationFilePath(),
                            QCoreApplication::arguments().mid(1));
  }
  return rc;
}
