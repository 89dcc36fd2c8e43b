#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// Codes (class, student, identity numbers) compare as the schema's NOCASE collation compares
// them: ASCII letters without regard to case, everything else as it is. The key of a code for
// hashing, matching and ordering is the code with its ASCII capitals made small, so keys also
// sort as the database sorts the codes.
QString CodeKey(const QString& code);
// The same for a code read as UTF-8 bytes.
QByteArray CodeKey(QByteArrayView utf8);
