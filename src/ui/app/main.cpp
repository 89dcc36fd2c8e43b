#include "app/application.h"
#include "app/mainwindow.h"
#include "app/singleinstance.h"
#include "common/dialogs.h"
#include "common/uiresources.h"

int main(int argc, char* argv[]) {
  TApplication app(argc, argv);
  QCoreApplication::setOrganizationName(QStringLiteral(BRENLOW_ORGANIZATION));
  QCoreApplication::setApplicationVersion(QStringLiteral(BRENLOW_VERSION));
  EnsureUiResources();
  QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/brenlow.png")));

  TSingleInstance instance;
  if (instance.start() == TSingleInstance::TRole::Secondary) return 0;

  InstallDesktopShell();
  TfrmMain frmMain;
  QObject::connect(&instance, &TSingleInstance::activateRequested, &frmMain,
                   &TfrmMain::restoreAndRaise);
  if (frmMain.terminated()) return 1;
  frmMain.showMaximized();
  return app.exec();
}
