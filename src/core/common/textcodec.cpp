/*
 * Converts between QString and GBK bytes with Qt's string codecs, falling back to the local 8-bit
 * encoding when no GBK codec is available. It also decodes legacy files that may be UTF-8, and
 * measures or cuts text by its GBK byte length.
 */
#include "core/common/textcodec.h"

#include <QStringDecoder>
#include <QStringEncoder>

QString DecodeGbk(const QByteArray& bytes) {
  QStringDecoder decoder("GBK");
  if (!decoder.isValid()) return QString::fromLocal8Bit(bytes);
  return decoder.decode(bytes);
}

QByteArray EncodeGbk(const QString& text) {
  QStringEncoder encoder("GBK");
  if (!encoder.isValid()) return text.toLocal8Bit();
  return encoder.encode(text);
}

TGbkBytes EncodeGbkReplacing(const QString& text) {
  QStringEncoder encoder("GBK");
  // With the local fallback nothing is counted, so replaced stays 0.
  if (!encoder.isValid()) return {text.toLocal8Bit(), 0};
  TGbkBytes out{encoder.encode(text), 0};
  // The usual case needs only this single pass; the loop below runs only when some character
  // failed.
  if (!encoder.hasError()) return out;
  // Rare: character by character, so that each one GBK lacks becomes exactly one "?".
  out.bytes.clear();
  for (qsizetype i = 0; i < text.size();) {
    // A valid surrogate pair is encoded as one unit, so a character outside the Basic Multilingual
    // Plane gives one '?' and not two.
    const qsizetype n =
        text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate() ? 2
                                                                                               : 1;
    QStringEncoder one("GBK");
    const QByteArray bytes = one.encode(QStringView(text).mid(i, n));
    // An encoder that produces no bytes for a character is treated as failing too.
    if (one.hasError() || bytes.isEmpty()) {
      out.bytes += '?';
      ++out.replaced;
    } else {
      out.bytes += bytes;
    }
    i += n;
  }
  return out;
}

QString DecodeLegacyText(const QByteArray& bytes) {
  if (bytes.startsWith("\xEF\xBB\xBF")) return QString::fromUtf8(bytes.mid(3));
  // With a stateless decoder, any byte sequence that is not valid UTF-8 sets hasError, and the
  // whole text is then decoded as GBK.
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString text = utf8.decode(bytes);
  if (!utf8.hasError()) return text;
  return DecodeGbk(bytes);
}

int GbkLength(const QString& text) {
  int n = 0;
  // Each UTF-16 unit counts 1 below 0x80 and 2 otherwise; "ab中" gives 1+1+2 = 4.
  for (QChar c : text) n += c.unicode() < 0x80 ? 1 : 2;
  return n;
}

QString TruncateGbk(const QString& text, int maxBytes) {
  int n = 0;
  int i = 0;
  for (; i < text.size(); ++i) {
    const QChar c = text.at(i);
    int w = c.unicode() < 0x80 ? 1 : 2;
    // A surrogate pair is one character; GB18030 would take four bytes, GBK cannot hold it.
    if (c.isHighSurrogate() && i + 1 < text.size()) w = 4;
    // For "中a" with maxBytes 2, '中' fits (n=2), then 'a' would make 3, so "中" is returned.
    if (n + w > maxBytes) break;
    n += w;
    if (w == 4) ++i;
  }
  return text.left(i);
}
