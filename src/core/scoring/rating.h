#pragma once

#include <QString>
#include <QStringView>
#include <array>
#include <cstdint>
#include <optional>

// The rating of a total (or of an item's score): compared as a value, shown as its text.
enum class TRating : std::uint8_t { Failed, Pass, Good, Excellent };

// The four ratings, best first, as the reports list them.
inline constexpr std::array<TRating, 4> kRatingsBestFirst = {TRating::Excellent, TRating::Good,
                                                             TRating::Pass, TRating::Failed};

// "优秀", "良好", "及格", "不及格": one shared text per rating.
const QString& RatingText(TRating rating);
// The rating of a stored text, or none for a text no calculator writes.
std::optional<TRating> RatingOfText(QStringView text);
// The rating of a total in shown tenths: from 90.0, 80.0 and 60.0.
TRating RatingOfTenths(long long tenths);
