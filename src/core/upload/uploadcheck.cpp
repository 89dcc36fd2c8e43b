#include "core/upload/uploadcheck.h"

#include <QDate>
#include <QHash>
#include <QSet>
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <string_view>

#include "core/common/idnumber.h"
#include "core/data/database.h"
#include "core/data/queryresult.h"
#include "core/data/sqlfunctions.h"
#include "core/scores/teststatus.h"
#include "core/scoring/items.h"
#include "core/scoring/runtime.h"
#include "core/terms/terms.h"

namespace {

const std::span<const TMeasuredItem, kMeasuredItemCount> kItems = MeasuredItems();

// The item's column in YearScore and whether it is declared INTEGER (else REAL).
QString ItemColumn(const TMeasuredItem& item) { return QLatin1String(item.column); }
bool ItemIsInteger(const TMeasuredItem& item) { return item.type == TItemType::Integer; }

const QString kWarning = QStringLiteral("提示:");
const QByteArrayView kMale = "男";
const QByteArrayView kFemale = "女";

// The items' titles for boys, girls and a sex that is neither.
const QStringList& Titles(QByteArrayView sex) {
  static const auto make = [](const char* TSexTitles::*title) {
    QStringList list;
    for (const TMeasuredItem& item : kItems) list << QString::fromUtf8(item.uploadTitles.*title);
    return list;
  };
  static const QStringList male = make(&TSexTitles::male);
  static const QStringList female = make(&TSexTitles::female);
  static const QStringList other = make(&TSexTitles::other);
  if (sex == kMale) return male;
  if (sex == kFemale) return female;
  return other;
}

// Bytes read from the database, kept in large blocks: a view into them stays valid while the
// store lives, and a district's codes and names cost no allocation each.
class TByteStore {
 public:
  QByteArrayView add(QByteArrayView bytes) {
    char* p = place(bytes.size());
    if (p) std::memcpy(p, bytes.data(), std::size_t(bytes.size()));
    return {p, bytes.size()};
  }
  // The code key of the bytes (see CodeKey): the stored bytes themselves unless they hold
  // capitals, else a lower-case copy.
  QByteArrayView addKey(QByteArrayView bytes, QByteArrayView stored) {
    if (std::none_of(bytes.begin(), bytes.end(), IsCapital)) return stored;
    char* p = place(bytes.size());
    for (qsizetype i = 0; i < bytes.size(); ++i) p[i] = Small(bytes[i]);
    return {p, bytes.size()};
  }

  static bool IsCapital(char c) { return c >= 'A' && c <= 'Z'; }
  static char Small(char c) { return IsCapital(c) ? char(c + ('a' - 'A')) : c; }

 private:
  char* place(qsizetype size) {
    if (size == 0) return nullptr;
    if (size > FLeft) {
      const qsizetype block = std::max<qsizetype>(size, qsizetype(1) << 20);
      FBlocks.emplace_back(new char[std::size_t(block)]);
      FNext = FBlocks.back().get();
      FLeft = block;
    }
    char* p = FNext;
    FNext += size;
    FLeft -= size;
    return p;
  }

  std::vector<std::unique_ptr<char[]>> FBlocks;
  char* FNext = nullptr;
  qsizetype FLeft = 0;
};

// The code key of bytes to look up with: `bytes` itself, or a lower-case copy in `scratch`.
QByteArrayView LookupKeyBytes(QByteArrayView bytes, QByteArray& scratch) {
  if (std::none_of(bytes.begin(), bytes.end(), TByteStore::IsCapital)) return bytes;
  scratch = bytes.toByteArray();
  for (char& c : scratch) c = TByteStore::Small(c);
  return scratch;
}

// UTF-8 bytes as text in `out`, reusing its buffer: the rows' texts cost no allocation each.
void AssignUtf8(QString& out, QByteArrayView utf8) {
  out.resize(utf8.size());
  QChar* d = out.data();
  for (qsizetype i = 0; i < utf8.size(); ++i) {
    const auto c = uchar(utf8[i]);
    if (c >= 0x80) {
      out = QString::fromUtf8(utf8);
      return;
    }
    d[i] = QLatin1Char(char(c));
  }
}

std::string_view Bytes(QByteArrayView v) { return {v.data(), std::size_t(v.size())}; }

struct TClassInfo {
  QString name;
  bool gradeOk = false;
  int order = 0;  // place of the class code in the database's order
};

struct TYearValues {
  double value[std::size_t(kMeasuredItemCount)] = {};
  bool outOfRange[std::size_t(kMeasuredItemCount)] = {};
};

// A student of the report; the texts are UTF-8 in the byte store.
struct TStudentRow {
  QByteArrayView code, name, sex, idCode, idKey, birthday, nation;
  QByteArrayView codeKey;
  const TClassInfo* cls = nullptr;
  const TYearValues* year = nullptr;
  const QString* status = nullptr;  // 免测 or 缓测 in the year, else none
};

// The small reference tables, read whole.
struct TReference {
  QSet<QByteArrayView> nations;               // UTF-8, in the byte store
  QSet<int> regions;                          // six-digit region codes
  QHash<QByteArrayView, TClassInfo> classes;  // by code key, in the byte store
};

// The value of a text of decimal digits only, else -1.
int DigitsValue(QStringView s) {
  int v = 0;
  for (const QChar c : s) {
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) return -1;
    v = v * 10 + (c.unicode() - '0');
  }
  return v;
}

TReference LoadReference(TDatabase& db, TByteStore& store) {
  TReference ref;
  QSet<qint64> grades;
  TStatement g = db.prepare(QStringLiteral("SELECT Code FROM Grade"));
  while (g.step()) grades.insert(g.integer(0));
  TStatement n = db.prepare(QStringLiteral("SELECT Nation FROM Nation"));
  while (n.step()) ref.nations.insert(store.add(n.utf8(0)));
  TStatement r = db.prepare(QStringLiteral("SELECT Code FROM IDCodeCity"));
  while (r.step()) {
    // Only six digits can match the start of a number.
    const QString code = r.text(0);
    if (code.size() == 6 && DigitsValue(code) >= 0) ref.regions.insert(DigitsValue(code));
  }
  // Taiwan residents' residence permits, missing from the lists of databases made before.
  ref.regions.insert(830000);
  TStatement c = db.prepare(QStringLiteral("SELECT Code, ClassName, Grade FROM SchoolClass"));
  QByteArray scratch;
  while (c.step()) {
    const QByteArrayView key = store.add(LookupKeyBytes(c.utf8(0), scratch));
    ref.classes[key] = {c.text(1), !c.isNull(2) && grades.contains(c.integer(2))};
  }
  std::vector<QByteArrayView> keys;
  keys.reserve(std::size_t(ref.classes.size()));
  for (auto it = ref.classes.cbegin(); it != ref.classes.cend(); ++it) keys.push_back(it.key());
  std::sort(keys.begin(), keys.end(),
            [](QByteArrayView a, QByteArrayView b) { return Bytes(a) < Bytes(b); });
  for (std::size_t i = 0; i < keys.size(); ++i) ref.classes[keys[i]].order = int(i);
  return ref;
}

// The range conditions kept in the database, by item name; "{0}" stands for the item's column.
std::map<QString, QString> LoadRanges(TDatabase& db) {
  std::map<QString, QString> ranges;
  TStatement st = db.prepare(QStringLiteral("SELECT ScoreName,ScoreCheck FROM ScoreCheckRange"));
  while (st.step()) ranges.emplace(st.text(0), st.text(1));
  return ranges;
}

// True when a range condition can depend on nothing but its own item's value: it names no
// other column of the year query and holds no parameter.
bool NamesOnlyItsItem(const QString& condition, const TMeasuredItem& own) {
  for (const TMeasuredItem& item : kItems)
    if (&item != &own && condition.contains(QString::fromUtf8(item.name))) return false;
  if (condition.contains(QStringLiteral("StudentCode"), Qt::CaseInsensitive)) return false;
  for (const QChar c : condition)
    if (c == QLatin1Char('?') || c == QLatin1Char(':') || c == QLatin1Char('@') ||
        c == QLatin1Char('$'))
      return false;
  return true;
}

// A range condition that depends on its item's value alone, evaluated by the database once for
// each value the item takes (a district repeats few) instead of once per row. A value of the
// column's declared type (or NULL) goes in with that type, and CAST to the type gives it the
// column's affinity, so the condition compares as it would on the row; a value of another
// type (which the table's checks refuse) is judged on its row.
class TValueRule {
 public:
  TValueRule(TDatabase& db, const QString& condition, const TMeasuredItem& item)
      : FByValue(db.prepare(
            QStringLiteral("SELECT IIF((%1), 1, 0) FROM (SELECT CAST(?1 AS %2) AS [%3])")
                .arg(condition,
                     ItemIsInteger(item) ? QLatin1String("INTEGER") : QLatin1String("REAL"),
                     QString::fromUtf8(item.name)))),
        FByRow(db.prepare(QStringLiteral("SELECT IIF((%1), 1, 0) FROM (SELECT %2 AS [%3] FROM "
                                         "YearScore WHERE ID = ?1)")
                              .arg(condition, ItemColumn(item), QString::fromUtf8(item.name)))),
        FType(ItemIsInteger(item) ? TStatement::TColumnType::Integer
                                  : TStatement::TColumnType::Real) {}

  // The flag of a cell of the item; rowId reads the row's ID when the cell is not of the type.
  template <typename TRowId>
  bool outOfRange(const TStatement::TCell& cell, TRowId rowId) {
    if (cell.type == TStatement::TColumnType::Null) {
      if (FNull < 0) {
        FByValue.bindNull(1);
        FNull = Evaluate(FByValue);
      }
      return FNull != 0;
    }
    if (cell.type != FType) {
      FByRow.bindInt64(1, rowId());
      return Evaluate(FByRow) != 0;
    }
    const qint64 key =
        FType == TStatement::TColumnType::Integer ? cell.integer : std::bit_cast<qint64>(cell.real);
    const auto known = FKnown.constFind(key);
    if (known != FKnown.cend()) return known.value();
    if (FType == TStatement::TColumnType::Integer)
      FByValue.bindInt64(1, cell.integer);
    else
      FByValue.bindDouble(1, cell.real);
    const bool out = Evaluate(FByValue) != 0;
    FKnown.insert(key, out);
    return out;
  }

 private:
  static int Evaluate(TStatement& st) {
    st.reset();
    const int out = st.step() && st.integer(0) != 0 ? 1 : 0;
    st.reset();
    return out;
  }

  TStatement FByValue, FByRow;
  TStatement::TColumnType FType;
  QHash<qint64, bool> FKnown;  // by the value's integer or the bits of its real
  int FNull = -1;
};

// The year's results by the students' code keys (in the byte store), in key order. The
// students, read in the order they were entered, mostly find theirs at the next place; the
// others by halving.
class TYearResults {
 public:
  void add(QByteArrayView key, const TYearValues& values) { FRows.push_back({key, values}); }

  // Call once all are added.
  void finish() {
    const auto before = [](const TRow& a, const TRow& b) { return Bytes(a.key) < Bytes(b.key); };
    if (!std::is_sorted(FRows.begin(), FRows.end(), before))
      std::stable_sort(FRows.begin(), FRows.end(), before);
    // Of a key read twice, the row read last counts.
    auto out = FRows.begin();
    for (auto it = FRows.begin(); it != FRows.end(); ++it)
      if (std::next(it) == FRows.end() || std::next(it)->key != it->key) *out++ = *it;
    FRows.erase(out, FRows.end());
  }

  const TYearValues* find(QByteArrayView key) {
    if (FNext < FRows.size() && FRows[FNext].key == key) return &FRows[FNext++].values;
    const auto it = std::lower_bound(
        FRows.begin(), FRows.end(), key,
        [](const TRow& row, QByteArrayView k) { return Bytes(row.key) < Bytes(k); });
    if (it == FRows.end() || it->key != key) return nullptr;
    FNext = std::size_t(it - FRows.begin()) + 1;
    return &it->values;
  }

  void reserve(std::size_t count) { FRows.reserve(count); }

 private:
  struct TRow {
    QByteArrayView key;
    TYearValues values;
  };
  std::vector<TRow> FRows;
  std::size_t FNext = 0;
};

// The statement over the year's results: the student's code, the items' values, a flag per
// item whose range rule needs its row (NULL where a value rule judges the value alone), the ID.
struct TYearQuery {
  QString sql;
  std::vector<std::unique_ptr<TValueRule>> valueRules;  // by item; none: the flag in the row
};

TYearQuery YearQuery(TDatabase& db) {
  const auto ranges = LoadRanges(db);
  TYearQuery q;
  q.valueRules.resize(std::size_t(kMeasuredItemCount));
  QString inner = QStringLiteral("SELECT ID, StudentCode");
  for (const TMeasuredItem& item : kItems)
    inner += QStringLiteral(", %1 AS [%2]").arg(ItemColumn(item), QString::fromUtf8(item.name));
  inner += QStringLiteral(" FROM YearScore WHERE ScoreYear = :Year");
  q.sql = QStringLiteral("SELECT StudentCode");
  for (const TMeasuredItem& item : kItems)
    q.sql += QStringLiteral(", [%1]").arg(QString::fromUtf8(item.name));
  for (int i = 0; i < kMeasuredItemCount; ++i) {
    const TMeasuredItem& item = kItems[std::size_t(i)];
    const QString name = QString::fromUtf8(item.name);
    const auto range = ranges.find(name);
    if (range == ranges.end()) {
      q.sql += QStringLiteral(", 0");
      continue;
    }
    // The condition is SQL kept in the database; only "{0}" in it is replaced.
    QString condition = range->second;
    condition.replace(QStringLiteral("{0}"), name);
    if (NamesOnlyItsItem(condition, item)) {
      q.valueRules[std::size_t(i)] = std::make_unique<TValueRule>(db, condition, item);
      q.sql += QStringLiteral(", NULL");
    } else {
      q.sql += QStringLiteral(", IIF((%1), 1, 0)").arg(condition);
    }
  }
  q.sql += QStringLiteral(", ID FROM (") + inner + QLatin1Char(')');
  return q;
}

// The values and range flags of the statement's current row.
TYearValues ReadYearValues(TStatement& st, TYearQuery& q) {
  constexpr int n = kMeasuredItemCount;
  TYearValues v;
  TStatement::TCell cells[n];
  st.cells(cells, 1, n);
  for (int i = 0; i < n; ++i) {
    const TStatement::TCell& value = cells[i];
    switch (value.type) {
      case TStatement::TColumnType::Real:
        v.value[i] = value.real;
        break;
      case TStatement::TColumnType::Integer:
        v.value[i] = double(value.integer);
        break;
      case TStatement::TColumnType::Null:
        v.value[i] = 0;
        break;
      default:
        v.value[i] = st.real(1 + i);
    }
    TValueRule* rule = q.valueRules[std::size_t(i)].get();
    v.outOfRange[i] = rule ? rule->outOfRange(value, [&st] { return st.integer(1 + 2 * n); })
                           : st.integer(1 + n + i) != 0;
  }
  return v;
}

// The year's results with one flag per item for its range, evaluated by the database.
TYearResults LoadYear(TDatabase& db, int year, TByteStore& store) {
  TYearQuery query = YearQuery(db);
  TYearResults results;
  results.reserve(std::size_t(
      db.scalar(QStringLiteral("SELECT COUNT(*) FROM YearScore WHERE ScoreYear = :Year"),
                {{QStringLiteral(":Year"), year}})
          .toLongLong()));
  TStatement st = db.prepare(query.sql);
  st.bind(QStringLiteral(":Year"), year);
  QByteArray scratch;
  while (st.step()) {
    const TYearValues v = ReadYearValues(st, query);
    results.add(store.add(LookupKeyBytes(st.utf8(0), scratch)), v);
  }
  results.finish();
  return results;
}

// The year's 免测 and 缓测 records, by code key of the student in the byte store.
QHash<QByteArrayView, QString> LoadStatuses(TDatabase& db, int year, TByteStore& store) {
  QHash<QByteArrayView, QString> statuses;
  TStatement st = db.prepare(
      QStringLiteral("SELECT StudentCode, Status FROM TestStatus WHERE ScoreYear = :Year"));
  st.bind(QStringLiteral(":Year"), year);
  QByteArray scratch;
  while (st.step()) statuses.insert(store.add(LookupKeyBytes(st.utf8(0), scratch)), st.text(1));
  return statuses;
}

// Whole years of age on a given day.
int AgeOn(const QDate& birth, const QDate& day) {
  int age = day.year() - birth.year();
  if (day.month() < birth.month() || (day.month() == birth.month() && day.day() < birth.day()))
    --age;
  return age;
}

// A stored date ("2008-05-01", perhaps with a time) or an invalid date.
QDate StoredDate(QStringView text) {
  // The form the program writes, read without the general parser.
  if (text.size() >= 10 && text.at(4) == QLatin1Char('-') && text.at(7) == QLatin1Char('-') &&
      (text.size() == 10 || text.at(10) == QLatin1Char(' '))) {
    const int y = DigitsValue(text.left(4));
    const int m = DigitsValue(text.mid(5, 2));
    const int d = DigitsValue(text.mid(8, 2));
    if (y >= 0 && m >= 0 && d >= 0) return QDate(y, m, d);
  }
  const QVariant d = JetCDate(text.toString());
  return d.isValid() ? d.toDate() : QDate();
}

class TChecker {
 public:
  TChecker(TUploadCheck& out, const TReference& ref, const QSet<QByteArrayView>& duplicates,
           const QDate& ageDay)
      : FOut(out),
        FRef(ref),
        FDuplicates(duplicates),
        FAgeDay(ageDay),
        FToday(QDate::currentDate()) {}

  void check(const TStudentRow& s) {
    FStudent = &s;
    FAdded = false;
    AssignUtf8(FId, s.idCode);
    AssignUtf8(FBirthday, s.birthday);
    const QDate birthday = checkIdentity();
    checkStudent(birthday);
    checkResult();
  }

 private:
  void add(const QString& text, bool warning = false) {
    FOut.problems.push_back({QString::fromUtf8(FStudent->code), QString::fromUtf8(FStudent->name),
                             FStudent->cls->name, warning ? kWarning + text : text, warning});
    if (!warning) ++FOut.errors;
    if (!FAdded) ++FOut.students;
    FAdded = true;
  }

  // Returns the stored birthday, which the identity number is compared with.
  QDate checkIdentity() {
    const QString& id = FId;
    const QStringView birthText = QStringView(FBirthday).trimmed();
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
      const QByteArrayView sex = FStudent->sex;
      if ((idSex == TIdSex::Male && sex == kFemale) || (idSex == TIdSex::Female && sex == kMale))
        add(QStringLiteral("性别与身份证号不符"));
      // The region code is the first six characters when they are digits (see IdRegionCode).
      const int region = DigitsValue(QStringView(id).left(6));
      if (region < 0 || !FRef.regions.contains(region)) add(QStringLiteral("身份证号地区码不存在"));
    }
    if (!id.isEmpty() && FDuplicates.contains(FStudent->idKey)) add(QStringLiteral("身份证号重复"));
    return birthday;
  }

  void checkStudent(const QDate& birthday) {
    const QByteArrayView sex = FStudent->sex;
    if (sex != kMale && sex != kFemale) add(QStringLiteral("性别无效"));
    if (!FRef.nations.contains(FStudent->nation)) add(QStringLiteral("民族无效"));
    if (QStringView(FBirthday).trimmed().isEmpty())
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
    const QString status = FStudent->status ? *FStudent->status : QString();
    const bool exempt = status == ExemptText();
    if (exempt) add(ExemptText(), true);
    // A deferral is completed within the year; until then the missing items are one error.
    if (status == DeferredText() && !FStudent->year) {
      add(QStringLiteral("缓测未完成"));
      return;
    }
    const TYearValues& year = FStudent->year ? *FStudent->year : kNone;
    const QStringList& titles = Titles(FStudent->sex);
    for (std::size_t i = 0; i < std::size_t(kMeasuredItemCount); ++i) {
      const TMeasuredItem& item = kItems[i];
      const QString& title = titles.at(qsizetype(i));
      const double value = year.value[i];
      if (value == 0) {
        if (!exempt) add(QStringLiteral("缺少") + title);
      } else if (item.type == TItemType::RunTime && !TRunTime(value).SecondsValid()) {
        // minutes.seconds: the range of the run would name the same value again
        add(title + QStringLiteral("秒数无效"));
      } else if (year.outOfRange[i]) {
        add(title + QStringLiteral("超出有效范围"));
      }
    }
  }

  TUploadCheck& FOut;
  const TReference& FRef;
  const QSet<QByteArrayView>& FDuplicates;  // identity number keys
  QDate FAgeDay;
  QDate FToday;
  const TStudentRow* FStudent = nullptr;
  QString FId, FBirthday;  // the student's, in buffers reused from student to student
  bool FAdded = false;
};

// The students the report lists (those of a class; without --all only those with a year result
// or a recorded status) and every student's identity number, whether listed or not.
struct TUploadStudents {
  std::vector<TStudentRow> rows;
  std::vector<std::pair<std::size_t, QByteArrayView>> ids;  // hash, stored key
};

// A plain scan of the table joined here: a join in the database looks every result's student
// and class up one by one, several times slower on a district. Codes and texts stay UTF-8
// bytes until a line is written.
TUploadStudents LoadUploadStudents(TDatabase& db, const TReference& ref, TYearResults& results,
                                   const QHash<QByteArrayView, QString>& statuses, bool allStudents,
                                   TByteStore& store) {
  const auto studentCount =
      std::size_t(db.scalar(QStringLiteral("SELECT COUNT(*) FROM Student")).toLongLong());
  TUploadStudents students;
  students.rows.reserve(studentCount);
  students.ids.reserve(studentCount);
  QByteArray scratch;
  TStatement st = db.prepare(QStringLiteral(
      "SELECT Code, StudentName, ClassCode, Sex, IDCode, Birthday, Nation FROM Student"));
  while (st.step()) {
    const QByteArrayView idCode = st.utf8(4);
    QByteArrayView idStored, idKey;
    if (!idCode.isEmpty()) {
      idStored = store.add(idCode);
      idKey = store.addKey(idCode, idStored);
      students.ids.emplace_back(qHash(idKey), idKey);
    }
    const auto cls = ref.classes.constFind(LookupKeyBytes(st.utf8(2), scratch));
    if (cls == ref.classes.cend()) continue;  // the report lists only students of a class
    TStudentRow s;
    s.cls = &cls.value();
    const QByteArrayView code = st.utf8(0);
    const QByteArrayView codeKey = LookupKeyBytes(code, scratch);
    const auto status = statuses.constFind(codeKey);
    if (status != statuses.cend()) s.status = &status.value();
    s.year = results.find(codeKey);
    if (!s.year && !allStudents && !s.status) continue;  // a recorded pupil is always checked
    s.code = store.add(code);
    s.codeKey = store.addKey(code, s.code);
    s.name = store.add(st.utf8(1));
    s.sex = store.add(st.utf8(3));
    s.idKey = idKey;
    s.idCode = idStored;
    s.birthday = store.add(st.utf8(5));
    s.nation = store.add(st.utf8(6));
    students.rows.push_back(s);
  }
  return students;
}

// The identity numbers held by more than one student: hashes sorted, equal keys side by side.
QSet<QByteArrayView> DuplicateIdKeys(std::vector<std::pair<std::size_t, QByteArrayView>>& ids) {
  std::sort(ids.begin(), ids.end(), [](const auto& a, const auto& b) {
    if (a.first != b.first) return a.first < b.first;
    return Bytes(a.second) < Bytes(b.second);
  });
  QSet<QByteArrayView> duplicates;
  for (std::size_t i = 1; i < ids.size(); ++i)
    if (ids[i].second == ids[i - 1].second) duplicates.insert(ids[i].second);
  return duplicates;
}

// The rows' indexes by class code, then student code, as the database orders its codes. The
// rows stay where they are; only their places are counted into their classes, then sorted
// within each class (usually in order already).
std::vector<int> UploadReportOrder(const std::vector<TStudentRow>& students, int classCount) {
  struct TPlace {
    quint64 head;  // the key's first eight bytes, compared as a number
    std::string_view codeKey;
    int row;
  };
  const auto before = [](const TPlace& a, const TPlace& b) {
    if (a.head != b.head) return a.head < b.head;
    return a.codeKey < b.codeKey;
  };
  std::vector<std::size_t> classStart(std::size_t(classCount) + 1, 0);
  for (const TStudentRow& s : students) ++classStart[std::size_t(s.cls->order) + 1];
  for (std::size_t c = 1; c < classStart.size(); ++c) classStart[c] += classStart[c - 1];
  std::vector<TPlace> places(students.size());
  {
    std::vector<std::size_t> next(classStart.begin(), classStart.end() - 1);
    for (std::size_t i = 0; i < students.size(); ++i) {
      const std::string_view key = Bytes(students[i].codeKey);
      quint64 head = 0;
      for (std::size_t k = 0; k < 8; ++k) head = head << 8 | (k < key.size() ? uchar(key[k]) : 0);
      places[next[std::size_t(students[i].cls->order)]++] = {head, key, int(i)};
    }
  }
  for (std::size_t c = 0; c + 1 < classStart.size(); ++c) {
    const auto first = places.begin() + qsizetype(classStart[c]);
    const auto last = places.begin() + qsizetype(classStart[c + 1]);
    if (!std::is_sorted(first, last, before)) std::sort(first, last, before);
  }
  std::vector<int> order;
  order.reserve(places.size());
  for (const TPlace& place : places) order.push_back(place.row);
  return order;
}

}  // namespace

TUploadCheck CheckUpload(TDatabase& db, int year, bool allStudents) {
  TByteStore store;
  const TReference ref = LoadReference(db, store);
  TYearResults results = LoadYear(db, year, store);
  const auto statuses = LoadStatuses(db, year, store);
  TUploadStudents students = LoadUploadStudents(db, ref, results, statuses, allStudents, store);
  const QSet<QByteArrayView> duplicates = DuplicateIdKeys(students.ids);

  // Age counts on 1 September of the school year in which the test year's first term lies.
  const int schoolYear = TermsOfYear(year).first.section(QLatin1Char('-'), 0, 0).toInt();
  TUploadCheck check;
  TChecker checker(check, ref, duplicates, QDate(schoolYear, 9, 1));
  for (const int row : UploadReportOrder(students.rows, int(ref.classes.size())))
    checker.check(students.rows[std::size_t(row)]);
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
