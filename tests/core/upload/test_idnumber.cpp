#include <gtest/gtest.h>

#include "core/common/idnumber.h"
#include "printers.h"

namespace {

struct TIdCase {
  const char* id;
  bool lengthValid;
  bool checkValid;     // the check character rule (18 characters only)
  const char* birth;   // yyyy-MM-dd, or "" when no real date
  const char* region;  // the six digits, or ""
};

// Check characters 0-9 and X were worked out by hand from the MOD 11-2 weights.
const TIdCase kCases[] = {
    {"110101200805010040", true, true, "2008-05-01", "110101"},
    {"110101200805010091", true, true, "2008-05-01", "110101"},
    {"110101200805010032", true, true, "2008-05-01", "110101"},
    {"110101200805010083", true, true, "2008-05-01", "110101"},
    {"110101200805010024", true, true, "2008-05-01", "110101"},
    {"110101200805010075", true, true, "2008-05-01", "110101"},
    {"110101200805010016", true, true, "2008-05-01", "110101"},
    {"110101200805010067", true, true, "2008-05-01", "110101"},
    {"110101200805010008", true, true, "2008-05-01", "110101"},
    {"110101200805010059", true, true, "2008-05-01", "110101"},
    {"11010120080501018X", true, true, "2008-05-01", "110101"},
    {"11010120080501018x", true, true, "2008-05-01", "110101"},
    {"11010519491231002X", true, true, "1949-12-31", "110105"},
    // wrong check character, date still readable
    {"110101200805010041", true, false, "2008-05-01", "110101"},
    {"110101200805010018", true, false, "2008-05-01", "110101"},
    // 29 February: a leap year and a common year
    {"110101200802290040", true, true, "2008-02-29", "110101"},
    {"110101200402290041", true, true, "2004-02-29", "110101"},
    {"110101200702290019", true, true, "", "110101"},
    {"110101200813010016", true, true, "", "110101"},
    // 15 digits: the year is 19YY
    {"110101880229123", true, false, "1988-02-29", "110101"},
    {"110101870229123", true, false, "", "110101"},
    {"11010188022912X", false, false, "", ""},
    // lengths
    {"", false, false, "", ""},
    {"11010120080501004", false, false, "", ""},
    {"1101012008050100400", false, false, "", ""},
    {"1101012008050100", false, false, "", ""},
    // 18 characters that are not all digits: the length holds, nothing else does
    {"1101012008A5010040", true, false, "", "110101"},
    {"ABCDEF200805010040", true, false, "2008-05-01", ""},
    {"110101 00805010040", true, false, "", "110101"},
};

}  // namespace

TEST(IdNumber, TableOfNumbers) {
  for (const TIdCase& c : kCases) {
    const QString id = QString::fromUtf8(c.id);
    SCOPED_TRACE(c.id);
    EXPECT_EQ(IdNumberLengthValid(id), c.lengthValid);
    EXPECT_EQ(IdCheckCharacterValid(id), c.checkValid);
    const QDate birth = IdBirthDate(id);
    EXPECT_EQ(birth.isValid() ? birth.toString(QStringLiteral("yyyy-MM-dd")) : QString(),
              QString::fromUtf8(c.birth));
    EXPECT_EQ(IdRegionCode(id), QString::fromUtf8(c.region));
  }
}

TEST(IdNumber, CheckCharacterOfSeventeenDigits) {
  EXPECT_EQ(IdCheckCharacter(QStringLiteral("11010519491231002")), QLatin1Char('X'));
  EXPECT_EQ(IdCheckCharacter(QStringLiteral("11010120080501004")), QLatin1Char('0'));
  EXPECT_TRUE(IdCheckCharacter(QStringLiteral("1101012008050100")).isNull());
  EXPECT_TRUE(IdCheckCharacter(QStringLiteral("1101012008050100X")).isNull());
}
