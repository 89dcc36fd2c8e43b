#include <zip.h>

#include <QDateTime>
#include <QHash>
#include <QIODevice>
#include <QXmlStreamReader>
#include <memory>

#include "workbook/cfb.h"
#include "workbook/messages.h"
#include "workbook/readfile.h"
#include "workbook/workbook.h"

// The XML workbook: the package's relationships lead from the root to workbook.xml, from it to
// the first worksheet and to the shared strings; cells are streamed out of the zip entry.

namespace {

constexpr qint64 kMaxSmallPart = qint64(16) << 20;
constexpr qint64 kMaxSharedStrings = qint64(256) << 20;
constexpr qint64 kMaxSheetPart = qint64(1) << 30;

[[noreturn]] void Fail(const char* text) { throw TWorkbookError(QString::fromUtf8(text)); }

struct TZipCloser {
  void operator()(zip_t* z) const { zip_discard(z); }
};
using TZip = std::unique_ptr<zip_t, TZipCloser>;

// One zip entry as a device, so that a large sheet never sits in memory as a whole. Reading
// stops with an error beyond `limit` bytes (a zip bomb).
class TZipEntryDevice : public QIODevice {
 public:
  TZipEntryDevice(zip_file_t* file, qint64 limit) : FFile(file), FLimit(limit) {
    open(QIODevice::ReadOnly);
  }
  ~TZipEntryDevice() override { zip_fclose(FFile); }
  bool isSequential() const override { return true; }
  bool failed() const { return FFailed; }
  bool overLimit() const { return FRead > FLimit; }

 protected:
  qint64 readData(char* data, qint64 maxSize) override {
    const zip_int64_t n = zip_fread(FFile, data, zip_uint64_t(maxSize));
    if (n < 0 || (FRead += n) > FLimit) {
      FFailed = true;
      return -1;
    }
    return n;
  }
  qint64 writeData(const char*, qint64) override { return -1; }

 private:
  zip_file_t* FFile;
  qint64 FLimit;
  qint64 FRead = 0;
  bool FFailed = false;
};

// Decodes the _xHHHH_ escapes that OOXML strings use for characters XML cannot carry.
QString DecodeEscapes(QString s) {
  if (!s.contains(QLatin1String("_x"))) return s;
  QString out;
  out.reserve(s.size());
  for (qsizetype i = 0; i < s.size(); ++i) {
    if (s[i] == u'_' && i + 6 < s.size() && s[i + 1] == u'x' && s[i + 6] == u'_') {
      bool ok = false;
      const uint code = QStringView(s).mid(i + 2, 4).toUInt(&ok, 16);
      if (ok) {
        out += QChar(char16_t(code));
        i += 6;
        continue;
      }
    }
    out += s[i];
  }
  return out;
}

// Part names are zip entry names: no leading slash, "." and ".." resolved.
QString ResolvePart(const QString& baseDir, const QString& target) {
  const QString joined = target.startsWith(QLatin1Char('/')) ? target : baseDir + target;
  QStringList parts;
  for (const QString& p : joined.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
    if (p == QLatin1String(".")) continue;
    if (p == QLatin1String("..")) {
      if (!parts.isEmpty()) parts.removeLast();
      continue;
    }
    parts << p;
  }
  return parts.join(QLatin1Char('/'));
}

QString DirOf(const QString& part) { return part.left(part.lastIndexOf(QLatin1Char('/')) + 1); }

struct TRelationship {
  QString type;
  QString target;  // resolved part name
};

class TXlsxReader {
 public:
  explicit TXlsxReader(const QByteArray& bytes) : FBytes(bytes) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* src =
        zip_source_buffer_create(FBytes.constData(), zip_uint64_t(FBytes.size()), 0, &error);
    if (!src) Fail(WorkbookText::NotWorkbook);
    zip_t* z = zip_open_from_source(src, ZIP_RDONLY, &error);
    zip_error_fini(&error);
    if (!z) {
      zip_source_free(src);
      Fail(WorkbookText::NotWorkbook);
    }
    FZip.reset(z);
  }

  bool hasWorkbookPart() const { return exists(workbookPart()); }

  TSheet read() {
    const QString workbook = workbookPart();
    if (!exists(workbook)) Fail(WorkbookText::NotWorkbook);

    const QStringList sheetIds = sheetRelationshipIds(workbook);
    const QHash<QString, TRelationship> rels = relationshipMap(workbook);
    QString sheetPart;
    for (const QString& id : sheetIds) {
      const auto it = rels.find(id);
      if (it != rels.end() && it->type.endsWith(QLatin1String("/worksheet"))) {
        sheetPart = it->target;
        break;
      }
    }
    if (sheetPart.isEmpty()) Fail(WorkbookText::NoWorksheet);
    for (const auto& rel : rels)
      if (rel.type.endsWith(QLatin1String("/sharedStrings"))) readSharedStrings(rel.target);
    return readSheet(sheetPart);
  }

 private:
  QString workbookPart() const {
    for (const auto& rel : relationships(QString()))
      if (rel.type.endsWith(QLatin1String("/officeDocument"))) return rel.target;
    return QStringLiteral("xl/workbook.xml");
  }

  bool exists(const QString& part) const {
    return zip_name_locate(FZip.get(), part.toUtf8().constData(), ZIP_FL_NOCASE) >= 0;
  }

  std::unique_ptr<TZipEntryDevice> openPart(const QString& part, qint64 limit) const {
    zip_file_t* f = zip_fopen(FZip.get(), part.toUtf8().constData(), ZIP_FL_NOCASE);
    if (!f) {
      const int code = zip_error_code_zip(zip_get_error(FZip.get()));
      if (code == ZIP_ER_NOPASSWD || code == ZIP_ER_WRONGPASSWD || code == ZIP_ER_ENCRNOTSUPP)
        Fail(WorkbookText::Encrypted);
      if (code == ZIP_ER_NOENT) return nullptr;
      Fail(WorkbookText::Damaged);
    }
    return std::make_unique<TZipEntryDevice>(f, limit);
  }

  static void check(const QXmlStreamReader& xml, const TZipEntryDevice& dev) {
    if (dev.overLimit()) Fail(WorkbookText::TooLarge);
    if (xml.hasError() || dev.failed()) Fail(WorkbookText::Damaged);
  }

  // Relationships of a part ("" for the package): id -> type and resolved target.
  QHash<QString, TRelationship> relationshipMap(const QString& part) const {
    QHash<QString, TRelationship> out;
    const QString dir = DirOf(part);
    const QString relsPart =
        dir + QLatin1String("_rels/") + part.mid(dir.size()) + QLatin1String(".rels");
    auto dev = openPart(relsPart, kMaxSmallPart);
    if (!dev) return out;
    QXmlStreamReader xml(dev.get());
    while (!xml.atEnd()) {
      if (xml.readNext() != QXmlStreamReader::StartElement ||
          xml.name() != QLatin1String("Relationship"))
        continue;
      const auto a = xml.attributes();
      if (a.value(QLatin1String("TargetMode")) == QLatin1String("External")) continue;
      out.insert(a.value(QLatin1String("Id")).toString(),
                 {a.value(QLatin1String("Type")).toString(),
                  ResolvePart(dir, a.value(QLatin1String("Target")).toString())});
    }
    check(xml, *dev);
    return out;
  }

  std::vector<TRelationship> relationships(const QString& part) const {
    std::vector<TRelationship> out;
    for (const auto& r : relationshipMap(part)) out.push_back(r);
    return out;
  }

  // The relationship ids of <sheet> elements, in workbook order.
  QStringList sheetRelationshipIds(const QString& workbook) const {
    auto dev = openPart(workbook, kMaxSmallPart);
    if (!dev) Fail(WorkbookText::NotWorkbook);
    QXmlStreamReader xml(dev.get());
    QStringList ids;
    while (!xml.atEnd()) {
      if (xml.readNext() != QXmlStreamReader::StartElement || xml.name() != QLatin1String("sheet"))
        continue;
      for (const auto& a : xml.attributes())
        if (a.name() == QLatin1String("id")) ids << a.value().toString();
    }
    check(xml, *dev);
    return ids;
  }

  // The text of an <si> or <is> element: every <t>, phonetic runs left out.
  QString stringItem(QXmlStreamReader& xml) {
    QString text;
    int depth = 1;
    while (depth > 0 && !xml.atEnd()) {
      const auto token = xml.readNext();
      if (token == QXmlStreamReader::StartElement) {
        if (xml.name() == QLatin1String("t")) {
          text += xml.readElementText(QXmlStreamReader::IncludeChildElements);
        } else if (xml.name() == QLatin1String("rPh")) {
          xml.skipCurrentElement();
        } else {
          ++depth;
        }
      } else if (token == QXmlStreamReader::EndElement) {
        --depth;
      }
    }
    return DecodeEscapes(std::move(text));
  }

  void readSharedStrings(const QString& part) {
    auto dev = openPart(part, kMaxSharedStrings);
    if (!dev) return;
    QXmlStreamReader xml(dev.get());
    while (!xml.atEnd()) {
      if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("si")) {
        if (qint64(FStrings.size()) >= TSheet::kMaxCellSlots) Fail(WorkbookText::TooLarge);
        FStrings.push_back(stringItem(xml));
      }
    }
    check(xml, *dev);
  }

  // "B12" -> column 1, row 11; false when it is not a cell reference.
  static bool ParseRef(QStringView ref, int& col, int& row) {
    qsizetype i = 0;
    int c = 0;
    while (i < ref.size() && ref[i] >= u'A' && ref[i] <= u'Z' && c <= TSheet::kMaxColumns)
      c = c * 26 + (ref[i++].unicode() - 'A' + 1);
    int r = 0;
    const qsizetype digits = i;
    while (i < ref.size() && ref[i] >= u'0' && ref[i] <= u'9' && r <= TSheet::kMaxRows)
      r = r * 10 + (ref[i++].unicode() - '0');
    if (c == 0 || i != ref.size() || i == digits || r == 0) return false;
    col = c - 1;
    row = r - 1;
    return true;
  }

  TCell makeCell(QStringView type, QString value, bool hasValue) {
    TCell cell;
    if (type == QLatin1String("inlineStr")) {
      cell.kind = TCell::TKind::Text;
      cell.text = std::move(value);
      return cell;
    }
    if (!hasValue) return cell;
    if (type == QLatin1String("s")) {
      bool ok = false;
      const qulonglong index = QStringView(value).trimmed().toULongLong(&ok);
      if (!ok || index >= FStrings.size()) Fail(WorkbookText::Damaged);
      cell.kind = TCell::TKind::Text;
      cell.text = FStrings[index];
    } else if (type == QLatin1String("str")) {
      cell.kind = TCell::TKind::Text;
      cell.text = DecodeEscapes(std::move(value));
    } else if (type == QLatin1String("b")) {
      cell.kind = TCell::TKind::Bool;
      cell.number =
          value.trimmed() == QLatin1String("1") || value.trimmed() == QLatin1String("true");
    } else if (type == QLatin1String("e")) {
      cell.kind = TCell::TKind::Error;
      cell.text = std::move(value);
    } else if (type == QLatin1String("d")) {
      // Dates as ISO text read as the serial number a spreadsheet program stores.
      const QDateTime dt = QDateTime::fromString(value.trimmed(), Qt::ISODate);
      if (dt.isValid()) {
        const QDateTime epoch(QDate(1899, 12, 30), QTime(0, 0), dt.timeSpec());
        cell.kind = TCell::TKind::Number;
        cell.number = double(epoch.msecsTo(dt)) / 86400000.0;
      } else {
        cell.kind = TCell::TKind::Text;
        cell.text = std::move(value);
      }
    } else {
      bool ok = false;
      const double v = QStringView(value).trimmed().toDouble(&ok);
      if (ok) {
        cell.kind = TCell::TKind::Number;
        cell.number = v;
      } else if (!value.trimmed().isEmpty()) {
        cell.kind = TCell::TKind::Text;
        cell.text = std::move(value);
      }
    }
    return cell;
  }

  TSheet readSheet(const QString& part) {
    auto dev = openPart(part, kMaxSheetPart);
    if (!dev) Fail(WorkbookText::Damaged);
    QXmlStreamReader xml(dev.get());
    TSheet sheet;
    int row = -1, col = -1;
    bool inData = false;
    while (!xml.atEnd()) {
      const auto token = xml.readNext();
      if (token == QXmlStreamReader::EndElement && xml.name() == QLatin1String("sheetData")) break;
      if (token != QXmlStreamReader::StartElement) continue;
      const QStringView name = xml.name();
      if (!inData) {
        inData = name == QLatin1String("sheetData");
        continue;
      }
      if (name == QLatin1String("row")) {
        bool ok = false;
        const int r = xml.attributes().value(QLatin1String("r")).toInt(&ok);
        row = ok && r >= 1 && r <= TSheet::kMaxRows ? r - 1 : row + 1;
        col = -1;
        continue;
      }
      if (name != QLatin1String("c")) {
        xml.skipCurrentElement();
        continue;
      }
      if (row < 0) row = 0;
      QString type = QStringLiteral("n");
      int refCol = -1, refRow = -1;
      for (const auto& a : xml.attributes()) {
        if (a.name() == QLatin1String("r")) {
          if (!ParseRef(a.value(), refCol, refRow)) refCol = refRow = -1;
        } else if (a.name() == QLatin1String("t")) {
          type = a.value().toString();
        }
      }
      if (refCol >= 0) {
        col = refCol;
        row = refRow;
      } else {
        ++col;
      }
      QString value;
      bool hasValue = false;
      while (!xml.atEnd()) {
        const auto t = xml.readNext();
        if (t == QXmlStreamReader::EndElement) break;  // </c>
        if (t != QXmlStreamReader::StartElement) continue;
        if (xml.name() == QLatin1String("v")) {
          value = xml.readElementText(QXmlStreamReader::IncludeChildElements);
          hasValue = true;
        } else if (xml.name() == QLatin1String("is")) {
          value = stringItem(xml);
          hasValue = true;
        } else {
          xml.skipCurrentElement();
        }
      }
      if (row >= TSheet::kMaxRows || col >= TSheet::kMaxColumns) Fail(WorkbookText::Damaged);
      TCell cell = makeCell(type, std::move(value), hasValue);
      if (cell.kind != TCell::TKind::Empty) sheet.setCell(row, col, std::move(cell));
    }
    check(xml, *dev);
    return sheet;
  }

  const QByteArray FBytes;
  TZip FZip;
  std::vector<QString> FStrings;
};

}  // namespace

bool LooksLikeXlsx(const QByteArray& bytes) {
  try {
    TXlsxReader reader(bytes);
    return reader.hasWorkbookPart();
  } catch (const TWorkbookError&) {
    return false;
  }
}

TSheet ReadXlsxBytes(const QByteArray& bytes) {
  if (TCfbReader::isCompoundFile(bytes)) {
    // Password-protected .xlsx files are compound files holding the encrypted package.
    const TCfbReader cfb(bytes);
    if (cfb.hasStream(QStringLiteral("EncryptedPackage"))) Fail(WorkbookText::Encrypted);
    if (cfb.hasStream(QStringLiteral("Workbook")) || cfb.hasStream(QStringLiteral("Book")))
      Fail(WorkbookText::BinaryNamedXml);
    Fail(WorkbookText::NotWorkbook);
  }
  if (!bytes.startsWith("PK")) Fail(WorkbookText::NotWorkbook);
  return TXlsxReader(bytes).read();
}
