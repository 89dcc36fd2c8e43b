#include "upload/uploadcheck.h"

#include <QDate>
#include <cmath>
#include <map>

#include "common/idnumber.h"
#include "data/database.h"
#include "data/sqlfunctions.h"
#include "export/queryresult.h"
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
constexpr int kItemCount = int(std::size(kItems));

// Columns of the check query before the items.
enum TColumn {
  cCode,
  cName,
  cClassName,
  cSex,
  cIDCode,
  cBirthday,
  cNationOk,
  cGradeOk,
  cRegionOk,
  cDuplicate,
  cFirstItem,
};
constexpr int cFirstRange = cFirstItem + kItemCount;

const QString kWarning = QStringLiteral("提示:");

// The range conditions kept in the database, by item name; "{0}" stands for the item's column.
std::map<QString, QString> LoadRanges(TDatabase& db) {
  std::map<QString, QString> ranges;
  TStatement st = db.prepare(QStringLiteral("SELECT ScoreName,ScoreCheck FROM ScoreCheckRange"));
  while (st.step()) ranges.emplace(st.text(0), st.text(1));
  return ranges;
}

QString CheckSql(TDatabase& db, bool allStudents) {
  const auto ranges = LoadRanges(db);
  QString inner = QStringLiteral(
      "SELECT S.Code AS Code, S.StudentName AS StudentName, C.ClassName AS ClassName, "
      "S.ClassCode AS ClassCode, S.Sex AS Sex, S.IDCode AS IDCode, S.Birthday AS Birthday, "
      "EXISTS(SELECT 1 FROM Nation N WHERE N.Nation = S.Nation) AS NationOk, "
      "EXISTS(SELECT 1 FROM Grade G WHERE G.Code = C.Grade) AS GradeOk, "
      "EXISTS(SELECT 1 FROM IDCodeCity R WHERE R.Code = substr(S.IDCode, 1, 6)) AS RegionOk, "
      "UPPER(S.IDCode) IN (SELECT UPPER(IDCode) FROM Student WHERE IDCode <> '' "
      "GROUP BY UPPER(IDCode) HAVING COUNT(*) > 1) AS Duplicate");
  for (const TItem& item : kItems)
    inner += QStringLiteral(", Y.%1 AS [%2]")
                 .arg(QLatin1String(item.column), QString::fromUtf8(item.rangeName));
  inner += QStringLiteral(" FROM Student S INNER JOIN SchoolClass C ON C.Code = S.ClassCode ") +
           (allStudents ? QStringLiteral("LEFT") : QStringLiteral("INNER")) +
           QStringLiteral(" JOIN YearScore Y ON Y.StudentCode = S.Code AND Y.ScoreYear = :Year");

  QString sql = QStringLiteral(
      "SELECT Code, StudentName, ClassName, Sex, IDCode, Birthday, NationOk, GradeOk, "
      "RegionOk, Duplicate");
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
  return sql + QStringLiteral(" FROM (") + inner + QStringLiteral(") ORDER BY ClassCode, Code");
}

// Whole years of age on a given day.
int AgeOn(const QDate& birth, const QDate& day) {
  int age = day.year() - birth.year();
  if (day.month() < birth.month() || (day.month() == birth.month() && day.day() < birth.day()))
    --age;
  return age;
}

// A stored date ("2008-05-01", perhaps with a time) or an invalid date.
QDate StoredDate(const QString& text) {
  const QVariant d = JetCDate(text);
  return d.isValid() ? d.toDate() : QDate();
}

class TChecker {
 public:
  TChecker(TUploadCheck& out, const QDate& ageDay) : FOut(out), FAgeDay(ageDay) {}

  void checkRow(const TStatement& st) {
    FCode = st.text(cCode);
    FName = st.text(cName);
    FClassName = st.text(cClassName);
    FAdded = false;
    const QDate birthday = checkIdentity(st);
    checkStudent(st, birthday);
    checkResult(st);
  }

 private:
  void add(const QString& text, bool warning = false) {
    FOut.problems.push_back({FCode, FName, FClassName, warning ? kWarning + text : text, warning});
    if (!warning) ++FOut.errors;
    if (!FAdded) ++FOut.students;
    FAdded = true;
  }

  // Returns the stored birthday, which the identity number is compared with.
  QDate checkIdentity(const TStatement& st) {
    const QString id = st.text(cIDCode);
    const QString birthText = st.text(cBirthday).trimmed();
    const QDate birthday = birthText.isEmpty() ? QDate() : StoredDate(birthText);
    if (!IdNumberLengthValid(id)) {
      add(QStringLiteral("身份证号长度错误"));
    } else {
      if (id.size() == 18 && !IdCheckCharacterValid(id)) add(QStringLiteral("身份证号校验位错误"));
      const QDate idBirth = IdBirthDate(id);
      if (!idBirth.isValid())
        add(QStringLiteral("身份证号出生日期无效"));
      else if (birthday.isValid() && idBirth != birthday)
        add(QStringLiteral("身份证号与出生日期不符"));
      if (IdRegionCode(id).isEmpty() || st.integer(cRegionOk) == 0)
        add(QStringLiteral("身份证号地区码不存在"));
    }
    if (st.integer(cDuplicate) != 0) add(QStringLiteral("身份证号重复"));
    if (birthText.isEmpty()) return {};
    return birthday;
  }

  void checkStudent(const TStatement& st, const QDate& birthday) {
    const QString sex = st.text(cSex);
    if (sex != QStringLiteral("男") && sex != QStringLiteral("女")) add(QStringLiteral("性别无效"));
    if (st.integer(cNationOk) == 0) add(QStringLiteral("民族无效"));
    if (st.text(cBirthday).trimmed().isEmpty())
      add(QStringLiteral("出生日期为空"));
    else if (!birthday.isValid())
      add(QStringLiteral("出生日期无效"));
    if (st.integer(cGradeOk) == 0) add(QStringLiteral("年级无效"));
    if (birthday.isValid()) {
      const int age = AgeOn(birthday, FAgeDay);
      if (age < 13 || age > 22) add(QStringLiteral("年龄与年级不符"), true);
    }
  }

  void checkResult(const TStatement& st) {
    const QString sex = st.text(cSex);
    for (int i = 0; i < kItemCount; ++i) {
      const TItem& item = kItems[i];
      const QString title = QString::fromUtf8(sex == QStringLiteral("男")   ? item.maleTitle
                                              : sex == QStringLiteral("女") ? item.femaleTitle
                                                                            : item.otherTitle);
      const int column = cFirstItem + i;
      const double value = st.isNull(column) ? 0 : st.real(column);
      if (value == 0) {
        add(QStringLiteral("缺少") + title);
      } else if (item.runTime && std::llround(std::fabs(value) * 100) % 100 >= 60) {
        // minutes.seconds: the range of the run would name the same value again
        add(title + QStringLiteral("秒数无效"));
      } else if (st.integer(cFirstRange + i) != 0) {
        add(title + QStringLiteral("超出有效范围"));
      }
    }
  }

  TUploadCheck& FOut;
  QDate FAgeDay;
  QString FCode;
  QString FName;
  QString FClassName;
  bool FAdded = false;
};

}  // namespace

TUploadCheck CheckUpload(TDatabase& db, int year, bool allStudents) {
  // Age counts on 1 September of the school year in which the test year's first term lies.
  const int schoolYear = TermsOfYear(year).first.section(QLatin1Char('-'), 0, 0).toInt();
  TUploadCheck result;
  TChecker checker(result, QDate(schoolYear, 9, 1));
  TStatement st = db.prepare(CheckSql(db, allStudents));
  st.bind(QStringLiteral(":Year"), year);
  while (st.step()) checker.checkRow(st);
  return result;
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
