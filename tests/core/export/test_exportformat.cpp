// The export format file: lookup, keys, widths, encodings and the failure messages.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "core/common/error.h"
#include "core/common/textcodec.h"
#include "core/data/database.h"
#include "core/data/queryresult.h"
#include "core/export/exportformat.h"
#include "core/export/exportqueries.h"
#include "testhome.h"

namespace {

// Calls f and returns the text ErrorText gives for the std::exception it throws, or "(no error)"
// if it returns normally, so tests can compare failure messages as plain strings. An exception not
// derived from std::exception is not caught here and ends the test.
QString Message(const std::function<void()>& f) {
  try {
    f();
  } catch (const std::exception& e) {
    return ErrorText(e);
  }
  return QStringLiteral("(no error)");
}

// Builds one column object with Field "F" and Format "S". The width is pasted in unquoted, so
// Col("a") yields {"Field":"F","Title":"a","Width":0,"Format":"S"}, and a width written with
// quotes becomes a JSON string.
QString Col(const QString& title, const QString& width = QStringLiteral("0")) {
  return QStringLiteral(R"({"Field":"F","Title":"%1","Width":%2,"Format":"S"})").arg(title, width);
}

// An empty column list yields "Columns":[]. The lookup test uses that to build an item that
// matches a key but has no columns.
QString Item(const QString& key, const QStringList& columns) {
  return QStringLiteral(R"({"Item":"%1","Columns":[%2]})").arg(key, columns.join(QLatin1Char(',')));
}

// ParseExportFormat takes bytes, so the JSON text is passed to it as UTF-8.
TExportFormats Parse(const QString& key, const QString& json) {
  return ParseExportFormat(key, json.toUtf8());
}

QStringList Titles(const TExportFormats& f) {
  QStringList out;
  for (const auto& c : f) out << c.Title;
  return out;
}

// The file holds "class", then "Class", then an "Empty" item with no columns, then an "Empty" item
// with one column. Lookups of "Class" and "CLASS" both stop at the lower-case "class" item because
// it comes first, so they get ["a"] and never ["b"].
TEST(ExportFormat, LookupFollowsTheFirstItemIgnoringAsciiCase) {
  const QString file =
      QLatin1Char('[') + Item(QStringLiteral("class"), {Col(QStringLiteral("a"))}) +
      QLatin1Char(',') + Item(QStringLiteral("Class"), {Col(QStringLiteral("b"))}) +
      QLatin1Char(',') + Item(QStringLiteral("Empty"), {}) + QLatin1Char(',') +
      Item(QStringLiteral("Empty"), {Col(QStringLiteral("c"))}) + QLatin1Char(']');
  EXPECT_EQ(Titles(Parse(QStringLiteral("Class"), file)), QStringList{QStringLiteral("a")});
  EXPECT_EQ(Titles(Parse(QStringLiteral("CLASS"), file)), QStringList{QStringLiteral("a")});
  // The first item wins even with no columns.
  EXPECT_EQ(Message([&] { Parse(QStringLiteral("Empty"), file); }),
            QStringLiteral("未找到导出格式配置"));
  // A key that matches no item gets the same "export format configuration not found" text as a
  // matching item with no columns, so the two cases cannot be told apart by message.
  EXPECT_EQ(Message([&] { Parse(QStringLiteral("Other"), file); }),
            QStringLiteral("未找到导出格式配置"));
  // Only ASCII letters fold: a full-width Ｃ is another key.
  EXPECT_EQ(Message([&] { Parse(QStringLiteral("Ｃlass"), file); }),
            QStringLiteral("未找到导出格式配置"));
}

// The JSON repeats keys on purpose. Item is "K" then "X", and Title is "学号" then "second", and the
// first of each must be kept. The lower-case "title" is a different key and does not replace
// Title. Width is accepted as the text " 3072 " with spaces, and as -5.
TEST(ExportFormat, ColumnKeys) {
  // First occurrence of a key wins; key names are case-sensitive; Width as number or text.
  const TExportFormats f = Parse(QStringLiteral("K"), QStringLiteral(
                                                          R"([{"Item":"K","Item":"X","Columns":[
          {"Field":"Code","Title":"学号","Title":"second","Width":2560,"Format":"s","title":"x"},
          {"Field":"N","Title":"t","Width":" 3072 ","Format":"%.1f"},
          {"Field":"N","Title":"t","Width":-5,"Format":""}]}])"));
  // Three columns come back, so an empty Format and a negative width do not drop the third column.
  ASSERT_EQ(f.size(), 3u);
  EXPECT_EQ(f[0].Field, QStringLiteral("Code"));
  EXPECT_EQ(f[0].Title, QStringLiteral("学号"));
  EXPECT_EQ(f[0].Width, 2560);
  EXPECT_EQ(f[0].Format, QStringLiteral("s"));
  EXPECT_EQ(f[1].Width, 3072);
  EXPECT_EQ(f[1].Format, QStringLiteral("%.1f"));
  EXPECT_EQ(f[2].Width, -5);
}

// The CR LF pairs sit inside a string and inside a number, and they must be removed before the
// JSON is parsed. So "学\r\n号" reads as "学号" and 25\r\n60 reads as 2560. A raw line break inside a
// JSON string would otherwise make the text invalid.
TEST(ExportFormat, LineBreaksDisappearBeforeParsing) {
  const QString json = QStringLiteral(
      "[{\"Item\":\"K\",\"Columns\":[{\"Field\":\"F\",\"Title\":\"学\r\n号\","
      "\"Width\":25\r\n60,\"Format\":\"S\"}]}]\r\n");
  const TExportFormats f = Parse(QStringLiteral("K"), json);
  EXPECT_EQ(f[0].Title, QStringLiteral("学号"));
  EXPECT_EQ(f[0].Width, 2560);
}

// Each case must produce the file-format prefix plus its fragment. The missing-Item case puts the
// bad item before the one named "K", so items ahead of the match are checked and reported by
// position from 1. Width 40000 falls outside -32768..32767. The deeply nested arrays must come
// back as invalid JSON with this message.
TEST(ExportFormat, BadFilesFailWithAMessage) {
  const QString prefix = QStringLiteral("导出格式文件格式错误:");
  struct TCase {
    const char* json;
    const char* fragment;  // part of the message after the prefix
  };
  const TCase cases[] = {
      {"", "不是有效的JSON"},
      {"[{\"Item\":\"K\",}]", "不是有效的JSON"},
      {"[{\"Item\":\"K\"}] x", "不是有效的JSON"},
      {"{\"Item\":\"K\"}", "内容不是数组"},
      {"[{\"Columns\":[]},{\"Item\":\"K\"}]", "第1项缺少\"Item\""},
      {"[{\"Item\":\"K\"}]", "\"K\"项缺少\"Columns\"数组"},
      {"[{\"Item\":\"K\",\"Columns\":[{\"Field\":\"F\",\"Title\":\"t\",\"Format\":\"S\"}]}]",
       "\"K\"项第1列缺少\"Width\""},
      {"[{\"Item\":\"K\",\"Columns\":[{\"Field\":\"F\",\"Title\":\"t\",\"Width\":\"wide\","
       "\"Format\":\"S\"}]}]",
       "\"K\"项第1列的\"Width\"不是-32768到32767之间的整数"},
      {"[{\"Item\":\"K\",\"Columns\":[{\"Field\":\"F\",\"Title\":\"t\",\"Width\":40000,\"Format\":"
       "\"S\"}]}]",
       "不是-32768到32767之间的整数"},
      {"[{\"Item\":\"K\",\"Columns\":[{\"Field\":\"F\",\"Title\":[1],\"Width\":0,\"Format\":\"S\"}]"
       "}]",
       "\"K\"项第1列的\"Title\"不是文本"},
      {"[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[]]]]]]]]]]]]]]]]]]]]"
       "]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]",
       "不是有效的JSON"},
  };
  // On failure the input JSON and the message are printed together.
  for (const TCase& c : cases) {
    const QString msg =
        Message([&] { ParseExportFormat(QStringLiteral("K"), QByteArray(c.json)); });
    EXPECT_TRUE(msg.startsWith(prefix) && msg.contains(QString::fromUtf8(c.fragment)))
        << c.json << " -> " << msg.toStdString();
  }
  // Items after the matching one are never looked at.
  EXPECT_NO_THROW(
      ParseExportFormat(QStringLiteral("K"),
                        QByteArray("[{\"Item\":\"K\",\"Columns\":[{\"Field\":\"F\",\"Title\":\"t\","
                                   "\"Width\":0,\"Format\":\"S\"}]},{\"nothing\":1}, 5]")));
}

// The same content is written three ways: GBK, UTF-8, and UTF-8 behind the EF BB BF byte-order
// mark. Each time the loader must return the same title, with its CJK characters and parentheses
// intact.
TEST(ExportFormat, ReadsGbkAndUtf8Files) {
  TTestHome home;
  const QString json = QLatin1Char('[') +
                       Item(QStringLiteral("K"), {Col(QStringLiteral("身高(厘米)"))}) +
                       QLatin1Char(']');
  // The test writes through home.file and reads through ExportFormatFile(), so both must name the
  // same file inside the temporary home.
  const QString file = home.file(QStringLiteral("exportformat.json"));
  for (const QByteArray& bytes :
       {EncodeGbk(json), json.toUtf8(), QByteArray("\xEF\xBB\xBF") + json.toUtf8()}) {
    QFile f(file);
    // Truncate clears the previous round's bytes, so a shorter encoding does not leave a tail of
    // the longer one.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
    f.close();
    EXPECT_EQ(Titles(LoadExportFormat(QStringLiteral("K"), ExportFormatFile())),
              QStringList{QStringLiteral("身高(厘米)")});
  }
}

// First the file is removed, which gives the "cannot find" message. Then a directory is created at
// the same path, so the path exists but cannot be read as a file, which gives the read-error
// message.
TEST(ExportFormat, MissingAndUnreadableFiles) {
  TTestHome home;
  QFile::remove(home.file(QStringLiteral("exportformat.json")));
  EXPECT_EQ(Message([] { LoadExportFormat(QStringLiteral("Class"), ExportFormatFile()); }),
            QStringLiteral("无法找到导出格式文件"));
  ASSERT_TRUE(QDir(home.path()).mkdir(QStringLiteral("exportformat.json")));
  EXPECT_EQ(Message([] { LoadExportFormat(QStringLiteral("Class"), ExportFormatFile()); }),
            QStringLiteral("读取导出格式文件发生错误"));
}

// The shipped file: in GBK, and every item lists its query's columns in the query's order.
TEST(ExportFormat, ShippedItemsFollowTheirQueries) {
  // This test reads the format file shipped into the temporary home, not one written by the test.
  TTestHome home;
  QFile f(ExportFormatFile());
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray bytes = f.readAll();
  // If DecodeLegacyText read the bytes as anything other than GBK, the two decodings would differ.
  EXPECT_EQ(DecodeGbk(bytes), DecodeLegacyText(bytes)) << "the shipped file is GBK";
  EXPECT_FALSE(bytes.startsWith("\xEF\xBB\xBF"));

  TDatabase db(home.file(QStringLiteral("Brenlow.db")));
  auto fieldsOf = [](const TExportFormats& formats) {
    QStringList out;
    for (const auto& c : formats) out << c.Field;
    return out;
  };
  // Each layout key is paired with the query it formats, opened on the home's database for year
  // 2024. The fields loaded for the key must equal the query's field names, in the same order.
  const std::pair<QString, TQueryResult> keys[] = {
      {QStringLiteral("Class"), TQueryResult::Open(db, ClassExportSql())},
      {QStringLiteral("Student"), TQueryResult::Open(db, StudentExportSql())},
      {QStringLiteral("Term"), TQueryResult::Open(db, TermExportSql(TTermExport::All, 2024))},
      {QStringLiteral("Report"), OpenStoredQuery(db, QStringLiteral("View_YearScoreExport"), 2024)},
      {QStringLiteral("Total"), OpenStoredQuery(db, QStringLiteral("View_YearScoreTotal"), 2024)},
  };
  for (const auto& [key, result] : keys)
    EXPECT_EQ(fieldsOf(LoadExportFormat(key, ExportFormatFile())), result.fieldNames())
        << key.toStdString();
  // The "Only" queries have the columns of their layouts.
  EXPECT_EQ(OpenStoredQuery(db, QStringLiteral("View_YearScoreExportOnly"), 2024).fieldNames(),
            keys[3].second.fieldNames());
  EXPECT_EQ(OpenStoredQuery(db, QStringLiteral("View_YearScoreTotalOnly"), 2024).fieldNames(),
            keys[4].second.fieldNames());
  // The upload template's order.
  EXPECT_EQ(
      Titles(LoadExportFormat(QStringLiteral("Report"), ExportFormatFile())).join(QLatin1Char(',')),
      QStringLiteral(
          "年级编号,班级编号,班级名称,学籍号,民族代码,姓名,性别,出生日期,家庭住址,身高,体重,"
          "肺活量,50米跑,立定跳远,坐位体前屈,800米跑,1000米跑,一分钟仰卧起坐,引体向上"));
}

}  // namespace
