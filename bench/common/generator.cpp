/*
 * Builds a made-up school inside an existing database. GenerateHome copies the delivered files
 * into the folder and opens its database; GenerateSchool then reads that database's standard
 * limits, grade names, region codes and nations. It inserts the classes first, then each student
 * with one or two term results, through three prepared statements inside one transaction. Each
 * measured value comes from placing the student's item ability on the level scale of the standard
 * rows for that sex and grade, then interpolating. All draws come from one engine in a fixed
 * order, so adding or moving a draw changes every later student.
 */
#include "generator.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <vector>

#include "core/common/error.h"
#include "core/data/database.h"
#include "core/scoring/calc.h"
#include "core/terms/terms.h"

namespace {

// The limits of one sex and grade, best level (100) first, ten-point level last.
struct TLimits {
  std::vector<double> lung, bodyUp, jump, qianQu, m50, runSeconds;
};

// The standard stores runs as minutes.seconds. Rounding to hundredths turns 3.45 into 345, which
// gives 3*60+45 = 225 seconds.
double Seconds(double minSec) {
  const long hundredths = std::lround(minSec * 100);
  return double(hundredths / 100 * 60 + hundredths % 100);
}

// Rows are keyed by (Sex, StudentGrade) and appended in ID order, so the standard must list each
// group from the best level to the worst. A group with fewer than two rows throws, because AtLevel
// reads limits[1] and limits[n-2].
std::map<std::pair<int, int>, TLimits> ReadLimits(TDatabase& db) {
  std::map<std::pair<int, int>, TLimits> out;
  TStatement st = db.prepare(QStringLiteral(
      "Select Sex,StudentGrade,Lung,BodyUp,Jump,QianQu,M50,M1000 From Standard Order By ID"));
  while (st.step()) {
    TLimits& l = out[{int(st.integer(0)), int(st.integer(1))}];
    l.lung.push_back(st.real(2));
    l.bodyUp.push_back(st.real(3));
    l.jump.push_back(st.real(4));
    l.qianQu.push_back(st.real(5));
    l.m50.push_back(st.real(6));
    l.runSeconds.push_back(Seconds(st.real(7)));
  }
  for (const auto& [key, l] : out)
    if (l.lung.size() < 2) throw TError(QStringLiteral("评分标准不完整"));
  return out;
}

// A value at level position x: 0 is the 100-point limit, 1 the 95-point limit, ... the last
// index the 10-point limit; beyond the last index below it, below 0 beyond the best limit by
// bonusUnit per step.
double AtLevel(const std::vector<double>& limits, double x, double bonusUnit) {
  const int n = int(limits.size());
  // Times grow as results get worse, so for them worse is +1. For example, m50 limits {7.0, 7.2,
  // 7.5} with bonus 0.1 give 6.8 at x=-2, 7.35 at x=1.5 (interpolated) and 7.8 at x=3 (the last
  // step's slope extended).
  const double worse = limits[1] > limits[0] ? 1.0 : -1.0;  // direction of a worse result
  if (x < 0) return limits[0] + x * bonusUnit * worse;
  if (x >= n - 1) return limits[n - 1] + (x - (n - 1)) * (limits[n - 1] - limits[n - 2]);
  const int i = int(std::floor(x));
  return limits[i] + (x - i) * (limits[i + 1] - limits[i]);
}

// Rounds by scaling, so Round(1.234, 2) gives 1.23.
double Round(double v, int decimals) {
  const double f = std::pow(10.0, decimals);
  return std::round(v * f) / f;
}

struct TStudentTerm {
  double height, weight, lung, m50, jump, qianQu, run, oneMinute;
};

// Each distribution is built anew per call, so no state but the engine carries between draws. Int
// includes both bounds.
class TRandom {
 public:
  explicit TRandom(unsigned seed) : FEngine(seed) {}
  double Normal(double mean, double sd) {
    return std::normal_distribution<double>(mean, sd)(FEngine);
  }
  double Uniform(double a, double b) {
    return std::uniform_real_distribution<double>(a, b)(FEngine);
  }
  int Int(int a, int b) { return std::uniform_int_distribution<int>(a, b)(FEngine); }
  bool Chance(double p) { return Uniform(0, 1) < p; }

 private:
  std::mt19937 FEngine;
};

// Item level positions of one student: a shared fitness plus item noise, centred near the
// 74-point level so that most results pass and every band is reached.
struct TAbility {
  double item[6];
};

TAbility MakeAbility(TRandom& rnd) {
  const double fitness = rnd.Normal(0, 1);
  TAbility a{};
  // A lower position is a better result. A fitness of +1 moves all six items 2.5 positions toward
  // the best limit, but the item noise (sd 3.5) is larger, so one student's items still differ
  // widely.
  for (double& x : a.item) x = 7.0 - 2.5 * fitness + rnd.Normal(0, 3.5);
  return a;
}

TStudentTerm MakeTerm(TRandom& rnd, const TLimits& l, bool male, const TAbility& a, double height,
                      double bmi) {
  TStudentTerm t{};
  t.height = Round(height, 1);
  // Height is in centimetres, so BMI 20 at 170 cm gives 20*1.7*1.7 = 57.8 kg.
  t.weight = Round(bmi * (height / 100) * (height / 100), 1);
  t.lung = std::max(500.0, std::round(AtLevel(l.lung, a.item[0], 120)));
  t.oneMinute = std::max(0.0, std::round(AtLevel(l.bodyUp, a.item[1], male ? 2.0 : 2.5)));
  t.jump = std::max(0.5, Round(AtLevel(l.jump, a.item[2], 0.05), 2));
  t.qianQu = Round(AtLevel(l.qianQu, a.item[3], 2.0), 1);
  if (t.qianQu == 0) t.qianQu = 0.1;  // 0 would read as not tested
  t.m50 = std::max(5.0, Round(AtLevel(l.m50, a.item[4], 0.1), 1));
  const double seconds = std::max(120.0, std::round(AtLevel(l.runSeconds, a.item[5], 8.0)));
  // Turns seconds back into minutes.seconds: 225 s becomes 3 + 45/100 = 3.45. The Round on the
  // next line removes the floating-point remainder.
  t.run = std::floor(seconds / 60) + std::fmod(seconds, 60) / 100;
  t.run = Round(t.run, 2);
  // About one result in a hundred is missing: not tested.
  for (double* v : {&t.lung, &t.oneMinute, &t.jump, &t.qianQu, &t.m50, &t.run})
    if (rnd.Chance(0.01)) *v = 0;
  // Height and weight go missing together.
  if (rnd.Chance(0.005)) t.height = t.weight = 0;
  return t;
}

const char* const kSurnames[] = {"王", "李", "张", "刘", "陈", "杨", "黄", "赵", "吴", "周",
                                 "徐", "孙", "马", "朱", "胡", "郭", "何", "高", "林", "罗",
                                 "郑", "梁", "谢", "宋", "唐", "许", "韩", "冯", "邓", "曹"};
const char* const kGiven[] = {"伟", "芳", "娜", "敏", "静", "丽", "强", "磊", "军", "洋",
                              "勇", "艳", "杰", "娟", "涛", "明", "超", "秀", "霞", "平",
                              "刚", "桂", "英", "华", "文", "玉", "婷", "鑫", "宇", "浩",
                              "欣", "怡", "子", "轩", "梓", "涵", "博", "睿", "晨", "佳"};

QString MakeName(TRandom& rnd) {
  QString name = QString::fromUtf8(kSurnames[rnd.Int(0, std::size(kSurnames) - 1)]);
  // About 70% of names get two given characters, the rest one.
  const int given = rnd.Chance(0.7) ? 2 : 1;
  for (int i = 0; i < given; ++i)
    name += QString::fromUtf8(kGiven[rnd.Int(0, std::size(kGiven) - 1)]);
  return name;
}

QString IdCode(const QString& region, const QDate& birthday, int sequence, bool male) {
  // The sequence modulo 500, doubled, keeps the number within three digits (at most 999). Students
  // whose positions differ by a multiple of 500 and who share a region and birthday therefore get
  // the same ID.
  const int seq = sequence % 500 * 2 + (male ? 1 : 0);  // odd for men
  QString id = region + birthday.toString(QStringLiteral("yyyyMMdd")) +
               QStringLiteral("%1").arg(seq, 3, 10, QLatin1Char('0'));
  static const int kWeights[] = {7, 9, 10, 5, 8, 4, 2, 1, 6, 3, 7, 9, 10, 5, 8, 4, 2};
  int sum = 0;
  // The region must be six digits, so that the first 17 characters are all digits. The weighted
  // sum modulo 11 picks the check character from the table.
  for (int i = 0; i < 17; ++i) sum += id[i].digitValue() * kWeights[i];
  return id + QLatin1Char("10X98765432"[sum % 11]);
}

}  // namespace

TGeneratorResult GenerateSchool(TDatabase& db, const TGeneratorOptions& options) {
  // The class size is capped at 999 because the seat number in a student code takes at most three
  // digits.
  if (options.students < 0 || options.terms < 1 || options.terms > 2 || options.classSize < 1 ||
      options.classSize > 999)
    throw TError(QStringLiteral("生成参数无效"));
  TRandom rnd(options.seed);
  TGeneratorResult result;
  result.year = options.year > 0 ? options.year : QDate::currentDate().year();
  std::tie(result.firstTerm, result.secondTerm) = TermsOfYear(result.year);
  // TermsOfYear always fills both term names in the result, even when only the first term is
  // written.
  const QStringList terms = options.terms == 2 ? QStringList{result.firstTerm, result.secondTerm}
                                               : QStringList{result.firstTerm};

  const auto limits = ReadLimits(db);
  std::map<int, QString> gradeNames;
  {
    TStatement st = db.prepare(QStringLiteral("Select Code,GradeName From Grade"));
    while (st.step()) gradeNames[int(st.integer(0))] = st.text(1);
  }
  std::vector<std::pair<QString, QString>> regions;
  {
    TStatement st = db.prepare(QStringLiteral(
        "Select Code,City From IDCodeCity Where Code Not Like '%00' Order By Code Limit 300"));
    while (st.step()) regions.emplace_back(st.text(0), st.text(1));
  }
  // These fallbacks keep region and nation draws valid when their tables are empty.
  if (regions.empty())
    regions.emplace_back(QStringLiteral("110101"), QStringLiteral("北京市东城区"));
  QStringList nations;
  {
    TStatement st = db.prepare(QStringLiteral("Select Nation From Nation Order By Code"));
    while (st.step()) nations << st.text(0);
  }
  if (nations.isEmpty()) nations << QStringLiteral("汉族");

  std::unique_ptr<TCalc> calc;
  if (options.scored) calc = std::make_unique<TCalc>(db);

  TTransaction transaction(db);
  TStatement insertClass = db.prepare(
      QStringLiteral("Insert Into SchoolClass(Code,ClassName,ParentCode,Grade,DisplayOrder) "
                     "Values(:Code,:ClassName,'00',:Grade,0)"));
  TStatement insertStudent = db.prepare(QStringLiteral(
      "Insert Into Student(Code,StudentName,Sex,IDCode,Birthday,Nation,Hometown,ClassCode,"
      "StudentSource,InputTime) Values(:Code,:Name,:Sex,:IDCode,:Birthday,:Nation,:Hometown,"
      ":ClassCode,:Source,:InputTime)"));
  TStatement insertTerm = db.prepare(QStringLiteral(
      "Insert Into TermScore(StudentCode,Term,Height,Weight,Lung,M50,Jump,QianQu,M8001K,"
      "OneMinute,SHW,SLung,SM5,SJ,SQ,SM8,SO,Score,ScoreGrade,CalcTimes,LastModifyTime) "
      "Values(:Code,:Term,:Height,:Weight,:Lung,:M50,:Jump,:QianQu,:M8001K,:OneMinute,:SHW,"
      ":SLung,:SM5,:SJ,:SQ,:SM8,:SO,:Score,:ScoreGrade,0,:Time)"));
  // One timestamp is shared by every inserted row.
  const QString now = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));

  // Rounds up: 101 students in classes of 50 give 3 classes, the last with one student.
  const int classCount = (options.students + options.classSize - 1) / options.classSize;
  std::vector<QString> classCodes(static_cast<size_t>(classCount));
  std::vector<int> classGrades(static_cast<size_t>(classCount));
  int perGrade[3] = {0, 0, 0};
  for (int k = 0; k < classCount; ++k) {
    // Classes cycle through grades 31, 32 and 33, numbered within each grade. For year 2024, k=5
    // gives grade 33, number 2, entry year 2021 and code "2021002".
    const int grade = 31 + k % 3;
    const int number = ++perGrade[k % 3];
    const int entryYear = result.year - 1 - (grade - 31);
    classCodes[size_t(k)] =
        QStringLiteral("%1%2").arg(entryYear).arg(number, 3, 10, QLatin1Char('0'));
    classGrades[size_t(k)] = grade;
    insertClass.bind(1, classCodes[size_t(k)]);
    // The number stands in for the grade name when the Grade table lacks that grade.
    insertClass.bind(2,
                     QStringLiteral("%1(%2)班")
                         .arg(gradeNames.count(grade) ? gradeNames[grade] : QString::number(grade))
                         .arg(number));
    insertClass.bind(3, grade);
    insertClass.execute();
    insertClass.reset();
  }
  result.classes = classCount;

  const int seatWidth = options.classSize < 100 ? 2 : 3;
  for (int s = 0; s < options.students; ++s) {
    // Consecutive students fill one class; with a class size of 50, s=51 falls in class 1 at seat
    // "02".
    const int k = s / options.classSize;
    const int grade = classGrades[size_t(k)];
    const bool male = rnd.Chance(0.5);
    const QString code =
        classCodes[size_t(k)] +
        QStringLiteral("%1").arg(s % options.classSize + 1, seatWidth, 10, QLatin1Char('0'));
    const auto& region = regions[size_t(rnd.Int(0, int(regions.size()) - 1))];
    // The birthday starts on 1 January, 16 years before the test year, one year earlier per grade
    // above 31, then shifted by -200 to 364 days.
    const QDate birthday = QDate(result.year - 16 - (grade - 31), 1, 1).addDays(rnd.Int(-200, 364));
    const QString id = IdCode(region.first, birthday, s, male);
    insertStudent.bind(1, code);
    insertStudent.bind(2, MakeName(rnd));
    insertStudent.bind(3, male ? QStringLiteral("男") : QStringLiteral("女"));
    insertStudent.bind(4, id);
    insertStudent.bind(5, birthday.toString(QStringLiteral("yyyy-MM-dd")));
    // About 92% take the first nation in code order; the rest draw from all nations, the first
    // included.
    insertStudent.bind(
        6, rnd.Chance(0.92) ? nations.first() : nations[rnd.Int(0, int(nations.size()) - 1)]);
    insertStudent.bind(7, region.second);
    insertStudent.bind(8, classCodes[size_t(k)]);
    insertStudent.bind(9, id.left(6));
    insertStudent.bind(10, now);
    insertStudent.execute();
    insertStudent.reset();

    // at() throws if the standard has no rows for this sex (1 for men, 0 for women) and grade.
    const TLimits& l = limits.at({male ? 1 : 0, grade});
    TAbility ability = MakeAbility(rnd);
    // Height and BMI are drawn once per student and carried into the second term.
    double height = male ? rnd.Normal(171, 6) : rnd.Normal(159, 5.5);
    double bmi = std::clamp(rnd.Normal(20.5, 3.2), 14.0, 36.0);
    for (const QString& term : terms) {
      const TStudentTerm t = MakeTerm(rnd, l, male, ability, height, bmi);
      // Parameters are bound by position, in the order of the statement's placeholders. The value
      // loop covers Height to OneMinute, then come the score columns, Score, ScoreGrade and Time.
      int i = 1;
      insertTerm.bind(i++, code);
      insertTerm.bind(i++, term);
      for (double v : {t.height, t.weight, t.lung, t.m50, t.jump, t.qianQu, t.run, t.oneMinute})
        insertTerm.bind(i++, v);
      if (calc) {
        const TMeasured m{float(t.height),
                          float(t.weight),
                          float(ToSmallInt(t.lung)),
                          float(t.m50),
                          float(t.jump),
                          float(t.qianQu),
                          float(t.run),
                          float(ToSmallInt(t.oneMinute))};
        const TResult r = calc->Calc({std::uint8_t(male ? 1 : 0), std::uint8_t(grade), m, 0});
        for (const TMeasuredItem& item : MeasuredItems())
          if (item.scoreColumn) insertTerm.bind(i++, int(r.scores[item.item]));
        insertTerm.bind(i++, r.score);
        insertTerm.bind(i++, r.rating);
      } else {
        // Without a calculator, the seven score placeholders SHW to SO get 0, Score gets 0.0 and
        // ScoreGrade is left null.
        for (int n = 0; n < 7; ++n) insertTerm.bind(i++, 0);
        insertTerm.bind(i++, 0.0);
        insertTerm.bind(i++, QVariant());
      }
      insertTerm.bind(i++, now);
      insertTerm.execute();
      insertTerm.reset();
      ++result.termResults;
      // The second term: a little taller, a little fitter, with some noise.
      height += rnd.Uniform(0, 1.5);
      bmi = std::clamp(bmi + rnd.Normal(0.1, 0.4), 14.0, 36.0);
      // A mean of -0.4 moves each item toward the best limit, so the second term is fitter on
      // average.
      for (double& x : ability.item) x += rnd.Normal(-0.4, 1.2);
    }
  }
  result.students = options.students;
  transaction.commit();
  return result;
}

TGeneratorResult GenerateHome(const QString& home, const QString& deliveredDir,
                              const TGeneratorOptions& options, bool fresh) {
  const QDir target(home);
  if (!QDir().mkpath(home)) throw TError(QStringLiteral("无法创建文件夹 %1").arg(home));
  const QDir source(deliveredDir);
  for (const char* f : {"Brenlow.db", "exportformat.json", "tip.txt"}) {
    const QString name = QString::fromLatin1(f);
    const QString dst = target.filePath(name);
    // Existing files are kept, except that fresh replaces the database.
    if (QFileInfo::exists(dst) && !(fresh && name == QLatin1String("Brenlow.db"))) continue;
    // The old file is removed first because QFile::copy does not overwrite an existing file.
    QFile::remove(dst);
    if (!QFile::copy(source.filePath(name), dst)) {
      // Only a failed database copy is fatal; the other two files are skipped if they cannot be
      // copied.
      if (name == QLatin1String("Brenlow.db"))
        throw TError(QStringLiteral("无法复制 %1 到 %2").arg(source.filePath(name), home));
      continue;
    }
    // Owner write is set so that the copy can be written even when the delivered file was
    // read-only.
    QFile(dst).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                              QFile::ReadOther);
  }
  TDatabase db(target.filePath(QStringLiteral("Brenlow.db")));
  return GenerateSchool(db, options);
}

// The folder is fixed when the program is built, by the BRENLOW_BUILD_APP_DIR macro.
QString BuildAppDir() { return QStringLiteral(BRENLOW_BUILD_APP_DIR); }
