#pragma once

#include <vector>

#include "core/card/carddata.h"

class QPagedPaintDevice;
class QWidget;
class TDatabase;

// The print preview of the selected students' registration cards, from which the teacher
// prints them or saves a PDF. A message instead when no student is selected or reading fails.
// what names the cards ("高一(1)班") in the PDF's proposed name; a PDF written is named with
// "已导出到:".
void PreviewCards(QWidget* parent, TDatabase& db, const TCardSelection& selection,
                  const QString& what = {});

// The document's name, which the print dialog proposes as the PDF's: "高一(1)班登记卡".
QString CardDocumentName(const QString& what);

// Paints the cards with a progress dialog that can stop the painting; a failure is shown as a
// message. Returns the pages painted; complete tells whether every card was painted.
int PaintCardsWithProgress(QWidget* parent, QPagedPaintDevice& device,
                           const std::vector<TCardData>& cards, bool* complete = nullptr);
