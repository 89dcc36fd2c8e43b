#include <QProgressDialog>

#include "app/application.h"
#include "app/mainwindow.h"
#include "app/singleinstance.h"
#include "common/dialogs.h"
#include "common/uiresources.h"
#include "help/help.h"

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

class TClosingMark {
 public:
  explicit TClosingMark(TSingleInstance& instance) : FInstance(instance) {}
  ~TClosingMark() { FInstance.beginClosing(); }

 private:
  TSingleInstance& FInstance;
};

}  // namespace

int main(int argc, char* argv[]) {
  TApplication app(argc, argv);
  QCoreApplication::setOrganizationName(QStringLiteral(BRENLOW_ORGANIZATION));
  QCoreApplication::setApplicationVersion(QStringLiteral(BRENLOW_VERSION));
  EnsureUiResources();
  QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/brenlow.png")));

  TSingleInstance instance;
  const TSingleInstance::TRole role = instance.start();
  if (role == TSingleInstance::TRole::Secondary) return 0;
  if (role == TSingleInstance::TRole::Closing && !WaitForClosingInstance(instance)) return 0;

  InstallDesktopShell();
  InstallHelpKey();
  TfrmMain frmMain;
  // Destroyed before the main window, whose data module then compacts and backs up.
  const TClosingMark closing(instance);
  QObject::connect(&instance, &TSingleInstance::activateRequested, &frmMain,
                   &TfrmMain::restoreAndRaise);
  if (frmMain.terminated()) return 1;
  frmMain.showMaximized();
  return app.exec();
}
