/*
 * Checks the spreadsheet readers that turn an import workbook into a TImportTable of text cells,
 * one reader per layout over the common TImportReader. Each test builds a reader on a fixture
 * path, calls Execute and inspects Data(), which is null until a read succeeds and stays null
 * after a failure. Failures are compared by message, through FailureOf or by catching TError
 * directly, so the exact wording of header and formula errors is fixed here. The last test writes
 * the blank templates and reads them back both with xlrd in a Python child process and with the
 * readers themselves.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "core/import/importreader.h"
#include "core/import/templates.h"
#include "failure.h"
#include "importfixture.h"

namespace {

class Readers : public ::testing::Test {
 protected:
  // Fixture paths come from ImportFixture; copyAs and writeFile create their files in that same
  // place, so generated files sit beside the stored fixtures.
  static QString fixture(const QString& name) { return ImportFixture(name); }
  // A copy of a fixture under another name (the format follows the name's extension).
  static QString copyAs(const QString& name, const QString& newName) {
    const QString target = fixture(newName);
    // An earlier run may have left the target behind, and QFile::copy does not overwrite an
    // existing file, so it is removed first.
    QFile::remove(target);
    EXPECT_TRUE(QFile::copy(fixture(name), target));
    return target;
  }
  static QString writeFile(const QString& name, const QByteArray& bytes) {
    QFile f(fixture(name));
    // Truncate empties a file left by an earlier run. The QFile closes when it leaves scope at the
    // return, so the bytes are on disk before the caller opens the returned path.
    EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
    return f.fileName();
  }

  // Collects one row's cells left to right as text, so a whole row compares against a QStringList
  // in one assertion.
  static QStringList row(const TImportTable& t, int r) {
    QStringList cells;
    for (int c = 0; c < t.columnCount(); ++c) cells << t.text(r, c);
    return cells;
  }
};

TEST_F(Readers, ClassSheetCellsAsTextToTheLastRowHoldingAnything) {
  TImportClass reader(fixture(QStringLiteral("classes.xls")));
  // Nothing is read at construction; Data() becomes non-null only once Execute succeeds.
  EXPECT_EQ(reader.Data(), nullptr);
  ASSERT_EQ(FailureOf([&] { reader.Execute(); }), QString());
  const TImportTable& t = *reader.Data();
  ASSERT_EQ(t.rowCount(), 5);
  // The first cell numbers the rows from 1 and the last is left empty by the reader; the cells
  // between are the sheet's columns as text.
  EXPECT_EQ(row(t, 0), (QStringList{"1", "C1", "高一(1)班", "31", ""}));
  EXPECT_EQ(row(t, 1), (QStringList{"2", "C2", "高一(2)班", "31", ""}))
      << "a formula gives its result";
  EXPECT_EQ(row(t, 2), (QStringList{"3", "C3", "O'Neil \"班\"", "33", ""}));
  // A row missing its code is still read, with an empty cell, rather than being skipped.
  EXPECT_EQ(row(t, 3), (QStringList{"4", "", "no code: a row the checks refuse", "31", ""}));
  // Only the fifth row's code is checked: it is the last row holding anything, and a rowCount of 5
  // shows that nothing after it was read.
  EXPECT_EQ(row(t, 4).at(1), "C9");
}

// No row is left out silently: a formula nobody computed fails naming its cell, and a row
// without a code (even a blank one) before the last filled row is read, for the checks to refuse.
TEST_F(Readers, NoRowIsDroppedAtAnUncomputedFormulaOrAMissingCode) {
  struct TCase {
    const char* file;
    const TImportLayout* layout;
    QString error;
    QStringList codes;
  } cases[] = {
      {"uncached_height.xlsx", &ScoreLayout(), QStringLiteral("单元格C2的公式没有计算结果"), {}},
      {"uncached_code.xlsx", &StudentLayout(), QStringLiteral("单元格A3的公式没有计算结果"), {}},
      {"blank_code.xlsx", &StudentLayout(), {}, {"S1", "", "", "S4"}},
  };
  // For the two formula cases Execute throws, Data() stays null and no codes are collected; for
  // blank_code the empty codes in rows two and three keep their places, giving four rows.
  for (const auto& c : cases) {
    TImportReader reader(*c.layout, fixture(QString::fromUtf8(c.file)));
    const QString failure = FailureOf([&] { reader.Execute(); });
    EXPECT_EQ(failure.isEmpty(), c.error.isEmpty()) << c.file;
    // An empty expected message makes this prefix check pass for any failure, so the successful
    // case rests on the isEmpty comparison above; for failing cases only the start of the message,
    // naming the cell, is fixed.
    EXPECT_TRUE(failure.startsWith(c.error)) << qPrintable(failure);
    QStringList codes;
    // Testing Data() in the condition keeps the loop from dereferencing null after a failed read;
    // column 1 holds the code because column 0 is the row number.
    for (int r = 0; reader.Data() && r < reader.Data()->rowCount(); ++r)
      codes << reader.Data()->text(r, 1);
    EXPECT_EQ(codes, c.codes) << c.file;
  }
}

TEST_F(Readers, StudentSheetNumbersInGeneralNotationAndLongTextsWhole) {
  TImportStudent reader(fixture(QStringLiteral("students.xlsx")));
  ASSERT_EQ(FailureOf([&] { reader.Execute(); }), QString());
  const TImportTable& t = *reader.Data();
  // Column names come from the layout, with the row-number column first and the check-result
  // column last, not from the sheet's header row.
  EXPECT_EQ(t.columnNames(), (QStringList{"行号", "学号", "姓名", "性别", "班级代码", "身份证号",
                                          "民族", "检查结果"}))
      << "the sixth header is not compared; the column keeps the layout's name";
  ASSERT_EQ(t.rowCount(), 4);
  // A text cell such as an 18-character identity number ending in X comes through unchanged.
  EXPECT_EQ(row(t, 0), (QStringList{"1", "S1", "张三", "男", "C1", "11010119900307123X", "1", ""}));
  // A 200-character text is read whole. Numbers are written in general notation, so 20250815 stays
  // a plain integer string while a long identity number typed as a number loses digits and gains
  // an exponent.
  EXPECT_EQ(row(t, 1), (QStringList{"2", "20250815", QString(200, QChar(0x957F)), "女", "C1",
                                    "1.10101199003071E17", "1", ""}))
      << "an identity number typed as a number arrives visibly changed";
  EXPECT_EQ(row(t, 2), (QStringList{"3", "S3", "WangWu", "男", "C1", "110101900307123", "", ""}));
  // Fractions and very small numbers also use general notation: 0.3 stays 0.3 and ten to the minus
  // seven becomes 1E-7.
  EXPECT_EQ(row(t, 3), (QStringList{"4", "S4", "0.3", "男", "C1", "1E-7", "2.5", ""}));
}

TEST_F(Readers, ScoreSheetComparesOnlyTheFirstFiveHeaders) {
  // The two fixtures differ after the fifth header, yet both are accepted and the tenth column
  // keeps the layout's name.
  for (const QString& name :
       {QStringLiteral("scores.xlsx"), QStringLiteral("score_any_tail.xls")}) {
    TImportScore reader(fixture(name));
    ASSERT_EQ(FailureOf([&] { reader.Execute(); }), QString()) << name.toStdString();
    EXPECT_EQ(reader.Data()->columnNames().at(9), QStringLiteral("800米跑/1000米跑"));
  }
  // A fresh reader on the xlsx file checks the values; its success was already asserted in the
  // loop.
  TImportScore reader(fixture(QStringLiteral("scores.xlsx")));
  reader.Execute();
  const TImportTable& t = *reader.Data();
  ASSERT_EQ(t.rowCount(), 2);
  // Score cells keep the sheet's numbers as text: 170.5 keeps its fraction, an empty cell stays
  // empty and a negative value keeps its sign.
  EXPECT_EQ(row(t, 0), (QStringList{"1", "S1", "张三", "170.5", "", "3500", "7.5", "2.3", "-3.5",
                                    "3.45", "12", ""}));
  // A whole number comes back as 165, with no decimal point.
  EXPECT_EQ(row(t, 1).at(3), QStringLiteral("165"));
}

TEST_F(Readers, HeaderRules) {
  struct TCase {
    const char* file;
    const TImportLayout* layout;
    bool accepted;
  };
  // Each refused case must fail with exactly the layout's header message, whatever the cause: a
  // trailing blank, a shortened name, an empty workbook, or a class sheet read with the student
  // layout.
  const TCase cases[] = {
      {"class_blank.xlsx", &ClassLayout(), false},     // "年级 " with a trailing blank
      {"student_bad5.xlsx", &StudentLayout(), false},  // "身份证" for "身份证号"
      {"score_bad5.xlsx", &ScoreLayout(), false},      // "肺活量 "
      {"empty.xlsx", &ClassLayout(), false},          {"classes.xls", &StudentLayout(), false},
      {"header_only.xlsx", &ClassLayout(), true},
  };
  for (const auto& c : cases) {
    TImportReader reader(*c.layout, fixture(QString::fromUtf8(c.file)));
    const QString failure = FailureOf([&] { reader.Execute(); });
    EXPECT_EQ(failure.isEmpty(), c.accepted) << c.file;
    if (c.accepted) {
      ASSERT_NE(reader.Data(), nullptr);
      EXPECT_EQ(reader.Data()->rowCount(), 0) << c.file;
    } else {
      EXPECT_EQ(failure, c.layout->headerMessage()) << c.file;
      EXPECT_EQ(reader.Data(), nullptr) << c.file;
    }
  }
}

TEST_F(Readers, FormatFollowsTheExtensionAndBadFilesFailClearly) {
  // The uppercase extension still selects a working reader and a name without an extension is
  // still read; a file whose content does not match its extension must fail.
  const QString goodXlsUpper = copyAs(QStringLiteral("classes.xls"), QStringLiteral("upper.XLS"));
  const QString goodNoExt =
      copyAs(QStringLiteral("header_only.xlsx"), QStringLiteral("noextension"));
  const QString xlsAsXlsx = copyAs(QStringLiteral("classes.xls"), QStringLiteral("binary.xlsx"));
  const QString xlsxAsXls = copyAs(QStringLiteral("header_only.xlsx"), QStringLiteral("xml.xls"));
  QByteArray truncated;
  {
    QFile f(fixture(QStringLiteral("classes.xls")));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    // Only the first 1000 bytes of a valid xls file are kept, making a file that is cut off
    // partway through.
    truncated = f.read(1000);
  }
  struct TCase {
    QString file;
    bool ok;
  };
  // Missing files, zero-byte files, comma-separated text and a file that merely starts like a zip
  // archive must all fail with a TError.
  const TCase cases[] = {
      {goodXlsUpper, true},
      {goodNoExt, true},
      {xlsAsXlsx, false},
      {xlsxAsXls, false},
      {fixture(QStringLiteral("missing.xls")), false},
      {fixture(QStringLiteral("missing.xlsx")), false},
      {writeFile(QStringLiteral("empty.xls"), {}), false},
      {writeFile(QStringLiteral("zero.xlsx"), {}), false},
      {writeFile(QStringLiteral("text.xls"), "学号,姓名\r\nS1,a\r\n"), false},
      {writeFile(QStringLiteral("text.xlsx"), "PK\x03\x04 not really a zip"), false},
      {writeFile(QStringLiteral("truncated.xls"), truncated), false},
  };
  for (const auto& c : cases) {
    TImportClass reader(c.file);
    bool threw = false;
    QString failure;
    try {
      reader.Execute();
    } catch (const TError& e) {
      threw = true;
      failure = e.message();
    }
    // Success means no TError escaped; any other exception type would end the test. A failing case
    // must carry a non-empty message and leave Data() null.
    EXPECT_EQ(!threw, c.ok) << c.file.toStdString() << " " << failure.toStdString();
    if (!c.ok) {
      EXPECT_FALSE(failure.isEmpty()) << c.file.toStdString();
      EXPECT_EQ(reader.Data(), nullptr);
    }
  }
}

TEST_F(Readers, TemplatesReadBackInXlrdAndInOurReaders) {
  QTemporaryDir dir;
  // The templates come back as five paths in a fixed order, checked by file name below.
  const QStringList files = WriteImportTemplates(dir.path());
  ASSERT_EQ(files.size(), 5);
  const QStringList names = {"班级资料导入模板.xls", "学生导入模板.xls", "成绩导入模板.xls",
                             "免测缓测导入模板.xls", "补测成绩导入模板.xls"};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(QFileInfo(files[i]).fileName(), names[i]);

  // xlrd: the header row, and the text format "@" on the code and identity-number columns.
  const TProcessResult r = RunPython(QStringLiteral(R"(
import sys, xlrd
for path in sys.argv[1:]:
    book = xlrd.open_workbook(path, formatting_info=True)
    sheet = book.sheet_by_index(0)
    text_cols = []
    for c in range(sheet.ncols):
        info = sheet.colinfo_map.get(c)
        if info is not None:
            fmt = book.format_map[book.xf_list[info.xf_index].format_key].format_str
            if fmt == "@":
                text_cols.append(c)
    print("|".join(sheet.row_values(0)) + ";" + ",".join(map(str, text_cols)) + ";" + str(sheet.nrows))
)"),
                                     files);
  // The script prints one line per file: the header cells joined by '|', the zero-based indices of
  // columns whose column format is the text format '@', and the sheet's row count; a count of 1
  // means each template holds only its header.
  ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
  const QStringList lines = r.out.trimmed().split(QLatin1Char('\n'));
  ASSERT_EQ(lines.size(), 5) << r.out.toStdString();
  // Indices count from zero over the header, so 0, 3 and 4 in the student template are the student
  // code, class code and identity-number columns, and 0 and 4 in the exemption template are the
  // student code and the approval-date column.
  EXPECT_EQ(lines[0].trimmed(), QStringLiteral("班级编号|班级名称|年级;0;1"));
  EXPECT_EQ(lines[1].trimmed(), QStringLiteral("学号|姓名|性别|班级代码|身份证号|民族;0,3,4;1"));
  EXPECT_EQ(lines[2].trimmed(),
            QStringLiteral("学号|姓名|身高|体重|肺活量|50米跑|立定跳远|坐位体前屈|800米跑/"
                           "1000米跑|仰卧起坐/引体向上;0;1"));
  EXPECT_EQ(lines[3].trimmed(), QStringLiteral("学号|年度|类别|原因|批准日期|备注;0,4;1"));
  // The retest template repeats the score template's header exactly, and it is read with
  // TImportScore below.
  EXPECT_EQ(lines[4].trimmed(), lines[2].trimmed());

  TImportClass classes(files[0]);
  TImportStudent students(files[1]);
  TImportScore scores(files[2]);
  TImportExemption exemptions(files[3]);
  TImportScore retests(files[4]);
  // Every template must pass its own reader's header check and give a non-null table with no rows.
  for (TImportReader* reader :
       std::initializer_list<TImportReader*>{&classes, &students, &scores, &exemptions, &retests}) {
    EXPECT_EQ(FailureOf([&] { reader->Execute(); }), QString());
    ASSERT_NE(reader->Data(), nullptr);
    EXPECT_EQ(reader->Data()->rowCount(), 0);
  }
}

}  // namespace
