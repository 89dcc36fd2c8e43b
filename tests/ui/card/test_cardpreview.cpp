// The registration cards' print preview and its progress dialog, offscreen.
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPdfWriter>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QScreen>
#include <QTest>
#include <QWindow>
#include <memory>

#include "cardfixture.h"
#include "core/config/config.h"
#include "ui/card/cardpreview.h"
#include "ui/common/dialogs.h"
#include "whenshown.h"

class TestCardPreview : public QObject {
  Q_OBJECT

 private:
  TScriptedMessages* FMessages = nullptr;
  std::unique_ptr<TCardSchool> FSchool;

 private slots:
  void init() {
    auto messages = std::make_unique<TScriptedMessages>();
    FMessages = messages.get();
    SetMessages(std::move(messages));
    FSchool = std::make_unique<TCardSchool>();
  }
  void cleanup() { FSchool.reset(); }

  void previewHasOnePagePerStudent() {
    QString title;
    QCOMPARE(
        PreviewPages([&] { PreviewCards(nullptr, FSchool->db(), TCardSelection::OfGrade(33)); },
                     &title),
        3);
    QCOMPARE(title, QStringLiteral("打印登记卡 - 3名学生"));
    // Before the school has a name the cards say "本校": a warning, once, and the preview.
    QCOMPARE(FMessages->shown.size(), std::size_t(1));
    QCOMPARE(FMessages->shown[0].icon, QMessageBox::Warning);
    QCOMPARE(FMessages->shown[0].text, QStringLiteral("请先在系统设置中填写学校名称"));
    TConfig().setSchoolName(QStringLiteral("实验中学"));
    FMessages->shown.clear();
    QCOMPARE(
        PreviewPages([&] { PreviewCards(nullptr, FSchool->db(), TCardSelection::OfGrade(33)); }),
        3);
    QVERIFY(FMessages->shown.empty());
  }

  // Printed to a PDF: the file is named by what was printed, and where it went is said.
  void pdfIsNamedAndItsPlaceSaid() {
    TConfig().setSchoolName(QStringLiteral("实验中学"));
    const QString pdf = FSchool->file(QStringLiteral("cards.pdf"));
    QString docName;
    const auto watch = WhenShown<QPrintPreviewDialog>(
        [&](QPrintPreviewDialog* dialog) {
          docName = dialog->printer()->docName();
          // What the print dialog does with "打印到文件(PDF)" and then its print.
          dialog->printer()->setOutputFileName(pdf);
          dialog->findChild<QPrintPreviewWidget*>()->print();
          dialog->accept();
        },
        [](QPrintPreviewDialog* dialog) {
          return dialog->findChild<QPrintPreviewWidget*>()->pageCount() > 0;
        });
    PreviewCards(nullptr, FSchool->db(), TCardSelection::OfGrade(33), QStringLiteral("高三"));
    QCOMPARE(docName, QStringLiteral("高三登记卡"));
    QVERIFY(QFileInfo(pdf).size() > 0);
    QCOMPARE(FMessages->shown.size(), std::size_t(1));
    QCOMPARE(FMessages->shown[0].icon, QMessageBox::Information);
    QCOMPARE(FMessages->shown[0].text, QStringLiteral("已导出到:") + QDir::toNativeSeparators(pdf));
    // Names that could not be a file's, and none at all: the school's.
    QCOMPARE(CardDocumentName(QStringLiteral("高一/2.班")), QStringLiteral("高一_2_班登记卡"));
  }

  // The preview opens with a page's width filling it, not in a small window at half size.
  void previewOpensToRead() {
    QPrintPreviewWidget::ZoomMode mode = QPrintPreviewWidget::CustomZoom;
    QSize size;
    const auto watch = WhenShown<QPrintPreviewDialog>([&](QPrintPreviewDialog* dialog) {
      mode = dialog->findChild<QPrintPreviewWidget*>()->zoomMode();
      size = dialog->size();
      dialog->reject();
    });
    PreviewCards(nullptr, FSchool->db(), TCardSelection::OfGrade(33));
    QCOMPARE(mode, QPrintPreviewWidget::FitToWidth);
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    QVERIFY2(size.height() >= area.height() * 8 / 10,
             qPrintable(QStringLiteral("%1x%2").arg(size.width()).arg(size.height())));
  }

  // 取消 while the cards are painted opens no preview.
  void cancelOpensNothing() {
    for (int i = 0; i < 300; ++i)
      FSchool->AddStudent(QStringLiteral("2099%1").arg(i, 3, 10, QLatin1Char('0')),
                          QStringLiteral("学生"), QStringLiteral("男"), QStringLiteral("C31"));
    const auto cancel = CancelPageJob(QStringLiteral("dlgCardProgress"));
    bool shown = false;
    const auto preview = WhenShown<QPrintPreviewDialog>(
        [&](QPrintPreviewDialog* dialog) {
          shown = true;
          dialog->reject();
        },
        [](QPrintPreviewDialog* dialog) {
          return dialog->windowHandle() && dialog->windowHandle()->isVisible();
        });
    PreviewCards(nullptr, FSchool->db(), TCardSelection::OfClass(QStringLiteral("C31")));
    QVERIFY(!shown);
  }

  void noStudentIsAWarningAndNoPreview() {
    QCOMPARE(PreviewPages([&] {
               PreviewCards(nullptr, FSchool->db(), TCardSelection::OfClass(QStringLiteral("C99")));
             }),
             -1);
    QCOMPARE(FMessages->shown.size(), std::size_t(1));
    QCOMPARE(FMessages->shown[0].icon, QMessageBox::Warning);
    QCOMPARE(FMessages->shown[0].caption, QStringLiteral("打印"));
    QCOMPARE(FMessages->shown[0].text, QStringLiteral("请先选择需要打印登记卡的学生或班级。"));
  }

  // Many cards show a progress dialog at once; its cancel button stops the painting.
  void progressCanBeCancelled() {
    const std::vector<TCardData> one =
        LoadCards(FSchool->db(), TCardSelection::OfStudents({"2021001"}), QStringLiteral("本校"));
    const std::vector<TCardData> cards(200, one.front());
    QWidget parent;
    QString label;
    const auto watch = CancelPageJob(QStringLiteral("dlgCardProgress"), &label);
    QPdfWriter writer(FSchool->file(QStringLiteral("cards.pdf")));
    const int pages = PaintCardsWithProgress(&parent, writer, cards);
    QVERIFY2(pages > 0 && pages < 200, qPrintable(QString::number(pages)));
    QVERIFY2(label.startsWith(QStringLiteral("正在生成登记卡")), qPrintable(label));
    QVERIFY(FMessages->shown.empty());
  }
};

QTEST_MAIN(TestCardPreview)
#include "test_cardpreview.moc"
