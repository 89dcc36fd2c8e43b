// The help window over the built guide: every window's page by its key, F1 in windows and
// dialogs, the tip's link, the search in Chinese, the About dialog and missing help files.
#include <QAccessible>
#include <QHelpContentModel>
#include <QHelpEngine>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QTreeView>

#include "core/common/apppaths.h"
#include "core/data/dm.h"
#include "core/data/schemaupgrade.h"
#include "testhome.h"
#include "ui/app/application.h"
#include "ui/app/childfactory.h"
#include "ui/app/mainwindow.h"
#include "ui/common/linklabel.h"
#include "ui/help/frmabout.h"
#include "ui/help/frmhelp.h"
#include "ui/help/help.h"
#include "ui/maintenance/onlinehelp.h"
#include "ui/maintenance/setup.h"
#include "uitest.h"

namespace {

// Help built with the application; missingHelpIsSaid points THelp elsewhere and then back here.
const QString kBuiltHelp = QStringLiteral(BRENLOW_APP_DIR "/help");

// The dialogs and tool windows that have a page of their own (the child windows come from
// the main window's list of kinds).
const char* const kDialogKeys[] = {
    "frmMain",        "frmEditClass",       "frmEditStudent",   "frmLiuJi",
    "dlgCardPreview", "frmExcelReadResult", "frmEditTermScore", "frmCalc",
    "frmMergeScore",  "frmExportReport",    "frmUploadCheck",   "frmGraduation",
    "frmInitData",    "frmSetup",           "frmHelp",          "frmOnlineHelp",
    "frmAbout",       "frmRestoreData",     "frmTestStatus",    "frmEditTestStatus",
    "frmEditRetest",
};

// Form names of all child kinds, from 0 to kChildKindCount - 1, followed by the dialog keys.
QStringList AllKeys() {
  QStringList keys;
  for (int k = 0; k < kChildKindCount; ++k)
    keys << QLatin1String(ChildKindInfo(TChildKind(k)).formName);
  for (const char* key : kDialogKeys) keys << QLatin1String(key);
  return keys;
}

// Which windows a modal dialog blocks from input.
struct TBlockWatch : QObject {
  QSet<QObject*> blockedWindows;
  // Set by the test itself from blockedWindows at one moment while the modal dialog is up.
  bool blocked = false;
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::WindowBlocked) blockedWindows.insert(watched);
    if (event->type() == QEvent::WindowUnblocked) blockedWindows.remove(watched);
    return false;
  }
};

// Null both when no help window exists and when the one that exists is hidden.
TfrmHelp* HelpWindow() {
  TfrmHelp* help = TfrmHelp::Existing();
  return help && help->isVisible() ? help : nullptr;
}

// Empty when no help window is visible, so the isEmpty checks fail in that case too.
QString PageTitle() { return HelpWindow() ? HelpWindow()->browser->documentTitle() : QString(); }

}  // namespace

class TestHelp : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    // Standard paths point at test folders, not the user's own.
    QStandardPaths::setTestModeEnabled(true);
    THelp::SetDeliveredFolder(kBuiltHelp);
    InstallHelpKey();
    // Without a loaded engine every later test would be meaningless, so the run stops here with
    // THelp's error text.
    QVERIFY2(THelp::Instance().engine(), qPrintable(THelp::Instance().error()));
  }
  // Starts each test without a help window; deleting null does nothing.
  void cleanup() { delete TfrmHelp::Existing(); }

  void everyWindowHasItsPage() {
    THelp& help = THelp::Instance();
    QSet<QUrl> pages;
    for (const QString& key : AllKeys()) {
      const QUrl page = help.pageOf(key);
      QVERIFY2(!page.isEmpty(), qPrintable(key));
      pages.insert(page);
      // The window must land on exactly the page pageOf names, with a title and more than 100
      // characters of text.
      ShowHelp(key);
      QCOMPARE(HelpWindow()->currentPage(), page);
      QVERIFY2(!PageTitle().isEmpty(), qPrintable(key));
      // A page with text, not an empty shell.
      QVERIFY2(HelpWindow()->browser->toPlainText().size() > 100, qPrintable(key));
    }
    QVERIFY(help.pageOf(QStringLiteral("frmNoSuchWindow")).isEmpty());
    // Unknown keys land on the first page.
    ShowHelp(QStringLiteral("frmNoSuchWindow"));
    QCOMPARE(HelpWindow()->currentPage(), help.homePage());
  }

  void contentsIndexAndPictures() {
    ShowHelp(QStringLiteral("frmMain"));
    TfrmHelp* w = HelpWindow();
    QHelpContentModel* contents = THelp::Instance().engine()->contentModel();
    // The contents model fills in the background, so this waits until it is done and has rows.
    QTRY_VERIFY(!contents->isCreatingContents() && contents->rowCount() > 0);
    const QModelIndex root = contents->index(0, 0);
    QVERIFY(contents->rowCount(root) >= 8);
    // The index leads from a word to its page.
    w->edtIndex->setText(QStringLiteral("数据安全"));
    QTRY_VERIFY(w->lvIndex->currentIndex().isValid());
    // Return in the index field opens the entry the text selected, here the page titled 数据安全.
    QTest::keyClick(w->edtIndex, Qt::Key_Return);
    QCOMPARE(PageTitle(), QStringLiteral("数据安全"));
    // Every picture a page shows is in the compressed help.
    QHelpEngine* engine = THelp::Instance().engine();
    const QString ns = engine->registeredDocumentations().first();
    int pictures = 0;
    // Captures the src attribute of every img tag; each is resolved against its page's URL and
    // must start with the PNG signature.
    static const QRegularExpression img(QStringLiteral("<img [^>]*src=\"([^\"]+)\""));
    for (const QUrl& page : engine->files(ns, QString(), QStringLiteral("html"))) {
      const QString html = QString::fromUtf8(engine->fileData(page));
      for (const QRegularExpressionMatch& m : img.globalMatch(html)) {
        const QByteArray png = engine->fileData(page.resolved(QUrl(m.captured(1))));
        QVERIFY2(png.startsWith("\x89PNG"), qPrintable(page.toString() + " " + m.captured(1)));
        ++pictures;
      }
    }
    // At least ten pictures across all HTML files of the first registered documentation.
    QVERIFY(pictures >= 10);
  }

  void searchFindsChineseWords() {
    ShowHelp(QString());
    TfrmHelp* w = HelpWindow();
    for (const char* word : {"补测", "上报", "免测 上报"}) {
      w->search(QString::fromUtf8(word));
      QVERIFY2(w->lstSearch->count() > 0, word);
      w->lstSearch->setCurrentRow(0);
      emit w->lstSearch->itemActivated(w->lstSearch->item(0));
      // Only the first word of a query is looked for in the page, so for 免测 上报 the page must
      // contain 免测.
      QVERIFY2(w->browser->toPlainText().contains(QString::fromUtf8(word).section(' ', 0, 0)),
               word);
    }
    // The hit's page shows the word; a page opened afterwards shows no leftover highlight.
    QVERIFY(w->browser->textCursor().hasSelection());
    w->showKey(QStringLiteral("frmSetup"));
    QVERIFY(!w->browser->textCursor().hasSelection());
    // 上报 alone has hits, so zero hits here shows that a page must contain every word of the query.
    w->search(QStringLiteral("上报 一个不存在的词"));
    QCOMPARE(w->lstSearch->count(), 0);
    QVERIFY(w->lblSearch->text().startsWith(QStringLiteral("没有找到")));
    // Heard as a window with its title.
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(w);
    QVERIFY(face);
    QCOMPARE(face->role(), QAccessible::Window);
    QCOMPARE(face->text(QAccessible::Name), QStringLiteral("帮助"));
  }

  void f1OpensThePageOfTheActiveWindow() {
    TTestHome home;
    TScriptedUi ui;
    TfrmMain frm;
    frm.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frm));
    frm.actHelp->trigger();
    // The main window's action opens the page of the main window while no child is open.
    QCOMPARE(HelpWindow()->currentPage(), THelp::Instance().pageOf(QStringLiteral("frmMain")));

    frm.openChild(TChildKind::ClassManage);
    QWidget* child = frm.childWindow(TChildKind::ClassManage)->widget();
    // With a child open and active, the same action opens the child's page instead.
    frm.actHelp->trigger();
    QCOMPARE(HelpWindow()->currentPage(),
             THelp::Instance().pageOf(QStringLiteral("frmClassManage")));

    // A dialog: the main window's action cannot reach it, the application's key does.
    TfrmSetup setup(&frm);
    setup.show();
    QVERIFY(QTest::qWaitForWindowExposed(&setup));
    // F1 goes to the focused control, or the dialog itself when nothing has focus.
    QTest::keyClick(setup.focusWidget() ? setup.focusWidget() : &setup, Qt::Key_F1);
    QCOMPARE(HelpWindow()->currentPage(), THelp::Instance().pageOf(QStringLiteral("frmSetup")));
    setup.close();

    // A modal dialog blocks the other windows: the one help window must still take clicks and
    // keys while it is up, and stay when it goes.
    TBlockWatch watch;
    QString page;
    QPointer<TfrmHelp> before = TfrmHelp::Existing();
    QVERIFY(before);
    TfrmHelp* during = nullptr;
    int helpWindows = 0;
    // The callback runs while modalSetup.exec() is in its loop, presses F1 there, counts visible
    // help windows and closes the modal to end the loop.
    WhenModal([&](QWidget* modal) {
      QTest::keyClick(modal->focusWidget() ? modal->focusWidget() : modal, Qt::Key_F1);
      during = HelpWindow();
      page = during->currentPage().toString();
      for (QWidget* w : QApplication::topLevelWidgets())
        helpWindows += qobject_cast<TfrmHelp*>(w) && w->isVisible() ? 1 : 0;
      // Gives WindowBlocked events time to reach the filter before reading whether the help window
      // is blocked.
      QTest::qWait(50);
      watch.blocked = watch.blockedWindows.contains(during);
      modal->close();
    });
    // Installed only around exec, so blockedWindows records just this modal's effect.
    qApp->installEventFilter(&watch);
    {
      TfrmSetup modalSetup(&frm);
      modalSetup.exec();
    }
    qApp->removeEventFilter(&watch);
    QCOMPARE(page, THelp::Instance().pageOf(QStringLiteral("frmSetup")).toString());
    QVERIFY(!watch.blocked);
    // The F1 in the modal reused the existing window; before is a QPointer, so it would be null
    // had that window been deleted.
    QCOMPARE(during, before.data());
    QCOMPARE(helpWindows, 1);
    // After the modal closes, the help window is still shown and is top-level, not parented to the
    // dialog.
    QVERIFY(before && before->isVisible() && !before->parentWidget());

    // A key pressed in a child window's control finds the child's page, not the frame's.
    QTest::keyClick(child, Qt::Key_F1);
    QCOMPARE(HelpWindow()->currentPage(),
             THelp::Instance().pageOf(QStringLiteral("frmClassManage")));
  }

  void tipLinkOpensThePageOfItsWindow() {
    TTestHome home;
    TScriptedUi ui;
    QWidget term;
    term.setObjectName(QStringLiteral("frmTermScoreManage"));
    // The tip takes its help key from its parent's object name; term owns the tip and deletes it.
    auto* tip = new TfrmOnlineHelp(&term);
    tip->setTipKey(QStringLiteral("2001"));
    tip->show();
    QTest::mouseClick(tip->urlFullHelp, Qt::LeftButton);
    QCOMPARE(HelpWindow()->currentPage(),
             THelp::Instance().pageOf(QStringLiteral("frmTermScoreManage")));
    // The link opened the in-app window, not anything through the shell.
    QCOMPARE(ui.shell->count, 0);
  }

  void aboutSaysWhatSupportNeeds() {
    TTestHome home;
    TDM dm(home.path());
    TfrmAbout about(nullptr, dm);
    QCOMPARE(about.windowTitle(), QStringLiteral("关于"));
    QCOMPARE(about.lblVersion->text(), QStringLiteral(BRENLOW_VERSION));
    QCOMPARE(about.lblSchema->text(), QString::number(DeliveredSchema().version));
    QCOMPARE(about.lblDataFolder->text(), QDir::toNativeSeparators(AppHome()));
    QCOMPARE(about.lblQt->text(), QString::fromLatin1(qVersion()));
    // Only the major version of SQLite is checked.
    QVERIFY(about.lblSQLite->text().startsWith(QLatin1String("3.")));
  }

  void missingHelpIsSaid() {
    QTemporaryDir empty;
    THelp::SetDeliveredFolder(empty.path());
    ShowHelp(QStringLiteral("frmMain"));
    TfrmHelp* w = HelpWindow();
    // isVisibleTo(w) checks the label within the window, whatever the window's own state.
    QVERIFY(w->lblError->isVisibleTo(w));
    QVERIFY(w->lblError->text().startsWith(QStringLiteral("找不到帮助文件:")));
    delete w;
    // Setting the folder back loads the engine again, which the next check confirms.
    THelp::SetDeliveredFolder(kBuiltHelp);
    QVERIFY(THelp::Instance().engine());
  }
};

int main(int argc, char** argv) {
  // The tests run under the application's own class rather than a plain QApplication.
  TApplication app(argc, argv);
  TestHelp t;
  return QTest::qExec(&t, argc, argv);
}

#include "test_help.moc"
