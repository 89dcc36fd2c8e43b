#pragma once

#include <QString>
#include <functional>
#include <vector>

#include "core/card/carddata.h"

class QPagedPaintDevice;

// Year columns on one page; a fifth year continues on a second page.
inline constexpr int kCardYearsPerPage = 4;

// The pages that one student's card takes.
int CardPageCount(const TCardData& card);

// Told after each card; returning false stops the painting after that card.
using TCardProgress = std::function<bool(int done, int total)>;  // as TPageProgress

// Paints the cards on a printer or PDF writer, one A4 portrait page per student (a student
// with more than four years takes more). Sets the device's page layout to A4 portrait.
// Returns the number of pages painted; throws TError when the device cannot be painted on.
// Needs a QGuiApplication (fonts).
int PaintCards(QPagedPaintDevice& device, const std::vector<TCardData>& cards,
               const TCardProgress& progress = {});

// Writes the cards to a PDF file with the fonts embedded. The file is written beside and
// then swapped in, so a failure or a stop leaves an existing file as it was. Returns the
// number of pages, or 0 when stopped (nothing written); throws TError on failure and for no
// card.
int WriteCardsPdf(const QString& fileName, const std::vector<TCardData>& cards,
                  const TCardProgress& progress = {});
