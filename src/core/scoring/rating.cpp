/*
 * Maps ratings to their shared texts and back, and rates a total given in tenths.
 */
#include "core/scoring/rating.h"

const QString& RatingText(TRating rating) {
  static const QString kTexts[] = {QStringLiteral("不及格"), QStringLiteral("及格"),
                                   QStringLiteral("良好"), QStringLiteral("优秀")};
  // Listed in the enum's order, Failed first, so the rating's value indexes them.
  return kTexts[std::size_t(rating)];
}

std::optional<TRating> RatingOfText(QStringView text) {
  for (const TRating r : kRatingsBestFirst)
    if (text == RatingText(r)) return r;
  return std::nullopt;
}

TRating RatingOfTenths(long long tenths) {
  // Example: 89.5 is 895 tenths, below 900, so it rates Good.
  if (tenths >= 900) return TRating::Excellent;
  if (tenths >= 800) return TRating::Good;
  if (tenths >= 600) return TRating::Pass;
  return TRating::Failed;
}
