#pragma once

#include <QByteArray>
#include <QString>

// The legacy code page of the original platform is GBK (code page 936). Files it reads
// in that code page are also accepted as UTF-8 when they are valid UTF-8 (BOM or not).
QString DecodeLegacyText(const QByteArray& bytes);
QByteArray EncodeGbk(const QString& text);
QString DecodeGbk(const QByteArray& bytes);

// GBK with "?" for every character GBK cannot hold (a character outside the Basic
// Multilingual Plane counts once); replaced tells how many.
struct TGbkBytes {
  QByteArray bytes;
  int replaced = 0;
};
TGbkBytes EncodeGbkReplacing(const QString& text);

// Length of a text in GBK bytes (byte limits count these).
int GbkLength(const QString& text);

// The longest prefix of text whose GBK form has at most maxBytes bytes; never splits a character.
QString TruncateGbk(const QString& text, int maxBytes);
