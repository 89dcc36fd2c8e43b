#pragma once

#include <QString>
#include <cstdint>
#include <vector>

// One column of an export, as the export format file describes it.
struct TExportFormat {
  QString Field;           // the query column it is meant for; columns pair up by position
  QString Title;           // title cell text
  std::int16_t Width = 0;  // 1/256 of a character; 0 or less keeps the default width
  QString Format;          // format letters
};

using TExportFormats = std::vector<TExportFormat>;

// "exportformat.json" of the application folder.
QString ExportFormatFile();

// The columns of the first item whose "Item" equals exportKey ignoring ASCII letter case.
// Throws TError: "无法找到导出格式文件", "读取导出格式文件发生错误", "未找到导出格式配置",
// or "导出格式文件格式错误:..." when the file is not the expected JSON.
TExportFormats LoadExportFormat(const QString& exportKey, const QString& fileName);
// The same from the file's bytes (GBK, or UTF-8 with or without byte-order mark).
TExportFormats ParseExportFormat(const QString& exportKey, const QByteArray& bytes);
