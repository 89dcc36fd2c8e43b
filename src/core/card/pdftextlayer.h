#pragma once

#include <QByteArray>
#include <QSet>
#include <QStringList>

// Qt writes the text layer of a PDF's fonts (their ToUnicode maps) for the Basic Multilingual
// Plane only: a character of the CJK extensions B to G in a name is drawn, but search, copy and
// text extraction lose it. This adds such characters to the text layer of the PDF Qt wrote: each
// embedded glyph without a character is compared, byte for byte, with the glyph of each drawn
// character in each of the families; a glyph that matches gets that character. Returns the PDF
// unchanged when nothing is to be added or its layout is not the one Qt writes. Needs a
// QGuiApplication (fonts).
QByteArray AddSupplementaryText(const QByteArray& pdf, const QSet<char32_t>& drawn,
                                const QStringList& families);
