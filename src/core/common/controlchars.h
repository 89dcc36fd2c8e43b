#pragma once

#include <QString>
#include <QStringView>

// Characters that cannot be shown in a code or a name: the C0 and C1 control characters
// (tab and line feed among them), DEL and the Unicode line and paragraph separators. In a
// stored code or name they split the rows of tab-separated and line-based outputs.
bool IsControlCharacter(QChar c);
bool HasControlCharacter(QStringView text);

// The text with every such character replaced by a space, for one field of a line.
QString OneLineField(const QString& text);

// An SQL condition true when the text of `column` (an expression) holds such a character.
QString ControlCharacterCondition(const QString& column);
