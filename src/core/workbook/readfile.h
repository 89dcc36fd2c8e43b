#pragma once

#include <QByteArray>
#include <QString>

// Larger workbook files are refused rather than read into memory.
inline constexpr qint64 kMaxWorkbookFileSize = qint64(1) << 30;

// The whole file, or TWorkbookError ("文件不存在", "无法打开文件:...").
QByteArray ReadWorkbookFile(const QString& fileName);

// A zip package holding a spreadsheet part (for a clearer message when the name says .xls).
bool LooksLikeXlsx(const QByteArray& bytes);
