/*
 * Turns fields into CSV lines and writes them as GBK in one all-or-nothing save, returning how
 * many characters GBK could not hold.
 */
#include "core/common/csv.h"

#include "core/common/error.h"
#include "core/common/savefile.h"
#include "core/common/textcodec.h"

QString CsvField(const QString& value) {
  if (!value.contains(QLatin1Char(',')) && !value.contains(QLatin1Char('"')) &&
      !value.contains(QLatin1Char('\r')) && !value.contains(QLatin1Char('\n')))
    return value;
  QString quoted = value;
  quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
  return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QString CsvLine(const QStringList& fields) {
  QStringList cells;
  cells.reserve(fields.size());
  for (const QString& f : fields) cells << CsvField(f);
  return cells.join(QLatin1Char(','));
}

int WriteCsvFile(const QString& fileName, const QStringList& lines) {
  QString text;
  // Every line, the last one too, ends with CR LF.
  for (const QString& line : lines) text += line + QStringLiteral("\r\n");
  const TGbkBytes gbk = EncodeGbkReplacing(text);
  TSaveFile file(fileName);
  // A failed open, a write shorter than the encoded bytes or a failed commit all throw.
  if (!file.open(QIODevice::WriteOnly) || file.write(gbk.bytes) != gbk.bytes.size() ||
      !file.commit())
    throw TError(QStringLiteral("保存文件%1失败:%2").arg(fileName, file.errorString()));
  return gbk.replaced;
}

QString CsvReplacedText(int count) {
  return QStringLiteral("有%1个字符无法用GBK编码保存,已写为\"?\"").arg(count);
}
