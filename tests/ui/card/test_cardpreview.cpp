// The registration cards' print preview and its progress dialog, offscreen.
#include <QApplication>
#include <QPdfWriter>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QProgressDialog>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

#include "card/cardpreview.h"
#include "cardfixture.h"
#include "common/dialogs.h"

namespace {

// Calls fn with the first widget of type T that passes ready, once there is one, from the
// event loop of whatever modal dialog runs meanwhile.
template <typename T>
void WhenShown(
    std::function<void(T*)> fn, std::function<bool(T*)> ready = [](T*) { return true; }) {
  auto* timer = new QTimer;
  timer->setInterval(20);
  QObject::connect(timer, &QTimer::timeout, [timer, fn, ready] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      T* t = qobject_cast<T*>(w);
      if (!t) t = w->findChild<T*>();
      if (t && t->isVisible() && ready(t)) {
        timer->stop();
        timer->deleteLater();
        fn(t);
        return;
      }
    }
  });
  timer->start();
}

}  // namespace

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
    int pages = -1;
    QString title;
    WhenShown<QPrintPreviewDialog>(
        [&](QPrintPreviewDialog* dialog) {
          pages = dialog->findChild<QPrintPreviewWidget*>()->pageCount();
          title = dialog->windowTitle();
          dialog->reject();
        },
        [](QPrintPreviewDialog* dialog) {
          return dialog->findChild<QPrintPreviewWidget*>()->pageCount() > 0;
        });
    PreviewCards(nullptr, FSchool->db(), TCardSelection::OfGrade(33));
    QCOMPARE(pages, 3);
    QCOMPARE(title, QStringLiteral("打印登记卡 - 3名学生"));
    QVERIFY(FMessages->shown.empty());
  }

  void noStudentIsAWarningAndNoPreview() {
    bool previewed = false;
    WhenShown<QPrintPreviewDialog>([&](QPrintPreviewDialog* dialog) {
      previewed = true;
      dialog->reject();
    });
    PreviewCards(nullptr, FSchool->db(), TCardSelection::OfClass(QStringLiteral("C99")));
    QTest::qWait(100);
    QVERIFY(!previewed);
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
    WhenShown<QProgressDialog>([&](QProgressDialog* progress) {
      label = progress->labelText();
      progress->cancel();
    });
    QPdfWriter writer(FSchool->file(QStringLiteral("cards.pdf")));
    const int pages = PaintCardsWithProgress(&parent, writer, cards);
    QVERIFY2(pages > 0 && pages < 200, qPrintable(QString::number(pages)));
    QVERIFY2(label.startsWith(QStringLiteral("正在生成登记卡")), qPrintable(label));
    QVERIFY(FMessages->shown.empty());
  }
};

QTEST_MAIN(TestCardPreview)
#include "test_cardpreview.moc"
