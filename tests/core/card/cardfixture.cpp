/*
 * Builds a small school database for the card tests and provides helpers that read a written PDF
 * back through the pdftotext and pdfinfo tools. The TCardSchool constructor fills the database in
 * order: classes first, then each student followed by that student's year rows. All rows go
 * through AddClass, AddStudent and AddYear, which tests may call again later to add more. Each of
 * these inserts one row with named parameters bound to its arguments. The PDF helpers run an
 * external tool and return its text, one row's words or a page count for the tests to compare.
 */
#include "cardfixture.h"

#include <QRegularExpression>

// FHome is declared before FDb, so it already exists when FDb's initializer asks it for the
// database path. Swapping the two members would use FHome before it is built.
TCardSchool::TCardSchool() : FDb(FHome.file(QStringLiteral("Brenlow.db"))) {
  AddClass(QStringLiteral("C31"), QStringLiteral("高一(1)班"), 31);
  AddClass(QStringLiteral("C32"), QStringLiteral("高二(1)班"), 32);
  AddClass(QStringLiteral("C33"), QStringLiteral("高三(1)班"), 33);

  AddStudent(QStringLiteral("2021001"), QStringLiteral("王小明"), QStringLiteral("男"),
             QStringLiteral("C33"));
  // The 2022 sit-and-reach value and score are both 0, which the card shows as an untested item
  // with empty cells.
  AddYear(QStringLiteral("2021001"), 2022, {168, 85, 3900, 7.6, 2.20, 0, 3.50, 9},
          {60, 70, 70, 70, 0, 78, 70, 63.1, "及格"});
  AddYear(QStringLiteral("2021001"), 2023, {170, 72, 4200, 7.3, 2.35, 12.0, 3.40, 14},
          {80, 76, 80, 80, 80, 85, 80, 80.4, "良好"});
  AddYear(QStringLiteral("2021001"), 2024, {175, 65, 4500, 7.1, 2.45, 15.3, 3.25, 18},
          {100, 80, 85, 85, 78, 104, 105, 99.3, "优秀"});

  AddStudent(QStringLiteral("2021002"), QStringLiteral("赵敏"), QStringLiteral("女"),
             QStringLiteral("C33"));
  // Her only year is the graduation year 2024, so her graduation score is that year's total alone.
  AddYear(QStringLiteral("2021002"), 2024, {160, 50, 3000, 8.5, 1.80, 18.0, 3.55, 40},
          {100, 80, 78, 76, 85, 76, 80, 81.9, "良好"});
  AddStudent(QStringLiteral("2021003"), QStringLiteral("钱进"), QStringLiteral("男"),
             QStringLiteral("C33"));
  // His only year is 2022 and there is no 2024 row, so this leaver has no graduation score.
  AddYear(QStringLiteral("2021003"), 2022, {170, 60, 4000, 7.5, 2.30, 10.0, 3.45, 10},
          {100, 74, 76, 78, 76, 76, 76, 79.5, "及格"});

  AddStudent(QStringLiteral("2022001"), QStringLiteral("孙丽"), QStringLiteral("女"),
             QStringLiteral("C32"), QStringLiteral("2007-11-30"));
  AddYear(QStringLiteral("2022001"), 2023, {158, 48, 2800, 8.9, 1.70, 16.0, 4.05, 35},
          {100, 76, 74, 72, 80, 72, 76, 78.4, "及格"});
  AddYear(QStringLiteral("2022001"), 2024, {160, 49, 2900, 8.7, 1.75, 17.0, 3.58, 38},
          {100, 78, 76, 74, 80, 74, 78, 79.9, "及格"});

  AddStudent(QStringLiteral("2023001"), QStringLiteral("李芳"), QStringLiteral("女"),
             QStringLiteral("C31"), QStringLiteral("2008-01-09"));
  // A weight of 40 at 160 cm gives a BMI of 40 / 1.6² = 15.6; the sit-and-reach value is negative.
  AddYear(QStringLiteral("2023001"), 2024, {160, 40, 2500, 9.1, 1.66, -2.5, 4.0, 30},
          {80, 72, 70, 70, 62, 70, 72, 71.2, "及格"});
  // The single quote in the code checks that selections by code still find this student, who has
  // no year rows at all.
  AddStudent(QStringLiteral("2023'02"), QStringLiteral("周杰"), QStringLiteral("男"),
             QStringLiteral("C31"));
}

// ParentCode is always '00'.
void TCardSchool::AddClass(const QString& code, const QString& name, int grade) {
  FDb.execute(QStringLiteral("Insert Into SchoolClass(Code,ClassName,ParentCode,Grade) "
                             "Values(:Code,:Name,'00',:Grade)"),
              {{":Code", code}, {":Name", name}, {":Grade", grade}});
}

void TCardSchool::AddStudent(const QString& code, const QString& name, const QString& sex,
                             const QString& classCode, const QString& birthday) {
  // Nation is always 汉族, and the birthday is stored as passed, in the yyyy-MM-dd form of the
  // default.
  FDb.execute(QStringLiteral("Insert Into Student(Code,StudentName,Sex,Nation,Birthday,ClassCode) "
                             "Values(:Code,:Name,:Sex,'汉族',:Birthday,:Class)"),
              {{":Code", code},
               {":Name", name},
               {":Sex", sex},
               {":Birthday", birthday},
               {":Class", classCode}});
}

void TCardSchool::AddYear(const QString& code, int year, const TYearValues& v,
                          const TYearScores& s) {
  // The run value goes into M8001K as minutes.seconds, so 3.50 means 3'50. The rating arrives as
  // UTF-8 bytes and is turned into a QString.
  FDb.execute(
      QStringLiteral("Insert Into YearScore(StudentCode,ScoreYear,Height,Weight,Lung,M50,Jump,"
                     "QianQu,M8001K,OneMinute,SHW,SLung,SM5,SJ,SQ,SM8,SO,Score,ScoreGrade) "
                     "Values(:Code,:Year,:H,:W,:L,:M50,:J,:Q,:R,:O,:SHW,:SL,:SM5,:SJ,:SQ,:SM8,"
                     ":SO,:Score,:Grade)"),
      {{":Code", code},
       {":Year", year},
       {":H", v.height},
       {":W", v.weight},
       {":L", v.lung},
       {":M50", v.m50},
       {":J", v.jump},
       {":Q", v.qianQu},
       {":R", v.run},
       {":O", v.oneMinute},
       {":SHW", s.shw},
       {":SL", s.sLung},
       {":SM5", s.sm5},
       {":SJ", s.sj},
       {":SQ", s.sq},
       {":SM8", s.sm8},
       {":SO", s.so},
       {":Score", s.score},
       {":Grade", QString::fromUtf8(s.rating)}});
}

QString PdfPageText(const QString& pdf, int page) {
  // Giving -f and -l the same number limits pdftotext to that one page, and "-" sends the text to
  // standard output. The output is returned even when the tool fails.
  const TProcessResult r =
      RunProcess(QStringLiteral("pdftotext"),
                 {QStringLiteral("-layout"), QStringLiteral("-f"), QString::number(page),
                  QStringLiteral("-l"), QString::number(page), pdf, QStringLiteral("-")});
  return r.out;
}

QStringList PdfRow(const QString& pageText, const QString& title) {
  for (const QString& line : pageText.split(QLatin1Char('\n'))) {
    const QString t = line.trimmed();
    // The first line whose trimmed text begins with the title wins, so a title that is a prefix of
    // an earlier line would pick that line instead.
    if (t.startsWith(title))
      return t.mid(title.size())
          .split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
  }
  // The returned marker list never equals an expected row, and it names the missing title in the
  // failure message.
  return {QStringLiteral("<no row %1>").arg(title)};
}

int PdfPages(const QString& pdf) {
  const TProcessResult r = RunProcess(QStringLiteral("pdfinfo"), {pdf});
  const QRegularExpressionMatch m =
      QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(r.out);
  // The result is -1 when pdfinfo printed no page count, a value no test expects.
  return m.hasMatch() ? m.captured(1).toInt() : -1;
}
