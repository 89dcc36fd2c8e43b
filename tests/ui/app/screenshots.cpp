// Renders the main window and the maintenance dialogs to PNG files, for the documentation and
// for looking at them: ui_screenshots <output folder>. Run it on a real display or under Xvfb.
#include <QDir>
#include <QPixmap>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include "core/data/database.h"
#include "core/data/dm.h"
#include "testhome.h"
#include "ui/app/application.h"
#include "ui/app/mainwindow.h"
#include "ui/maintenance/initdata.h"
#include "ui/maintenance/onlinehelp.h"
#include "ui/maintenance/setup.h"

namespace {

void Save(QWidget* w, const QString& dir, const char* name) {
  QTest::qWait(300);
  const QString file = QDir(dir).filePath(QLatin1String(name));
  if (!w->grab().save(file)) qWarning("cannot write %s", qPrintable(file));
}

}  // namespace

int main(int argc, char** argv) {
  TApplication app(argc, argv);
  const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
  QDir().mkpath(out);
  TTestHome home;
  QFile::copy(QStringLiteral(BRENLOW_APP_DIR "/ClientRes.rcc"), home.file("ClientRes.rcc"));
  {
    TfrmMain frm;
    frm.resize(1280, 800);
    frm.show();
    if (!QTest::qWaitForWindowExposed(&frm)) qWarning("the window was not shown");
    Save(&frm, out, "main.png");

    frm.actTermScore->trigger();
    Save(&frm, out, "main-child.png");

    TfrmInitData init(&frm, *TDM::instance());
    init.show();
    Save(&init, out, "initdata.png");
    init.hide();

    TfrmSetup setup(&frm);
    setup.show();
    Save(&setup, out, "setup.png");
    setup.hide();

    auto* tip = new TfrmOnlineHelp(&frm);
    tip->setTipKey(QStringLiteral("2001"));
    tip->show();
    Save(tip, out, "tip2001.png");
    tip->setTipKey(QStringLiteral("2002"));
    tip->hide();
    tip->show();
    Save(tip, out, "tip2002.png");
  }
  return 0;
}
