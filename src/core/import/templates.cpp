/*
 * Writes one .xls per entry of ImportTemplates into a folder, each file holding only a header row
 * built from the column list of the matching import layout. LayoutOf turns a template's kind into
 * its layout, and IsTextColumn picks the columns that get text format. WriteImportTemplates first
 * makes sure the folder exists, then writes the files in table order and collects their paths.
 */
#include "core/import/templates.h"

#include <QDir>

#include "core/import/importreader.h"
#include "core/workbook/workbook.h"

namespace {

// Columns whose values are codes or long digit strings, kept as text in the template.
bool IsTextColumn(const QString& column) {
  // Built once on first call; a column is matched by exact header text.
  static const QStringList text = {QStringLiteral("班级编号"), QStringLiteral("学号"),
                                   QStringLiteral("班级代码"), QStringLiteral("身份证号"),
                                   QStringLiteral("批准日期")};
  return text.contains(column);
}

const TImportLayout& LayoutOf(const QString& kind) {
  if (kind == QLatin1String("classes")) return ClassLayout();
  if (kind == QLatin1String("students")) return StudentLayout();
  if (kind == QLatin1String("exemptions")) return ExemptionLayout();
  // Any kind not named above, "scores" and "retests" among them, gets ScoreLayout, so those two
  // templates have the same columns.
  return ScoreLayout();
}

}  // namespace

const std::vector<TImportTemplate>& ImportTemplates() {
  static const std::vector<TImportTemplate> templates = {
      {QStringLiteral("班级资料导入模板.xls"), QStringLiteral("classes")},
      {QStringLiteral("学生导入模板.xls"), QStringLiteral("students")},
      {QStringLiteral("成绩导入模板.xls"), QStringLiteral("scores")},
      {QStringLiteral("免测缓测导入模板.xls"), QStringLiteral("exemptions")},
      {QStringLiteral("补测成绩导入模板.xls"), QStringLiteral("retests")},
  };
  return templates;
}

QStringList WriteImportTemplates(const QString& dir) {
  // mkpath also succeeds when the folder already exists; a failure throws before any file is
  // written.
  if (!QDir().mkpath(dir)) throw TError(QStringLiteral("无法创建文件夹:%1").arg(dir));
  QStringList written;
  for (const TImportTemplate& t : ImportTemplates()) {
    const TImportLayout& layout = LayoutOf(t.kind);
    TXlsWriter writer;
    writer.setSheetName(QStringLiteral("Sheet1"));
    for (int c = 0; c < layout.columns.size(); ++c) {
      const QString& name = layout.columns.at(c);
      // 身份证号 gets a fixed width of 22; any other column gets twice its name length plus 2, never
      // below 10, so a 2-character name gives max(10, 6) = 10 and a 6-character name gives 14.
      writer.setColumnWidth(
          c, name == QLatin1String("身份证号") ? 22 : qMax(10, int(name.size()) * 2 + 2));
      if (IsTextColumn(name)) writer.setColumnTextFormat(c);
      writer.writeText(0, c, name);
    }
    const QString file = QDir(dir).filePath(t.fileName);
    writer.save(file);
    written << file;
  }
  return written;
}
