/*
 * Tests the settings dialog against config.ini in a throwaway home, with a fixed today so the term
 * list is always the same ten entries. The cases cover reading stored values and defaults, writing
 * every field on OK, leaving the file as it was on Cancel or on a failed save, and clearing a term
 * that is no longer offered. Colours are TColor integers, with red in the low byte and values with
 * a high byte of FF taken from the palette. The colour picker adds custom colours only for values
 * it cannot find in its list.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "core/config/config.h"
#include "faildevice.h"
#include "testhome.h"
#include "ui/common/colorpicker.h"
#include "ui/maintenance/setup.h"
#include "uitest.h"

namespace {

const QDate kToday(2016, 6, 1);

// QVERIFY here only leaves this helper, so a failed open shows up in the test's later checks.
void WriteIni(const QString& file, const QByteArray& text) {
  QFile f(file);
  QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(text);
}

// A missing file reads as an empty array, so a byte comparison also fails when the file is gone.
QByteArray ReadAll(const QString& file) {
  QFile f(file);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

class TestSetup : public QObject {
  Q_OBJECT

 private slots:
  void showsTheStoredSettings() {
    TTestHome home;
    WriteIni(home.file(QStringLiteral("config.ini")),
             "[Application]\nAutoBackup=0\nSchoolName=实验中学\n"
             "[Data]\nImportTerm=2015-2016-1\n"
             "[Color]\nYouXiu=$008000\nUnTest=$FF000008\nBuJiGe=$zz\n");
    TfrmSetup dlg(nullptr, kToday);
    QCOMPARE(dlg.windowTitle(), QStringLiteral("系统设置"));
    // The list has ten terms around the fixed today, oldest first.
    QCOMPARE(dlg.cbImportTerm->count(), 10);
    QCOMPARE(dlg.cbImportTerm->itemText(0), QStringLiteral("2012-2013-2 [2013年度上学期]"));
    QCOMPARE(dlg.cbImportTerm->itemText(9), QStringLiteral("2017-2018-1 [2017年度下学期]"));
    QCOMPARE(dlg.cbImportTerm->currentData().toString(), QStringLiteral("2015-2016-1"));
    QVERIFY(!dlg.cbAutoBackup->isChecked());
    QCOMPARE(dlg.edtSchoolName->text(), QStringLiteral("实验中学"));
    QCOMPARE(dlg.ceYouxiu->color(), TColor(0x008000));
    QCOMPARE(dlg.ceLiangHao->color(), TColor(0x000000));
    QCOMPARE(dlg.ceJige->color(), TColor(0x000000));
    QCOMPARE(dlg.ceBuJige->color(), TColor(0x0000FF));  // not a colour: the default is offered
    QCOMPARE(dlg.ceUnTest->color(), TColor(0xFF000008));
  }

  void defaultsWithoutConfigFile() {
    TTestHome home;
    TfrmSetup dlg(nullptr, kToday);
    // With no stored term nothing is selected.
    QCOMPARE(dlg.cbImportTerm->currentIndex(), -1);
    QVERIFY(dlg.cbAutoBackup->isChecked());
    QCOMPARE(dlg.cbRetestRule->currentText(), QStringLiteral("取较好成绩"));
    QCOMPARE(dlg.ceYouxiu->color(), TColor(0x85AD49));
    QCOMPARE(dlg.ceUnTest->color(), TColor(0x6D6D6D));
  }

  void saveWritesEveryValue() {
    TTestHome home;
    TScriptedUi ui;
    TfrmSetup dlg(nullptr, kToday);
    // Index 3 is the fourth term in the list, the one the saved ini is expected to hold.
    dlg.cbImportTerm->setCurrentIndex(3);
    dlg.ceBuJige->setColor(0x008000);
    dlg.ceJige->setColor(0xFF000012);
    dlg.cbAutoBackup->setChecked(false);
    dlg.cbRetestRule->setCurrentIndex(1);
    // The school name is saved with its surrounding spaces removed.
    dlg.edtSchoolName->setText(QStringLiteral("  第一中学 "));
    dlg.btnOK->click();
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    QVERIFY(ui.messages->shown.empty());

    const QString ini = QString::fromUtf8(ReadAll(home.file(QStringLiteral("config.ini"))));
    // Colours keep their defaults unless set, and a value with a high byte of FF is written with
    // all eight hex digits.
    for (const char* line : {"ImportTerm=2014-2015-1", "YouXiu=$85AD49", "LiangHao=$000000",
                             "JiGe=$FF000012", "BuJiGe=$008000", "UnTest=$6D6D6D", "AutoBackup=0",
                             "SchoolName=第一中学", "RetestRule=Retest"})
      QVERIFY2(ini.contains(QString::fromUtf8(line)), line);
    TConfig config;
    QCOMPARE(config.ImportTerm(), QStringLiteral("2014-2015-1"));
    QVERIFY(!config.AutoBackup());
    // Rule index 1 is written as "Retest", which makes RetestOverrides true and shows as the
    // second choice when the dialog opens again.
    QVERIFY(config.RetestOverrides());
    TfrmSetup again(nullptr, kToday);
    QCOMPARE(again.cbRetestRule->currentText(), QStringLiteral("以补测成绩为准"));
  }

  void termOlderThanTheListIsClearedBySaving() {
    TTestHome home;
    // A term older than the list cannot be selected, so saving writes the key empty.
    WriteIni(home.file(QStringLiteral("config.ini")), "[Data]\nImportTerm=2000-2001-1\n");
    TfrmSetup dlg(nullptr, kToday);
    QCOMPARE(dlg.cbImportTerm->currentIndex(), -1);
    dlg.btnOK->click();
    TConfig config;
    QVERIFY(config.ImportTerm().isEmpty());
    // The rewritten file uses CRLF line endings.
    QVERIFY(ReadAll(home.file(QStringLiteral("config.ini"))).contains("ImportTerm=\r\n"));
  }

  void cancelWritesNothing() {
    TTestHome home;
    const QString file = home.file(QStringLiteral("config.ini"));
    {
      TfrmSetup dlg(nullptr, kToday);
      dlg.cbImportTerm->setCurrentIndex(1);
      dlg.btnCancel->click();
      QCOMPARE(dlg.result(), int(QDialog::Rejected));
    }
    // Cancelling must not even create the file.
    QVERIFY(!QFileInfo::exists(file));

    const QByteArray before = "[Data]\nImportTerm=2015-2016-1\n";
    WriteIni(file, before);
    TfrmSetup dlg(nullptr, kToday);
    dlg.cbImportTerm->setCurrentIndex(0);
    dlg.ceYouxiu->setColor(0x123456);
    dlg.cbAutoBackup->setChecked(false);
    dlg.btnCancel->click();
    // The file must stay byte for byte as it was, even after several fields were changed.
    QCOMPARE(ReadAll(file), before);
  }

  // A full disk: the dialog says why and stays open with the choices; config.ini stays whole.
  void failedSaveSaysWhyAndKeepsTheFile() {
    TTestHome home;
    TScriptedUi ui;
    const QString file = home.file(QStringLiteral("config.ini"));
    // CRLF endings make the byte comparison after the failure strict.
    const QByteArray before = "[Data]\r\nImportTerm=2015-2016-1\r\n";
    WriteIni(file, before);
    TfrmSetup dlg(nullptr, kToday);
    dlg.show();
    dlg.cbAutoBackup->setChecked(false);
    {
      // While this guard is alive the save fails with the disk-full text; its scope ends before
      // the retry.
      const TDiskFullAfter full(4);
      dlg.btnOK->click();
    }
    QVERIFY(dlg.isVisible());
    // The old file survives the failed save unchanged, so it is not truncated before the write
    // succeeds.
    QCOMPARE(ReadAll(file), before);
    QCOMPARE(ui.messages->shown.size(), size_t(1));
    QCOMPARE(ui.messages->shown[0].icon, QMessageBox::Critical);
    QVERIFY2(ui.messages->shown[0].text.startsWith(QStringLiteral("保存设置失败:")) &&
                 ui.messages->shown[0].text.contains(DiskFullText()),
             qPrintable(ui.messages->shown[0].text));

    // The choices stay in the open dialog, so a second OK saves them.
    dlg.btnOK->click();
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    QVERIFY(!TConfig().AutoBackup());
  }

  void colourValuesForDisplay() {
    QPalette palette;
    palette.setColor(QPalette::Text, QColor(1, 2, 3));
    palette.setColor(QPalette::ToolTipBase, QColor(4, 5, 6));
    // Red is in the low byte: 0x0000FF is QColor(255,0,0), and 0x85AD49 becomes (0x49,0xAD,0x85).
    QCOMPARE(ColorToQColor(0x0000FF, palette), QColor(255, 0, 0));
    QCOMPARE(ColorToQColor(0x85AD49, palette), QColor(0x49, 0xAD, 0x85));
    // Values with a high byte of FF take their colour from the palette, here Text and ToolTipBase.
    QCOMPARE(ColorToQColor(0xFF000008, palette), QColor(1, 2, 3));
    QCOMPARE(ColorToQColor(0xFF000018, palette), QColor(4, 5, 6));
    QCOMPARE(QColorToColor(QColor(0, 128, 0)), TColor(0x008000));
  }

  void pickerCustomColour() {
    TColorPicker picker;
    QColor answer;
    // The hook replaces the colour dialog; an invalid QColor means the user cancelled.
    picker.chooseCustomColor = [&answer](const QColor&, QWidget*) { return answer; };
    picker.setColor(0x0000FF);
    // The last entry is the one that asks for a custom colour.
    const int choose = picker.count() - 1;

    answer = QColor(0x12, 0x34, 0x56);
    picker.setCurrentIndex(choose);
    emit picker.activated(choose);
    // QColor(0x12,0x34,0x56) becomes TColor 0x563412, with blue in the high byte.
    QCOMPARE(picker.color(), TColor(0x563412));

    answer = QColor();  // cancelled: the colour stays
    picker.setCurrentIndex(choose);
    emit picker.activated(choose);
    QCOMPARE(picker.color(), TColor(0x563412));

    // Named and system colours are found in the list, not added as custom ones.
    const int items = picker.count();
    // Setting a system colour and a named colour must select existing entries and leave the count
    // unchanged.
    picker.setColor(0xFF000008);
    picker.setColor(0x008000);
    QCOMPARE(picker.count(), items);
  }
};

// Called from main with the shared argc and argv; returns the number of failed cases.
int RunSetupTests(int argc, char** argv) {
  TestSetup t;
  return QTest::qExec(&t, argc, argv);
}

#include "test_setup.moc"
