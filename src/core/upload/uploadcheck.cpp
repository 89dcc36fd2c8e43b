#include "upload/uploadcheck.h"

#include <QDate>
#include <QHash>
#include <QSet>
#include <algorithm>
#include <cmath>
#include <map>

#include "common/codekey.h"
#include "common/idnumber.h"
#include "data/database.h"
#include "data/sqlfunctions.h"
#include "export/queryresult.h"
#include "scores/teststatus.h"
#include "terms/terms.h"

namespace {

// One measured item of the year result: its column, its name in ScoreCheckRange and its
// column title in the upload template for boys, girls and a sex that is neither.
struct TItem {
  const char* column;
  const char* rangeName;
  const char* maleTitle;
  const char* femaleTitle;
  const char* otherTitle;
  bool runTime;
};

const TItem kItems[] = {
    {"Height", "身高", "身高", "身高", "身高", false},
    {"Weight", "体重", "体重", "体重", "体重", false},
    {"Lung", "肺活量", "肺活量", "肺活量", "肺活量", false},
    {"M50", "50米跑", "50米跑", "50米跑", "50米跑", false},
    {"Jump", "立定跳远", "立定跳远", "立定跳远", "立定跳远", false},
    {"QianQu", "坐位体前屈", "坐位体前屈", "坐位体前屈", "坐位体前屈", false},
    {"M8001K", "800米跑/1000米跑", "1000米跑", "800米跑", "800米跑/1000米跑", true},
    {"OneMinute", "仰卧起坐/引体向上", "引体向上", "一分钟仰卧起坐", "一分钟仰卧起坐/引体向上",
     false},
};

const QString kWarning = QStringLiteral("提示:");

// The items' titles for boys, girls and a sex that is neither.
const QStringList& Titles(const QString& sex) {
  static const auto make = [](const char* TItem::*title) {
    QStringList list;
    for (const TItem& item : kItems) list << QString::fromUtf8(item.*title);
    return list;
  };
  static const QStringList male = make(&TItem::maleTitle);
  static const QStringList female = make(&TItem::femaleTitle);
  static const QStringList other = make(&TItem::otherTitle);
  if (sex == QStringLiteral("男")) return male;
  if (sex == QStringLiteral("女")) return female;
  return other;
}

struct TClassInfo {
  QString name;
  bool gradeOk = false;
};

struct TYearValues {
  double value[std::size(kItems)] = {};
  bool outOfRange[std::size(kItems)] = {};
};

struct TStudentRow {
  QString code, name, classCode, sex, idCode, birthday, nation;
  QString codeKey;
  const QString* classKey = nullptr;
  const TClassInfo* cls = nullptr;
  const TYearValues* year = nullptr;
  QString status;  // 免测 or 缓测 in the year, else empty
};

// The small reference tables, read whole.
struct TReference {
  QSet<QString> nations;
  QSet<QString> regions;
  QHash<QString, TClassInfo> classes;  // by CodeKey
};

TReference LoadReference(TDatabase& db) {
  TReference ref;
  QSet<qint64> grades;
  TStatement g = db.prepare(QStringLiteral("SELECT Code FROM Grade"));
  while (g.step()) grades.insert(g.integer(0));
  TStatement n = db.prepare(QStringLiteral("SELECT Nation FROM Nation"));
  while (n.step()) ref.nations.insert(n.text(0));
  TStatement r = db.prepare(QStringLiteral("SELECT Code FROM IDCodeCity"));
  while (r.step()) ref.regions.insert(r.text(0));
  // Taiwan residents' residence permits, missing from the lists of databases made before.
  ref.regions.insert(QStringLiteral("830000"));
  TStatement c = db.prepare(QStringLiteral("SELECT Code, ClassName, Grade FROM SchoolClass"));
  while (c.step())
    ref.classes[CodeKey(c.text(0))] = {c.text(1), !c.isNull(2) && grades.contains(c.integer(2))};
  return ref;
}

// The range conditions kept in the database, by item name; "{0}" stands for the item's column.
std::map<QString, QString> LoadRanges(TDatabase& db) {
  std::map<QString, QString> ranges;
  TStatement st = db.prepare(QStringLiteral("SELECT ScoreName,ScoreCheck FROM ScoreCheckRange"));
  while (st.step()) ranges.emplace(st.text(0), st.text(1));
  return ranges;
}

// The year's results with one flag per item for its range, evaluated by the database.
QHash<QByteArray, TYearValues> LoadYear(TDatabase& db, int year) {
  const auto ranges = LoadRanges(db);
  QString inner = QStringLiteral("SELECT StudentCode");
  for (const TItem& item : kItems)
    inner += QStringLiteral(", %1 AS [%2]")
                 .arg(QLatin1String(item.column), QString::fromUtf8(item.rangeName));
  inner += QStringLiteral(" FROM YearScore WHERE ScoreYear = :Year");
  QString sql = QStringLiteral("SELECT StudentCode");
  for (const TItem& item : kItems)
    sql += QStringLiteral(", [%1]").arg(QString::fromUtf8(item.rangeName));
  for (const TItem& item : kItems) {
    const auto range = ranges.find(QString::fromUtf8(item.rangeName));
    if (range == ranges.end()) {
      sql += QStringLiteral(", 0");
      continue;
    }
    // The condition is SQL kept in the database; only "{0}" in it is replaced.
    QString condition = range->second;
    condition.replace(QStringLiteral("{0}"), QString::fromUtf8(item.rangeName));
    sql += QStringLiteral(", IIF((%1), 1, 0)").arg(condition);
  }
  sql += QStringLiteral(" FROM (") + inner + QLatin1Char(')');

  QHash<QByteArray, TYearValues> results;
  results.reserve(
      int(db.scalar(QStringLiteral("SELECT COUNT(*) FROM YearScore WHERE ScoreYear = :Year"),
                    {{QStringLiteral(":Year"), year}})
              .toLongLong()));
  TStatement st = db.prepare(sql);
  st.bind(QStringLiteral(":Year"), year);
  constexpr int n = int(std::size(kItems));
  while (st.step()) {
    // The merge leaves one result per student and year.
    TYearValues& v = results[CodeKey(st.utf8(0))];
    for (int i = 0; i < n; ++i) {
      v.value[i] = st.isNull(1 + i) ? 0 : st.real(1 + i);
      v.outOfRange[i] = st.integer(1 + n + i) != 0;
    }
  }
  return results;
}

// The year's 免测 and 缓测 records, by CodeKey of the student.
QHash<QString, QString> LoadStatuses(TDatabase& db, int year) {
  QHash<QString, QString> statuses;
  TStatement st = db.prepare(
      QStringLiteral("SELECT StudentCode, Status FROM TestStatus WHERE ScoreYear = :Year"));
  st.bind(QStringLiteral(":Year"), year);
  while (st.step()) statuses.insert(CodeKey(st.text(0)), st.text(1));
  return statuses;
}

// Whole years of age on a given day.
int AgeOn(const QDate& birth, const QDate& day) {
  int age = day.year() - birth.year();
  if (day.month() < birth.month() || (day.month() == birth.month() && day.day() < birth.day()))
    --age;
  return age;
}

int Digits(QStringView s) {
  int v = 0;
  for (const QChar c : s) {
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) return -1;
    v = v * 10 + (c.unicode() - '0');
  }
  return v;
}

// A stored date ("2008-05-01", perhaps with a time) or an invalid date.
QDate StoredDate(const QString& text) {
  // The form the program writes, read without the general parser.
  if (text.size() >= 10 && text.at(4) == QLatin1Char('-') && text.at(7) == QLatin1Char('-') &&
      (text.size() == 10 || text.at(10) == QLatin1Char(' '))) {
    const int y = Digits(QStringView(text).left(4));
    const int m = Digits(QStringView(text).mid(5, 2));
    const int d = Digits(QStringView(text).mid(8, 2));
    if (y >= 0 && m >= 0 && d >= 0) return QDate(y, m, d);
  }
  const QVariant d = JetCDate(text);
  return d.isValid() ? d.toDate() : QDate();
}

class TChecker {
 public:
  TChecker(TUploadCheck& out, const TReference& ref, const QSet<QString>& duplicates,
           const QDate& ageDay)
      : FOut(out),
        FRef(ref),
        FDuplicates(duplicates),
        FAgeDay(ageDay),
        FToday(QDate::currentDate()) {}

  void check(const TStudentRow& s) {
    FStudent = &s;
    FAdded = false;
    const QDate birthday = checkIdentity();
    checkStudent(birthday);
    checkResult();
  }

 private:
  void add(const QString& text, bool warning = false) {
    FOut.problems.push_back({FStudent->code, FStudent->name, FStudent->cls->name,
                             warning ? kWarning + text : text, warning});
    if (!warning) ++FOut.errors;
    if (!FAdded) ++FOut.students;
    FAdded = true;
  }

  // Returns the stored birthday, which the identity number is compared with.
  QDate checkIdentity() {
    const QString& id = FStudent->idCode;
    const QString birthText = FStudent->birthday.trimmed();
    const QDate birthday = birthText.isEmpty() ? QDate() : StoredDate(birthText);
    if (!IdNumberLengthValid(id)) {
      add(QStringLiteral("身份证号长度错误"));
    } else {
      if (id.size() == 18 && !IdCheckCharacterValid(id)) add(QStringLiteral("身份证号校验位错误"));
      const QDate idBirth = IdBirthDate(id);
      if (!IdBirthDatePossible(idBirth, FToday))
        add(QStringLiteral("身份证号出生日期无效"));
      else if (birthday.isValid() && idBirth != birthday)
        add(QStringLiteral("身份证号与出生日期不符"));
      const TIdSex idSex = IdSex(id);
      const QString& sex = FStudent->sex;
      if ((idSex == TIdSex::Male && sex == QStringLiteral("女")) ||
          (idSex == TIdSex::Female && sex == QStringLiteral("男")))
        add(QStringLiteral("性别与身份证号不符"));
      const QString region = IdRegionCode(id);
      if (region.isEmpty() || !FRef.regions.contains(region))
        add(QStringLiteral("身份证号地区码不存在"));
    }
    if (!id.isEmpty() && FDuplicates.contains(CodeKey(id))) add(QStringLiteral("身份证号重复"));
    return birthday;
  }

  void checkStudent(const QDate& birthday) {
    const QString& sex = FStudent->sex;
    if (sex != QStringLiteral("男") && sex != QStringLiteral("女")) add(QStringLiteral("性别无效"));
    if (!FRef.nations.contains(FStudent->nation)) add(QStringLiteral("民族无效"));
    if (FStudent->birthday.trimmed().isEmpty())
      add(QStringLiteral("出生日期为空"));
    else if (!birthday.isValid())
      add(QStringLiteral("出生日期无效"));
    if (!FStudent->cls->gradeOk) add(QStringLiteral("年级无效"));
    if (birthday.isValid()) {
      const int age = AgeOn(birthday, FAgeDay);
      if (age < 13 || age > 22) add(QStringLiteral("年龄与年级不符"), true);
    }
  }

  void checkResult() {
    static const TYearValues kNone;
    const bool exempt = FStudent->status == ExemptText();
    if (exempt) add(ExemptText(), true);
    // A deferral is completed within the year; until then the missing items are one error.
    if (FStudent->status == DeferredText() && !FStudent->year) {
      add(QStringLiteral("缓测未完成"));
      return;
    }
    const TYearValues& year = FStudent->year ? *FStudent->year : kNone;
    const QStringList& titles = Titles(FStudent->sex);
    for (std::size_t i = 0; i < std::size(kItems); ++i) {
      const TItem& item = kItems[i];
      const QString& title = titles.at(qsizetype(i));
      const double value = year.value[i];
      if (value == 0) {
        if (!exempt) add(QStringLiteral("缺少") + title);
      } else if (item.runTime && std::llround(std::fabs(value) * 100) % 100 >= 60) {
        // minutes.seconds: the range of the run would name the same value again
        add(title + QStringLiteral("秒数无效"));
      } else if (year.outOfRange[i]) {
        add(title + QStringLiteral("超出有效范围"));
      }
    }
  }

  TUploadCheck& FOut;
  const TReference& FRef;
  const QSet<QString>& FDuplicates;
  QDate FAgeDay;
  QDate FToday;
  const TStudentRow* FStudent = nullptr;
  bool FAdded = false;
};

}  // namespace

TUploadCheck CheckUpload(TDatabase& db, int year, bool allStudents) {
  const TReference ref = LoadReference(db);
  const auto results = LoadYear(db, year);
  const auto statuses = LoadStatuses(db, year);

  // Two plain scans joined here: a join in the database looks every result's student and
  // class up one by one, several times slower on a district.
  std::vector<TStudentRow> students;
  students.reserve(
      std::size_t(db.scalar(QStringLiteral("SELECT COUNT(*) FROM Student")).toLongLong()));
  QHash<QString, int> idCount;  // every student's number counts, in the report or not
  TStatement st = db.prepare(QStringLiteral(
      "SELECT Code, StudentName, ClassCode, Sex, IDCode, Birthday, Nation FROM Student"));
  while (st.step()) {
    TStudentRow s;
    s.code = st.text(0);
    s.name = st.text(1);
    s.classCode = st.text(2);
    s.sex = st.text(3);
    s.idCode = st.text(4);
    s.birthday = st.text(5);
    s.nation = st.text(6);
    if (!s.idCode.isEmpty()) ++idCount[CodeKey(s.idCode)];
    const auto cls = ref.classes.find(CodeKey(s.classCode));
    if (cls == ref.classes.end()) continue;  // the report lists only students of a class
    s.classKey = &cls.key();
    s.cls = &cls.value();
    s.codeKey = CodeKey(s.code);
    s.status = statuses.value(s.codeKey);
    const auto result = results.find(CodeKey(st.utf8(0)));
    if (result != results.end())
      s.year = &result.value();
    else if (!allStudents && s.status.isEmpty())  // a recorded pupil is always checked
      continue;
    students.push_back(std::move(s));
  }
  QSet<QString> duplicates;
  for (auto it = idCount.cbegin(); it != idCount.cend(); ++it)
    if (it.value() > 1) duplicates.insert(it.key());

  // By class code, then student code, as the database orders its codes. The rows stay where
  // they are; only their places are sorted.
  std::vector<int> order(students.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = int(i);
  std::sort(order.begin(), order.end(), [&students](int x, int y) {
    const TStudentRow& a = students[std::size_t(x)];
    const TStudentRow& b = students[std::size_t(y)];
    if (a.classKey != b.classKey) return *a.classKey < *b.classKey;
    return a.codeKey < b.codeKey;
  });

  // Age counts on 1 September of the school year in which the test year's first term lies.
  const int schoolYear = TermsOfYear(year).first.section(QLatin1Char('-'), 0, 0).toInt();
  TUploadCheck check;
  TChecker checker(check, ref, duplicates, QDate(schoolYear, 9, 1));
  for (int i : order) checker.check(students[std::size_t(i)]);
  return check;
}

bool HasYearResults(TDatabase& db, int year) {
  return db
      .scalar(QStringLiteral("SELECT 1 FROM YearScore WHERE ScoreYear = :Year LIMIT 1"),
              {{QStringLiteral(":Year"), year}})
      .isValid();
}

const QStringList& UploadCheckTitles() {
  static const QStringList titles = {QStringLiteral("学号"), QStringLiteral("姓名"),
                                     QStringLiteral("班级"), QStringLiteral("问题")};
  return titles;
}

TQueryResult UploadCheckTable(const TUploadCheck& check) {
  TQueryResult table({QStringLiteral("Code"), QStringLiteral("StudentName"),
                      QStringLiteral("ClassName"), QStringLiteral("Problem")});
  for (const TUploadProblem& p : check.problems)
    table.appendRecord({p.studentCode, p.studentName, p.className, p.text});
  return table;
}
