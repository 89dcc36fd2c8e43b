// The export engine: format letters, callbacks and failures, read back by xlrd.
#include <gtest/gtest.h>

#include <QDate>
#include <QDateTime>
#include <QFile>

#include "core/common/error.h"
#include "core/common/savefile.h"
#include "core/data/database.h"
#include "core/export/exportexcel.h"
#include "core/export/exportqueries.h"
#include "core/export/floatpattern.h"
#include "core/workbook/workbook.h"
#include "readback.h"
#include "testhome.h"

namespace {

struct TCol {
  QString format;
  QString width = QStringLiteral("0");
  QString title = QStringLiteral("T");
};

void WriteFormat(const TTestHome& home, const std::vector<TCol>& cols) {
  QStringList items;
  for (const TCol& c : cols)
    items << QStringLiteral(R"({"Field":"F","Title":"%1","Width":%2,"Format":"%3"})")
                 .arg(c.title, c.width, c.format);
  QFile f(home.file(QStringLiteral("exportformat.json")));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(QStringLiteral(R"([{"Item":"Test","Columns":[%1]}])")
              .arg(items.join(QLatin1Char(',')))
              .toUtf8());
}

TQueryResult Data(int fields, const std::vector<std::vector<QVariant>>& records) {
  QStringList names;
  for (int i = 0; i < fields; ++i) names << QStringLiteral("C%1").arg(i + 1);
  TQueryResult data(names);
  for (const auto& r : records) data.appendRecord(r);
  return data;
}

class ExportExcel : public ::testing::Test {
 protected:
  QString target() const { return home.file(QStringLiteral("out.xls")); }

  TTestHome home;
};

// Each format letter on a value: the cell xlrd reads.
TEST_F(ExportExcel, FormatLettersWriteTheirCells) {
  struct TCase {
    QString format;
    QVariant value;
    TReadCell expected;
  };
  const TCase cases[] = {
      {"S", QStringLiteral("张三"), Text("张三")},
      {"s", qint64(42), Text("42")},
      {"S", 0.1 + 0.2, Text("0.3")},
      {"S", QDate(2008, 5, 1), Text("2008-05-01")},
      {"I", 2.5, Number("2")},
      {"I", 3.5, Number("4")},
      {"i", -2.5, Number("-2")},
      {"I", 2.6, Number("3")},
      {"I", QStringLiteral(" 12 "), Number("12")},
      {"I", qint64(20250815), Number("20250815")},
      {"F", 170.5, Number("170.5")},
      {"f", QStringLiteral("3.45"), Number("3.45")},
      {"F", qint64(7), Number("7")},
      {"D", QStringLiteral("2024-05-06 13:45:10"), Date("2024-05-06")},
      {"D", QDateTime(QDate(2024, 5, 6), QTime(23, 59)), Date("2024-05-06")},
      {"d", QStringLiteral("2008-5-1"), Date("2008-05-01")},
      {"D", QStringLiteral("2008-05-01"), Date("2008-05-01")},
      {"D", QStringLiteral(" 2008-05-01 "), Date("2008-05-01")},
      {"D", QDate(1999, 12, 31), Date("1999-12-31")},
      // Dates a date cell cannot hold stay the stored text.
      {"D", QStringLiteral("1899-12-31"), Text("1899-12-31")},
      {"D", QStringLiteral("0001-01-01"), Text("0001-01-01")},
      {"d", QDate(1800, 2, 3), Text("1800-02-03")},
      {"D", QDate(1900, 3, 1), Date("1900-03-01")},
      {"%.1f", 1.25, Text("1.3")},
      {"%.1f", 85.35, Text("85.4")},
      {"%0.2f", 2.0, Text("2.00")},
      {"%.1f", QStringLiteral("170"), Text("170.0")},
      {"约%.1f米%%", 1.234, Text("约1.2米%")},
      {"%6.1f", 3.0, Text("   3.0")},
      {"%-6.1fx", 3.0, Text("3.0   x")},
      {"%08.2f", 3.14159, Text("    3.14")},
      {"%f", 1.0, Text("1.00")},
      {"%.0f", 0.5, Text("1")},
      {"%.2e", 31234.5, Text("3.12e+04")},
      {"%g", 0.5, Text("0.5")},
      {"", QStringLiteral("x"), Empty()},
      {"X", QStringLiteral("x"), Empty()},
      {"S", QVariant(), Empty()},
      {"%d", QVariant(), Empty()},
  };
  std::vector<TCol> cols;
  std::vector<QVariant> record;
  for (const TCase& c : cases) {
    cols.push_back({c.format});
    record.push_back(c.value);
  }
  WriteFormat(home, cols);
  const TQueryResult data = Data(int(record.size()), {record});
  TExportExcel engine(QStringLiteral("test"));
  engine.setDataSet(&data);
  engine.setFileName(target());
  engine.Write();
  const TReadBook book = ReadBack(target());
  ASSERT_EQ(book.rows.size(), 2u);
  for (int i = 0; i < int(std::size(cases)); ++i)
    EXPECT_EQ(book.cell(1, i), cases[i].expected)
        << "format " << cases[i].format.toStdString() << " value "
        << cases[i].value.toString().toStdString();
}

// A value the format cannot write stops the export at that cell; nothing is saved.
TEST_F(ExportExcel, BadValuesStopTheExport) {
  struct TCase {
    QString format;
    QVariant value;
  };
  const TCase cases[] = {
      {"I", QStringLiteral("2.5")},
      {"I", QStringLiteral("abc")},
      {"I", QString()},
      {"F", QStringLiteral("abc")},
      {"F", QStringLiteral("1,5")},
      {"D", QStringLiteral("2024-02-30")},
      {"D", QStringLiteral("abc")},
      {"D", QStringLiteral("2024-01-01 25:00")},
      {"%.1f", QStringLiteral("x")},
      {"%d", 1.0},
      {"%s", 1.0},
      {"%.1f%.1f", 1.0},
      {"ab", 1.0},
      {"%n", 1.0},
      {"%*.1f", 1.0},
      {"%.100f", 1.0},
      {"%+.1f", 1.0},
      {"%%", 1.0},
      {"%.1", 1.0},
      {"%1$f", 1.0},
      {"%.1lf", 1.0},
      {"%p", 1.0},
  };
  for (const TCase& c : cases) {
    WriteFormat(home, {{QStringLiteral("S")}, {c.format}});
    const TQueryResult data = Data(2, {{QStringLiteral("a"), c.value}});
    TExportExcel engine(QStringLiteral("Test"));
    engine.setDataSet(&data);
    engine.setFileName(target());
    try {
      engine.Write();
      ADD_FAILURE() << "no error for " << c.format.toStdString() << " "
                    << c.value.toString().toStdString();
    } catch (const TError& e) {
      EXPECT_EQ(e.message(), QStringLiteral("行1列2数据错误")) << c.format.toStdString();
    }
    EXPECT_FALSE(QFile::exists(target()));
  }
}

TEST_F(ExportExcel, FailureInTheThirdRecordKeepsAnOldFile) {
  WriteFormat(home, {{QStringLiteral("S")}, {QStringLiteral("I")}});
  {
    QFile old(target());
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old");
  }
  const TQueryResult data = Data(2, {{QStringLiteral("a"), 1},
                                     {QStringLiteral("b"), 2},
                                     {QStringLiteral("c"), QStringLiteral("x")},
                                     {QStringLiteral("d"), 4}});
  TExportExcel engine(QStringLiteral("Test"));
  engine.setDataSet(&data);
  engine.setFileName(target());
  try {
    engine.Write();
    ADD_FAILURE() << "no error";
  } catch (const TError& e) {
    EXPECT_EQ(e.message(), QStringLiteral("行3列2数据错误"));
  }
  QFile old(target());
  ASSERT_TRUE(old.open(QIODevice::ReadOnly));
  EXPECT_EQ(old.readAll(), QByteArray("old"));
}

TEST_F(ExportExcel, TitlesWidthsAndColumnsByPosition) {
  WriteFormat(home, {{QStringLiteral("S"), QStringLiteral("2560"), QStringLiteral("学号")},
                     {QStringLiteral("S"), QStringLiteral("0"), QStringLiteral("姓名")},
                     {QStringLiteral("I"), QStringLiteral("\"3072\""), QStringLiteral("肺活量")},
                     {QStringLiteral("S"), QStringLiteral("-1"), QStringLiteral("空")}});
  // Four entries over five query columns: the fifth is not exported; names do not matter.
  TQueryResult data(QStringList{"X", "Y", "Z", "W", "Extra"});
  data.appendRecord(
      {QStringLiteral("001"), QStringLiteral("张三"), 3200, QVariant(), QStringLiteral("e")});
  data.appendRecord({QStringLiteral("002"), QStringLiteral("李四"), 2800, QStringLiteral("w"),
                     QStringLiteral("e")});
  TExportExcel engine(QStringLiteral("Test"));
  engine.setDataSet(&data);
  engine.setFileName(target());
  engine.Write();
  const TReadBook book = ReadBack(target());
  EXPECT_EQ(book.rowTexts(0), (QStringList{"学号", "姓名", "肺活量", "空"}));
  EXPECT_EQ(book.rowTexts(1), (QStringList{"001", "张三", "3200", ""}));
  EXPECT_EQ(book.rowTexts(2), (QStringList{"002", "李四", "2800", "w"}));
  EXPECT_EQ(book.rows[0].size(), 4u);
  EXPECT_EQ(book.widths.value(0), 2560);
  EXPECT_EQ(book.widths.value(2), 3072);
  EXPECT_FALSE(book.widths.contains(1)) << "width 0 keeps the default";
  EXPECT_FALSE(book.widths.contains(3)) << "a negative width keeps the default";
}

TEST_F(ExportExcel, NoRecordsWritesTheTitleRow) {
  WriteFormat(home, {{QStringLiteral("S"), QStringLiteral("0"), QStringLiteral("学号")},
                     {QStringLiteral("I"), QStringLiteral("0"), QStringLiteral("分")}});
  const TQueryResult data = Data(1, {});  // fewer columns than entries matters only per cell
  TExportExcel engine(QStringLiteral("Test"));
  engine.setDataSet(&data);
  engine.setFileName(target());
  engine.Write();
  const TReadBook book = ReadBack(target());
  ASSERT_EQ(book.rows.size(), 1u);
  EXPECT_EQ(book.rowTexts(0), (QStringList{"学号", "分"}));
}

TEST_F(ExportExcel, FewerQueryColumnsThanEntriesFailsAtTheFirstMissingCell) {
  WriteFormat(home, {{QStringLiteral("S")}, {QStringLiteral("S")}, {QStringLiteral("S")}});
  const TQueryResult data = Data(2, {{1, 2}});
  TExportExcel engine(QStringLiteral("Test"));
  engine.setDataSet(&data);
  engine.setFileName(target());
  try {
    engine.Write();
    ADD_FAILURE() << "no error";
  } catch (const TError& e) {
    EXPECT_EQ(e.message(), QStringLiteral("行1列3数据错误"));
  }
}

TEST_F(ExportExcel, CallbacksSeeEveryCellAndReplaceValues) {
  WriteFormat(home, {{QStringLiteral("F")}, {QStringLiteral("")}, {QStringLiteral("I")}});
  TQueryResult data(QStringList{"Score", "Note", "Count"});
  data.appendRecord({1.5, QVariant(), 7});
  data.appendRecord({QVariant(), QStringLiteral("n"), 8});
  std::vector<std::pair<int, int>> progress;
  QStringList seen;
  TExportExcel engine(QStringLiteral("Test"));
  engine.setDataSet(&data);
  engine.setFileName(target());
  engine.setOnProgress([&](int max, int position) { progress.emplace_back(max, position); });
  engine.setOnCellDataOutput([&](const QString& field,
                                 const QVariant& value) -> std::optional<QVariant> {
    seen << field + QLatin1Char('=') + (value.isNull() ? QStringLiteral("null") : value.toString());
    if (field == QLatin1String("Score") && value.isNull()) return QStringLiteral("缺考");
    // Written as text, even in a column that writes nothing.
    if (field == QLatin1String("Note")) return 2.5;
    return std::nullopt;
  });
  engine.Write();
  EXPECT_EQ(seen,
            (QStringList{"Score=1.5", "Note=null", "Count=7", "Score=null", "Note=n", "Count=8"}));
  const std::vector<std::pair<int, int>> expected = {{2, 1}, {2, 1}, {2, 1},
                                                     {2, 2}, {2, 2}, {2, 2}};
  EXPECT_EQ(progress, expected);
  const TReadBook book = ReadBack(target());
  EXPECT_EQ(book.cell(1, 0), Number("1.5"));
  EXPECT_EQ(book.cell(1, 1), Text("2.5"));
  EXPECT_EQ(book.cell(1, 2), Number("7"));
  EXPECT_EQ(book.cell(2, 0), Text("缺考"));
  EXPECT_EQ(book.cell(2, 1), Text("2.5"));
}

TEST_F(ExportExcel, FailingHookOrSaveIsReported) {
  WriteFormat(home, {{QStringLiteral("S")}});
  const TQueryResult data = Data(1, {{1}, {2}});
  {
    TExportExcel engine(QStringLiteral("Test"));
    engine.setDataSet(&data);
    engine.setFileName(target());
    engine.setOnCellDataOutput([](const QString&, const QVariant& v) -> std::optional<QVariant> {
      if (v.toInt() == 2) throw TError(QStringLiteral("hook"));
      return std::nullopt;
    });
    EXPECT_THROW(
        {
          try {
            engine.Write();
          } catch (const TError& e) {
            EXPECT_EQ(e.message(), QStringLiteral("行2列1数据错误"));
            throw;
          }
        },
        TError);
  }
  TExportExcel engine(QStringLiteral("Test"));
  engine.setDataSet(&data);
  engine.setFileName(home.file(QStringLiteral("no/such/folder/out.xls")));
  EXPECT_THROW(engine.Write(), TError);
}

// More records than the older workbook format holds is refused before anything is written.
TEST_F(ExportExcel, TooManyRecordsForTheFormat) {
  WriteFormat(home, {{QStringLiteral("I")}});
  TQueryResult data(QStringList{QStringLiteral("N")});
  for (int i = 0; i < 65536; ++i) data.appendRecord({i});
  TExportExcel engine(QStringLiteral("Test"));
  engine.setDataSet(&data);
  engine.setFileName(target());
  try {
    engine.Write();
    ADD_FAILURE() << "no error";
  } catch (const TError& e) {
    EXPECT_TRUE(e.message().contains(QStringLiteral("65535"))) << e.message().toStdString();
  }
  EXPECT_FALSE(QFile::exists(target()));
}

// An export's statement is counted before its rows are read: a district's list that cannot
// fit is refused at once, with the engine's message.
TEST_F(ExportExcel, ExportQueryCountsBeforeReading) {
  TDatabase db(home.file(QStringLiteral("Brenlow.db")));
  const QString rows = QStringLiteral(
      "With Recursive N(I) As (Select 1 Union All Select I+1 From N Where I<:Last) "
      "Select I From N Order By I Desc");
  try {
    OpenExportQuery(db, rows, {{QStringLiteral(":Last"), 65536}});
    ADD_FAILURE() << "no error";
  } catch (const TError& e) {
    EXPECT_EQ(e.message(), QStringLiteral("导出的记录数65536超过了Excel 2003格式的上限65535行"));
  }
  const TQueryResult fits = OpenExportQuery(db, rows, {{QStringLiteral(":Last"), 65535}});
  EXPECT_EQ(fits.recordCount(), 65535);
  EXPECT_EQ(fits.value(0, 0).toLongLong(), 65535);
}

// The count leaves out only the whole statement's final ORDER BY; anything it cannot be sure of
// is counted as written.
TEST(ExportCount, LeavesOutOnlyTheFinalOrder) {
  const struct {
    const char* sql;
    const char* counted;
  } cases[] = {
      {"Select A From T Order By A", "Select A From T "},
      {"select a from t order\n by a desc, b", "select a from t "},
      {"Select A From T", "Select A From T"},
      {"Select A From (Select A From T Order By A) Where A>0",
       "Select A From (Select A From T Order By A) Where A>0"},
      {"Select A From T Order By A Limit 10", "Select A From T Order By A Limit 10"},
      {"Select A From T Order By A Limit :N Offset 2",
       "Select A From T Order By A Limit :N Offset 2"},
      {"Select 'x Order By y' From T", "Select 'x Order By y' From T"},
      {"Select \"Order By\" From T", "Select \"Order By\" From T"},
      {"Select A, Row_Number() Over (Order By A) From T Order By B",
       "Select A, Row_Number() Over (Order By A) From T "},
      {"Select A From T -- sorted\nOrder By A", "Select A From T -- sorted\nOrder By A"},
      {"Select A As Reorder_by From T", "Select A As Reorder_by From T"},
      {"Select A From T Where B='x Order By A", "Select A From T Where B='x Order By A"},
      {"Select A From T Union Select B From U Order By 1",
       "Select A From T Union Select B From U "},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ExportCountSql(QString::fromUtf8(c.sql)),
              QStringLiteral("Select Count(*) From (%1)").arg(QString::fromUtf8(c.counted)))
        << c.sql;
}

TEST(FloatPattern, FormatsOnlyValidatedPatterns) {
  EXPECT_EQ(TFloatPattern(QStringLiteral("%.2f")).format(2.675), QStringLiteral("2.68"));
  EXPECT_EQ(TFloatPattern(QStringLiteral("%.1f")).format(-1.25), QStringLiteral("-1.3"));
  EXPECT_EQ(TFloatPattern(QStringLiteral("%.1f")).format(9.96), QStringLiteral("10.0"));
  EXPECT_EQ(TFloatPattern(QStringLiteral("%.0f")).format(0.4), QStringLiteral("0"));
  EXPECT_EQ(TFloatPattern(QStringLiteral("%.3F")).format(1e-9), QStringLiteral("0.000"));
  EXPECT_EQ(TFloatPattern(QStringLiteral("%.1E")).format(99.96), QStringLiteral("1.0E+02"));
  EXPECT_EQ(TFloatPattern(QStringLiteral("%%%.1f")).format(5), QStringLiteral("%5.0"));
  for (const char* bad :
       {"%d", "%ld", "%.1f %d", "%.1f%", "text", "%99999f", "%.19f", "%-+5f", "%#f", "% f"})
    EXPECT_FALSE(TFloatPattern(QString::fromUtf8(bad)).isValid()) << bad;
}

TEST(ReportHook, RunTimesGetAnApostrophe) {
  struct TCase {
    QString field;
    QVariant value;
    bool replaced;
    QString text;
  };
  const TCase cases[] = {
      {"M800", 3.45, true, "3'45"},
      {"m1000", 4.05, true, "4'05"},
      {"M1000", 4.0, true, "4'00"},
      {"M800", qint64(4), true, "4'00"},
      {"M1000", QStringLiteral("5"), true, "5'00"},
      {"M800", 10.0, true, "10'00"},
      {"M800", 3.5, true, "3'50"},
      {"M1000", QStringLiteral("3.45"), true, "3'45"},
      {"M800", QVariant(), false, ""},
      {"M800", QString(), false, ""},
      {"M8001K", 3.45, false, ""},
      {"M80", 3.45, false, ""},
      {"Height", 170.5, false, ""},
  };
  for (const TCase& c : cases) {
    const std::optional<QVariant> newValue = ReportRunTimeHook(c.field, c.value);
    EXPECT_EQ(newValue.has_value(), c.replaced) << c.field.toStdString();
    if (c.replaced) {
      EXPECT_EQ(newValue->toString(), c.text) << c.field.toStdString();
    }
  }
}

}  // namespace

// The same export to .xlsx: every cell as the project's reader reads it equals the .xls cell,
// over the format letters, patterns, dates and a replaced run time; the title row and widths too.
TEST_F(ExportExcel, XlsxEqualsXlsCellForCell) {
  const std::vector<std::pair<QString, QVariant>> cells = {
      {"S", QStringLiteral("张三")},
      {"S", qint64(42)},
      {"I", 2.5},
      {"I", QStringLiteral(" 12 ")},
      {"F", 170.5},
      {"f", QStringLiteral("3.45")},
      {"D", QStringLiteral("2024-05-06 13:45:10")},
      {"D", QStringLiteral("1899-12-31")},
      {"%.1f", 85.35},
      {"约%.1f米%%", 1.234},
      {"S", QVariant()},
      {"X", QStringLiteral("x")},
      {"F", 3.45}};
  std::vector<TCol> cols;
  std::vector<QVariant> record;
  for (const auto& [format, value] : cells) {
    cols.push_back({format, QStringLiteral("3000"), QStringLiteral("列") + format});
    record.push_back(value);
  }
  WriteFormat(home, cols);
  TQueryResult data = Data(int(record.size()), {record, record});
  // The last column named like a run time, so that the report's hook writes 3'45 there.
  QStringList names = data.fieldNames();
  names.last() = QStringLiteral("M1000");
  TQueryResult named(names);
  for (int r = 0; r < 2; ++r) {
    std::vector<QVariant> values;
    for (int f = 0; f < data.fieldCount(); ++f) values.push_back(data.value(r, f));
    named.appendRecord(values);
  }
  const QString xls = home.file(QStringLiteral("out.xls"));
  const QString xlsx = home.file(QStringLiteral("out.XLSX"));
  for (const QString& file : {xls, xlsx}) {
    TExportExcel engine(QStringLiteral("test"));
    engine.setDataSet(&named);
    engine.setFileName(file);
    engine.setOnCellDataOutput(ReportRunTimeHook);
    engine.Write();
  }
  const TSheet a = ReadXlsFirstSheet(xls);
  const TSheet b = ReadXlsxFirstSheet(xlsx);
  ASSERT_EQ(a.rowCount(), 3);
  ASSERT_EQ(b.rowCount(), a.rowCount());
  for (int r = 0; r < a.rowCount(); ++r) {
    ASSERT_EQ(b.columnCount(r), a.columnCount(r)) << r;
    for (int c = 0; c < a.columnCount(r); ++c)
      EXPECT_EQ(b.cell(r, c), a.cell(r, c)) << CellName(r, c).toStdString();
  }
  EXPECT_EQ(b.text(1, int(cells.size()) - 1), QStringLiteral("3'45"));
  EXPECT_EQ(b.text(0, 0), QStringLiteral("列S"));
}

// .xlsx takes what .xls refuses: past 65,535 records the count refuses only the older format,
// and an export of 70,000 rows writes them all.
TEST_F(ExportExcel, XlsxHoldsMoreThanTheXlsLimit) {
  TDatabase db(home.file(QStringLiteral("Brenlow.db")));
  const QString rows = QStringLiteral(
      "With Recursive N(I) As (Select 1 Union All Select I+1 From N Where I<:Last) "
      "Select I From N");
  const TParams params{{QStringLiteral(":Last"), 70000}};
  EXPECT_THROW(OpenExportQuery(db, rows, params, TSheetFormat::Xls), TError);
  const TQueryResult data = OpenExportQuery(db, rows, params, TSheetFormat::Xlsx);
  WriteFormat(home, {{QStringLiteral("I")}});
  const QString file = home.file(QStringLiteral("big.xlsx"));
  TExportExcel engine(QStringLiteral("test"));
  engine.setDataSet(&data);
  engine.setFileName(file);
  engine.Write();
  const TSheet sheet = ReadXlsxFirstSheet(file);
  ASSERT_EQ(sheet.rowCount(), 70001);
  EXPECT_EQ(sheet.text(70000, 0), QStringLiteral("70000"));
  EXPECT_EQ(SheetFormatOf(QStringLiteral("a.Xlsx")), TSheetFormat::Xlsx);
  EXPECT_EQ(SheetFormatOf(QStringLiteral("a.xlsx.xls")), TSheetFormat::Xls);
}

// A full disk while the .xlsx is saved leaves the earlier file as it was.
TEST_F(ExportExcel, FailedXlsxSaveKeepsTheEarlierFile) {
  WriteFormat(home, {{QStringLiteral("S")}});
  const QString file = home.file(QStringLiteral("kept.xlsx"));
  {
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("earlier");
  }
  TQueryResult data(QStringList{QStringLiteral("T")});
  for (int i = 0; i < 500; ++i) data.appendRecord({QStringLiteral("行%1").arg(i)});
  TExportExcel engine(QStringLiteral("test"));
  engine.setDataSet(&data);
  engine.setFileName(file);
  TSaveFile::setFaultAfter(100);
  EXPECT_THROW(engine.Write(), TError);
  TSaveFile::setFaultAfter(-1);
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), QByteArray("earlier"));
}
