/*
 * Drives the spreadsheet import from the outside, through scripted message boxes, and checks what
 * lands in a real database. One case opens a workbook that does not exist and expects only an
 * error box. The other builds a workbook with openpyxl, sets the current import term and lets a
 * timer press the result dialog's import button. Each case swaps in a TScriptedMessages, keeps a
 * raw pointer to read the boxes shown, and hands the messages back with SetMessages(nullptr) at
 * the end.
 */
#include <QCoreApplication>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include "core/config/config.h"
#include "core/data/database.h"
#include "testhome.h"
#include "ui/common/dialogs.h"
#include "ui/import/frmexcelreadresult.h"
#include "ui/import/importflow.h"

// The road of the importing windows, with a workbook made by openpyxl.
class TestImportFlow : public QObject {
  Q_OBJECT

 private slots:
  void readFailureIsReportedWithoutADialog() {
    TTestHome home;
    TDatabase db(home.file(QStringLiteral("Brenlow.db")));
    // SetMessages takes ownership, so the raw pointer is the only way to read the recorded boxes
    // afterwards; it stays valid until SetMessages(nullptr) replaces the object.
    auto owned = std::make_unique<TScriptedMessages>();
    TScriptedMessages* messages = owned.get();
    SetMessages(std::move(owned));
    // A missing file makes the read fail before any result dialog exists, so the call returns
    // false and no timer is needed here.
    QVERIFY(!RunSpreadsheetImport(nullptr, TImportKind::Classes,
                                  home.file(QStringLiteral("none.xls")), db));
    // Exactly one box: the read error, with nothing before or after it.
    QCOMPARE(messages->shown.size(), std::size_t(1));
    QCOMPARE(messages->shown[0].icon, QMessageBox::Critical);
    QCOMPARE(messages->shown[0].caption, QStringLiteral("错误"));
    QVERIFY(messages->shown[0].text.startsWith(QStringLiteral("读取Excel发生错误:")));
    SetMessages(nullptr);
  }

  void scoresAreImportedIntoTheCurrentTerm() {
    TTestHome home;
    TDatabase db(home.file(QStringLiteral("Brenlow.db")));
    db.exec(QStringLiteral(
        "INSERT INTO SchoolClass(Code,ClassName,ParentCode,Grade) VALUES('C1','一班','00',31);"
        "INSERT INTO Student(Code,StudentName,Sex,ClassCode) VALUES('S1','a','男','C1');"));
    const QString file = home.file(QStringLiteral("scores.xlsx"));
    // The header row uses the column titles the score import reads; the second row gives one score
    // set for student S1, who is seeded above in class C1.
    const TProcessResult made = RunPython(QStringLiteral(R"(
import sys, openpyxl
wb = openpyxl.Workbook()
ws = wb.active
ws.append(["学号", "姓名", "身高", "体重", "肺活量", "50米跑", "立定跳远", "坐位体前屈", "800米跑/1000米跑", "仰卧起坐/引体向上"])
ws.append(["S1", "a", 170, 60, 3500, 7.5, 2.2, 10, 3.5, 10])
wb.save(sys.argv[1])
)"),
                                          {file});
    // A nonzero exit means Python or openpyxl is not available, and the import below would have no
    // file to read.
    QCOMPARE(made.exitCode, 0);
    auto owned = std::make_unique<TScriptedMessages>();
    TScriptedMessages* messages = owned.get();
    SetMessages(std::move(owned));
    // The current import term is process-wide, so the old value is kept and put back at the end
    // for the tests that follow.
    const QString saved = CurrentImportTerm();
    SetCurrentImportTerm(QStringLiteral("2024-2025-2"));

    // Press import once the check has run.
    QTimer clicker;
    // The import button is enabled only after the dialog's check has passed, so every 20 ms tick
    // looks for a visible result dialog and clicks once the button allows it.
    QObject::connect(&clicker, &QTimer::timeout, [&] {
      for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* dlg = qobject_cast<TfrmExcelReadResult*>(w);
        if (dlg && dlg->isVisible() && dlg->btnImport()->isEnabled()) dlg->btnImport()->click();
      }
    });
    clicker.start(20);
    // A guard against hanging: after ten seconds any result dialog still open is rejected, so
    // RunSpreadsheetImport returns and the checks below fail rather than wait.
    QTimer::singleShot(10000, [] {
      for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* dlg = qobject_cast<TfrmExcelReadResult*>(w)) dlg->reject();
    });
    QVERIFY(RunSpreadsheetImport(nullptr, TImportKind::Scores, file, db));
    clicker.stop();
    // The completion box is the last one shown; earlier boxes from the check are not counted.
    QCOMPARE(messages->shown.back().text, QStringLiteral("导入数据已完成!"));
    QCOMPARE(
        db.scalar(QStringLiteral("SELECT Term FROM TermScore WHERE StudentCode='S1'")).toString(),
        QStringLiteral("2024-2025-2"));
    // No temporary tables may be left on the connection once the import is done.
    QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM sqlite_temp_master")).toInt(), 0);
    SetCurrentImportTerm(saved);
    SetMessages(nullptr);
  }
};

QTEST_MAIN(TestImportFlow)
#include "test_importflow.moc"
