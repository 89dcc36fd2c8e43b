/*
 * Gathers the databases of individual schools into a shared PostgreSQL schema named district and
 * answers district-wide questions from it. InitDistrict creates or upgrades that schema one
 * version step per transaction under an advisory lock, then grants roles. CollectSchool opens a
 * temporary copy of a school's database or backup, brings it to this program's schema, and in one
 * transaction replaces every row of that school by streaming SchoolTables and the yearly findings
 * through COPY. Every reader (DistrictCheck, DistrictGrade, DistrictBySchoolLines,
 * DistrictItemLines, ExportDistrictReport) first calls RequireDistrictSchema, so each one works
 * only against exactly this program's schema version.
 */
#include "core/district/district.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <memory>

#include "core/analysis/analysiscsv.h"
#include "core/analysis/itemanalysis.h"
#include "core/common/controlchars.h"
#include "core/common/csv.h"
#include "core/common/datafolder.h"
#include "core/common/error.h"
#include "core/data/database.h"
#include "core/data/restore.h"
#include "core/data/schemaupgrade.h"
#include "core/district/pgconnection.h"
#include "core/export/exportexcel.h"
#include "core/export/exportformat.h"
#include "core/export/exportqueries.h"
#include "core/scores/teststatus.h"
#include "core/scoring/resultcolumns.h"
#include "core/upload/uploadcheck.h"

namespace {

// The lock that serialises schema changes: the first key of every advisory lock of the program.
constexpr int kLockSpace = 0x4272;  // "Br"
// The second key of the schema lock. CollectSchool takes its per-school locks in the same
// first-key space, with hashtext of the school code as the second key.
constexpr int kSchemaLock = 1;

// The result columns shared with the school's tables, as the server declares them.
QString PgResultColumns() {
  // Each column is declared text for ScoreGrade, integer where the school declares it integer, and
  // double precision otherwise. Names are lowercased to match how PostgreSQL folds unquoted
  // identifiers; for example, an integer Height column becomes "height integer".
  const QStringList& names = ResultColumnNames(TResultPart::All);
  QStringList cols;
  for (int i = 0; i < names.size(); ++i) {
    const QString type = names.at(i) == QLatin1String("ScoreGrade") ? QStringLiteral("text")
                         : ResultColumnIsInteger(TResultPart::All, i)
                             ? QStringLiteral("integer")
                             : QStringLiteral("double precision");
    cols << names.at(i).toLower() + QLatin1Char(' ') + type;
  }
  return cols.join(QStringLiteral(", "));
}

// Lowercased like PgResultColumns, so COPY column lists name the same columns in the same order as
// the table definitions.
QString PgResultNames() { return ResultColumnList(TResultPart::All).toLower(); }

// Version 1: the schools and their rows, every key led by the school code (the key a
// distribution over several servers would split by). No foreign keys: a school's rows are
// written and removed only together, in collect's one transaction, so a per-row check of each
// copied row against the school would buy nothing.
QStringList SchemaStepOne() {
  // The first statement pair records version 0, and InitDistrict's UPDATE then sets it to 1 inside
  // the same transaction. year_result gets an index but no primary key.
  const QString results = PgResultColumns();
  return {
      QStringLiteral("CREATE SCHEMA IF NOT EXISTS district"),
      QStringLiteral("CREATE TABLE district.schema_version (version integer NOT NULL)"),
      QStringLiteral("INSERT INTO district.schema_version (version) VALUES (0)"),
      QStringLiteral("CREATE TABLE district.school (code text PRIMARY KEY, name text NOT NULL, "
                     "students bigint NOT NULL, term_results bigint NOT NULL, "
                     "year_results bigint NOT NULL, source_version integer NOT NULL, "
                     "collected_at timestamptz NOT NULL DEFAULT now())"),
      QStringLiteral(
          "CREATE TABLE district.school_class (school_code text NOT NULL, code text NOT NULL, "
          "class_name text, parent_code text, grade integer, display_order integer, "
          "PRIMARY KEY (school_code, code))"),
      QStringLiteral("CREATE TABLE district.student (school_code text NOT NULL, code text NOT "
                     "NULL, student_name text, sex text, "
                     "id_code text, birthday text, nation text, nation_code text, hometown text, "
                     "class_code text, student_source text, input_time text, "
                     "id_key text GENERATED ALWAYS AS (upper(btrim(id_code))) STORED, "
                     "PRIMARY KEY (school_code, code))"),
      // The identity numbers that two schools registered are found along this index.
      QStringLiteral("CREATE INDEX student_id_key ON district.student (id_key, school_code, code) "
                     "WHERE id_key <> ''"),
      QStringLiteral("CREATE TABLE district.term_result (school_code text NOT NULL, student_code "
                     "text NOT NULL, "
                     "term text NOT NULL, %1, award integer, calc_times integer, "
                     "last_modify_time text, PRIMARY KEY (school_code, student_code, term))")
          .arg(results),
      QStringLiteral("CREATE TABLE district.year_result (school_code text NOT NULL, student_code "
                     "text NOT NULL, "
                     "score_year integer NOT NULL, %1, last_modify_time text, retest integer)")
          .arg(results),
      QStringLiteral("CREATE INDEX year_result_key ON district.year_result "
                     "(school_code, student_code, score_year)"),
      QStringLiteral("CREATE TABLE district.test_status (school_code text NOT NULL, student_code "
                     "text NOT NULL, "
                     "score_year integer NOT NULL, status text NOT NULL, reason text, "
                     "approved_date text, note text, input_time text, "
                     "PRIMARY KEY (school_code, student_code, score_year))"),
      QStringLiteral("CREATE TABLE district.retest_result (school_code text NOT NULL, student_code "
                     "text NOT NULL, "
                     "score_year integer NOT NULL, %1, last_modify_time text, "
                     "PRIMARY KEY (school_code, student_code, score_year))")
          .arg(results),
      // What the school program itself finds before the upload, per test year.
      QStringLiteral("CREATE TABLE district.upload_problem (school_code text NOT NULL, score_year "
                     "integer NOT NULL, "
                     "seq integer NOT NULL, student_code text, student_name text, "
                     "class_name text, problem text NOT NULL, warning boolean NOT NULL, "
                     "PRIMARY KEY (school_code, score_year, seq))"),
      // The school's item analysis lines (CSV, header as seq 0), per test year.
      QStringLiteral("CREATE TABLE district.item_analysis (school_code text NOT NULL, score_year "
                     "integer NOT NULL, "
                     "seq integer NOT NULL, line text NOT NULL, "
                     "PRIMARY KEY (school_code, score_year, seq))"),
  };
}

// Each entry brings the schema from its index to the next version.
std::vector<QStringList> SchemaSteps() { return {SchemaStepOne()}; }

// Returns 0 when the schema_version table does not exist, and also when it is empty or holds only
// nulls. The CASE yields 0 or -1, so the first query alone tells whether the table can be read.
int StoredVersion(TPgConnection& conn) {
  TPgResult r = conn.exec(QStringLiteral(
      "SELECT CASE WHEN to_regclass('district.schema_version') IS NULL THEN 0 ELSE -1 END"));
  if (r.integer(0, 0) == 0) return 0;
  TPgResult v = conn.exec(QStringLiteral("SELECT max(version) FROM district.schema_version"));
  return v.rows() == 0 || v.isNull(0, 0) ? 0 : int(v.integer(0, 0));
}

QString NewerSchemaText(int version) {
  return QStringLiteral("区县数据库由较新版本的程序建立(版本 %1),本程序只能使用版本 %2 及以前的")
      .arg(version)
      .arg(DistrictSchemaVersion());
}

// Called before any schema change, so a misspelt role stops InitDistrict without leaving anything
// half done.
void RequireRole(TPgConnection& conn, const QString& role) {
  if (!conn.exec(QStringLiteral("SELECT 1 FROM pg_roles WHERE rolname = $1"), {role}).rows())
    throw TError(QStringLiteral("数据库角色“%1”不存在;请先建立它(例如 createuser)").arg(role));
}

// GRANT ON ALL TABLES covers only tables that exist when it runs, which is why InitDistrict grants
// after applying the schema steps. Tables added by later steps need init to be run again.
void Grant(TPgConnection& conn, const QString& role, bool write) {
  const QString who = conn.quotedIdentifier(role);
  conn.exec(QStringLiteral("GRANT USAGE ON SCHEMA district TO %1").arg(who));
  conn.exec(
      QStringLiteral("GRANT %1 ON ALL TABLES IN SCHEMA district TO %2")
          .arg(write ? QStringLiteral("SELECT, INSERT, UPDATE, DELETE") : QStringLiteral("SELECT"),
               who));
  // Taking write rights away from a reader role also removes any it was given earlier, for example
  // as a former writer.
  if (!write)
    conn.exec(QStringLiteral("REVOKE INSERT, UPDATE, DELETE, TRUNCATE ON ALL TABLES IN SCHEMA "
                             "district FROM %1")
                  .arg(who));
}

QString SchoolPath(const QString& path) { return QDir::toNativeSeparators(path); }

// Anything else is treated as a database file. A file that cannot be opened also falls through
// here and fails later when it is copied.
bool LooksLikeArchive(const QString& file) {
  const QString suffix = QFileInfo(file).suffix().toLower();
  if (suffix == QLatin1String("bak") || suffix == QLatin1String("zip")) return true;
  QFile f(file);
  // "PK\x03\x04" is the ZIP local-header signature, so archives are recognised whatever their
  // suffix.
  return f.open(QIODevice::ReadOnly) && f.read(4) == QByteArrayLiteral("PK\x03\x04");
}

// The school's database at this program's schema, on a temporary copy.
struct TSchoolCopy {
  QTemporaryDir dir;
  std::unique_ptr<TRestoreCandidate> archive;
  std::unique_ptr<TDatabase> db;
  int sourceVersion = 0;
};

// Checks existence, type and non-zero size first, so each of these cases gets its own message
// rather than a database error.
std::unique_ptr<TSchoolCopy> OpenSchoolCopy(const QString& file) {
  const QFileInfo info(file);
  if (!info.exists()) throw TError(QStringLiteral("找不到文件 %1").arg(SchoolPath(file)));
  if (!info.isFile()) throw TError(QStringLiteral("%1 不是文件").arg(SchoolPath(file)));
  if (info.size() == 0)
    throw TError(QStringLiteral("文件 %1 是空的,不是学校的数据库或备份文件").arg(SchoolPath(file)));
  auto copy = std::make_unique<TSchoolCopy>();
  if (!copy->dir.isValid())
    throw TError(QStringLiteral("无法建立临时文件夹:%1").arg(copy->dir.errorString()));
  QString dbFile;
  if (LooksLikeArchive(file)) {
    copy->archive = std::make_unique<TRestoreCandidate>(file, copy->dir.path());
    dbFile = copy->archive->fileName();
  } else {
    dbFile = copy->dir.filePath(QStringLiteral("Brenlow.db"));
    if (!QFile::copy(file, dbFile))
      throw TError(QStringLiteral("无法读取文件 %1").arg(SchoolPath(file)));
    // The copy is made owner-writable so the schema upgrade done by OpenAppDatabase can write to
    // it.
    QFile::setPermissions(dbFile, QFile::ReadOwner | QFile::WriteOwner);
  }
  try {
    {
      // The probe sits in its own scope so it is closed before OpenAppDatabase opens the same
      // file. Its version is read before that upgrade and recorded as the school's source_version.
      TDatabase probe(dbFile);
      try {
        const QString check = probe.scalar(QStringLiteral("PRAGMA quick_check")).toString();
        if (check != QLatin1String("ok"))
          throw TError(
              QStringLiteral("数据库文件%1已损坏或不是本程序的数据库").arg(SchoolPath(file)));
        copy->sourceVersion = DatabaseVersion(probe);
      } catch (const TDbError&) {
        throw TError(
            QStringLiteral("数据库文件%1已损坏或不是本程序的数据库").arg(SchoolPath(file)));
      }
    }
    copy->db = OpenAppDatabase(dbFile);
  } catch (const TError& e) {
    // The school program's message, naming the file given rather than the copy.
    QString text = e.message();
    // The message may carry the copy's path in native or in Qt form, so both are replaced.
    text.replace(SchoolPath(dbFile), SchoolPath(file));
    text.replace(dbFile, SchoolPath(file));
    throw TError(text);
  }
  return copy;
}

// Sends every row of a statement on the school's copy, after the school code.
qint64 CopyRows(TDatabase& db, const QString& select, TPgConnection& conn, const QString& copySql,
                const QByteArray& schoolCode) {
  TPgCopy copy(conn, copySql);
  TStatement st = db.prepare(select);
  const int columns = st.columnCount();
  while (st.step()) {
    copy.addText(QByteArrayView(schoolCode));
    for (int c = 0; c < columns; ++c) {
      const TStatement::TCell cell = st.cell(c);
      switch (cell.type) {
        case TStatement::TColumnType::Integer:
          copy.addInteger(cell.integer);
          break;
        case TStatement::TColumnType::Real:
          copy.addReal(cell.real);
          break;
        case TStatement::TColumnType::Null:
          copy.addNull();
          break;
        default:
          copy.addText(cell.text);
      }
    }
    copy.endRow();
  }
  return copy.finish();
}

struct TSchoolTable {
  // Points to a literal or to a static QByteArray in SchoolTables, so the pointer stays valid
  // after that function returns.
  const char* copy;  // the server's table and columns after school_code
  QString select;    // on the school's copy, the same columns in the same order
};

// The order matters: CollectSchool reads the student, term and year counts by index 1, 2 and 3.
// The nation code is printed as two digits, so 1 becomes "01".
std::vector<TSchoolTable> SchoolTables() {
  const QString pgResults = PgResultNames();
  static const QByteArray termCopy =
      QStringLiteral(
          "district.term_result (school_code, student_code, term, %1, award, "
          "calc_times, last_modify_time)")
          .arg(pgResults)
          .toUtf8();
  static const QByteArray yearCopy =
      QStringLiteral(
          "district.year_result (school_code, student_code, score_year, %1, "
          "last_modify_time, retest)")
          .arg(pgResults)
          .toUtf8();
  static const QByteArray retestCopy =
      QStringLiteral(
          "district.retest_result (school_code, student_code, score_year, %1, "
          "last_modify_time)")
          .arg(pgResults)
          .toUtf8();
  // Codes are read through the school's NOCASE joins, so each row carries the code its student
  // or class is stored under.
  return {
      {"district.school_class (school_code, code, class_name, parent_code, grade, "
       "display_order)",
       QStringLiteral("SELECT Code, ClassName, ParentCode, Grade, DisplayOrder FROM SchoolClass")},
      {"district.student (school_code, code, student_name, sex, id_code, birthday, nation, "
       "nation_code, hometown, class_code, student_source, input_time)",
       QStringLiteral(
           "SELECT S.Code, S.StudentName, S.Sex, S.IDCode, S.Birthday, S.Nation, "
           "(SELECT printf('%02d', N.Code) FROM Nation N WHERE N.Nation = S.Nation LIMIT 1), "
           "S.Hometown, COALESCE(C.Code, S.ClassCode), S.StudentSource, S.InputTime "
           "FROM Student S LEFT JOIN SchoolClass C ON C.Code = S.ClassCode")},
      {termCopy.constData(),
       QStringLiteral("SELECT S.Code, R.Term, %1, R.AWard, R.CalcTimes, R.LastModifyTime FROM "
                      "TermScore R INNER JOIN Student S ON S.Code = R.StudentCode")
           .arg(ResultColumnList(TResultPart::All, QStringLiteral("R")))},
      {yearCopy.constData(),
       QStringLiteral("SELECT S.Code, R.ScoreYear, %1, R.LastModifyTime, R.Retest FROM "
                      "YearScore R INNER JOIN Student S ON S.Code = R.StudentCode")
           .arg(ResultColumnList(TResultPart::All, QStringLiteral("R")))},
      {"district.test_status (school_code, student_code, score_year, status, reason, "
       "approved_date, note, input_time)",
       QStringLiteral("SELECT S.Code, T.ScoreYear, T.Status, T.Reason, T.ApprovedDate, T.Note, "
                      "T.InputTime FROM TestStatus T INNER JOIN Student S ON S.Code = "
                      "T.StudentCode")},
      {retestCopy.constData(),
       QStringLiteral("SELECT S.Code, R.ScoreYear, %1, R.LastModifyTime FROM RetestScore R "
                      "INNER JOIN Student S ON S.Code = R.StudentCode")
           .arg(ResultColumnList(TResultPart::All, QStringLiteral("R")))},
  };
}

// Lists every school-keyed table, that is every table but district.school, in the order
// CollectSchool deletes them: dependents before the students and classes they refer to.
const char* const kSchoolTablesByDependence[] = {
    "district.item_analysis", "district.upload_problem", "district.retest_result",
    "district.test_status",   "district.year_result",    "district.term_result",
    "district.student",       "district.school_class"};

// The school's own pre-upload problems and item analysis of each of its test years.
void CopyYearlyFindings(TDatabase& db, TPgConnection& conn, const QByteArray& schoolCode) {
  // Every year with a year result or a test status, distinct and ascending.
  std::vector<int> years;
  {
    TStatement st = db.prepare(QStringLiteral(
        "SELECT ScoreYear FROM YearScore UNION SELECT ScoreYear FROM TestStatus ORDER BY 1"));
    while (st.step()) years.push_back(int(st.integer(0)));
  }
  {
    // The first COPY is scoped so it finishes before the second begins, because a connection
    // carries only one COPY at a time.
    TPgCopy copy(conn, QStringLiteral("COPY district.upload_problem (school_code, score_year, "
                                      "seq, student_code, student_name, class_name, problem, "
                                      "warning) FROM STDIN"));
    for (int year : years) {
      const TUploadCheck check = CheckUpload(db, year, false);
      // seq restarts at 1 for each year, matching the table's key of school, year and seq.
      int seq = 0;
      for (const TUploadProblem& p : check.problems) {
        copy.addText(QByteArrayView(schoolCode));
        copy.addInteger(year);
        copy.addInteger(++seq);
        copy.addText(p.studentCode);
        copy.addText(p.studentName);
        copy.addText(p.className);
        copy.addText(p.text);
        // "t" and "f" are PostgreSQL's text form of a boolean in COPY.
        copy.addText(QByteArrayView(p.warning ? "t" : "f"));
        copy.endRow();
      }
    }
    copy.finish();
  }
  TPgCopy copy(conn, QStringLiteral("COPY district.item_analysis (school_code, score_year, seq, "
                                    "line) FROM STDIN"));
  for (int year : years) {
    const TAnalysisSubject subject = TAnalysisSubject::Year(year);
    // Years without analysis data send no lines, so DistrictItemLines simply finds no rows for
    // them.
    if (!HasAnalysisData(db, subject)) continue;
    const QStringList lines = ItemAnalysisTable(db, subject).csvLines();
    for (int i = 0; i < lines.size(); ++i) {
      copy.addText(QByteArrayView(schoolCode));
      copy.addInteger(year);
      copy.addInteger(i);
      copy.addText(lines.at(i));
      copy.endRow();
    }
  }
  copy.finish();
}

// The planner's row counts of a table that has more than doubled since it was last analysed
// are so far off that check joins row by row for seconds: those tables are analysed at once
// (while the district grows that is after the 1st, 2nd, 4th, 8th... school; later autovacuum
// keeps up). Only the tables' owner may; for another writer the server skips it.
void RefreshStaleStatistics(TPgConnection& conn) {
  // For example, a table with 4000 live rows is analysed after more than 2000 changes, while small
  // tables wait for 1000. This runs after CollectSchool's commit, so a failure here cannot undo
  // the collected school.
  try {
    TPgResult stale = conn.exec(
        QStringLiteral("SELECT relname FROM pg_stat_user_tables WHERE schemaname = 'district' AND "
                       "n_mod_since_analyze > greatest(n_live_tup / 2, 1000)"));
    for (int i = 0; i < stale.rows(); ++i)
      conn.exec(QStringLiteral("ANALYZE district.%1").arg(conn.quotedIdentifier(stale.text(i, 0))));
  } catch (const TPgError&) {
    // The school is collected; statistics are the server's own business after all.
  }
}

}  // namespace

// The schema version is the number of steps, so adding a step means appending to SchemaSteps and
// never editing a step that has already run, because databases at that version will not run it
// again.
int DistrictSchemaVersion() { return int(SchemaSteps().size()); }

// Roles are checked before anything is written. Each pass of the loop applies one step in its own
// transaction and commits it before the next step starts.
void InitDistrict(TPgConnection& conn, const QString& writerRole, const QString& readerRole,
                  const std::function<void(const QString&)>& say) {
  if (!writerRole.isEmpty()) RequireRole(conn, writerRole);
  if (!readerRole.isEmpty()) RequireRole(conn, readerRole);
  const std::vector<QStringList> steps = SchemaSteps();
  for (;;) {
    TPgTransaction tx(conn);
    // The transaction-scoped lock is released at commit or rollback. A second init run at the same
    // time waits here, then reads the version already upgraded.
    conn.exec(QStringLiteral("SELECT pg_advisory_xact_lock($1, $2)"), {kLockSpace, kSchemaLock});
    const int version = StoredVersion(conn);
    if (version > int(steps.size())) throw TError(NewerSchemaText(version));
    // Leaving the loop here abandons a transaction that changed nothing.
    if (version == int(steps.size())) break;
    for (const QString& sql : steps[std::size_t(version)]) conn.exec(sql);
    conn.exec(QStringLiteral("UPDATE district.schema_version SET version = $1"), {version + 1});
    tx.commit();
    if (say)
      say(version == 0
              ? QStringLiteral("made the district schema, version %1").arg(version + 1)
              : QStringLiteral("upgraded the district schema to version %1").arg(version + 1));
  }
  // Grants run in a separate transaction after the schema is current, so they cover every table of
  // the latest step.
  if (writerRole.isEmpty() && readerRole.isEmpty()) return;
  TPgTransaction tx(conn);
  if (!writerRole.isEmpty()) Grant(conn, writerRole, true);
  if (!readerRole.isEmpty()) Grant(conn, readerRole, false);
  tx.commit();
  if (say) {
    if (!writerRole.isEmpty()) say(QStringLiteral("granted writing to %1").arg(writerRole));
    if (!readerRole.isEmpty()) say(QStringLiteral("granted reading to %1").arg(readerRole));
  }
}

// Accepts only an exact version match: 0 means not created, a higher number was written by a newer
// program, and a lower one needs init first.
void RequireDistrictSchema(TPgConnection& conn) {
  const int version = StoredVersion(conn);
  if (version == 0)
    throw TError(QStringLiteral("区县数据库尚未建立;请先运行 brenlow-district init"));
  if (version > DistrictSchemaVersion()) throw TError(NewerSchemaText(version));
  if (version < DistrictSchemaVersion())
    throw TError(QStringLiteral("区县数据库是旧版本(版本 %1);请先运行 brenlow-district init 升级")
                     .arg(version));
}

// An all-blank code is reported as empty before the check for surrounding blanks.
QString SchoolCodeProblem(const QString& code) {
  if (code.trimmed().isEmpty()) return QStringLiteral("学校代码不能为空");
  if (HasControlCharacter(code)) return QStringLiteral("学校代码中不能有控制字符(如换行、制表符)");
  if (code != code.trimmed()) return QStringLiteral("学校代码的首尾不能有空格");
  return {};
}

// Unlike the code, the name may have blanks around it.
QString SchoolNameProblem(const QString& name) {
  if (name.trimmed().isEmpty()) return QStringLiteral("学校名称不能为空");
  if (HasControlCharacter(name)) return QStringLiteral("学校名称中不能有控制字符(如换行、制表符)");
  return {};
}

TCollectResult CollectSchool(TPgConnection& conn, const QString& code, const QString& name,
                             const QString& file) {
  if (const QString why = SchoolCodeProblem(code); !why.isEmpty()) throw TError(why);
  if (const QString why = SchoolNameProblem(name); !why.isEmpty()) throw TError(why);
  RequireDistrictSchema(conn);
  // The school's file is opened and upgraded before the transaction begins, so that slow work
  // never holds the school's lock.
  const std::unique_ptr<TSchoolCopy> school = OpenSchoolCopy(file);
  TDatabase& db = *school->db;
  const QByteArray codeUtf8 = code.toUtf8();

  TPgTransaction tx(conn);
  // Two collects of the same school wait for each other; other schools go on.
  conn.exec(QStringLiteral("SELECT pg_advisory_xact_lock($1, hashtext($2))"), {kLockSpace, code});
  // The row is inserted with zero counts or keeps its old ones; the real counts are written at the
  // end of the same transaction, so readers never see them apart from the rows.
  conn.exec(QStringLiteral(
                "INSERT INTO district.school (code, name, students, term_results, year_results, "
                "source_version, collected_at) VALUES ($1, $2, 0, 0, 0, $3, now()) "
                "ON CONFLICT (code) DO UPDATE SET name = EXCLUDED.name, "
                "source_version = EXCLUDED.source_version, collected_at = now()"),
            {code, name, school->sourceVersion});
  // Deleting every row of the school before copying makes a collect a full replacement rather than
  // a merge.
  for (const char* table : kSchoolTablesByDependence)
    conn.exec(QStringLiteral("DELETE FROM %1 WHERE school_code = $1").arg(QLatin1String(table)),
              {code});
  TCollectResult result;
  const std::vector<TSchoolTable> tables = SchoolTables();
  for (std::size_t i = 0; i < tables.size(); ++i) {
    const qint64 rows =
        CopyRows(db, tables[i].select, conn,
                 QStringLiteral("COPY %1 FROM STDIN").arg(QLatin1String(tables[i].copy)), codeUtf8);
    // The indexes follow SchoolTables: 1 is students, 2 term results and 3 year results.
    if (i == 1) result.students = rows;
    if (i == 2) result.termResults = rows;
    if (i == 3) result.yearResults = rows;
  }
  CopyYearlyFindings(db, conn, codeUtf8);
  conn.exec(QStringLiteral("UPDATE district.school SET students = $2, term_results = $3, "
                           "year_results = $4 WHERE code = $1"),
            {code, result.students, result.termResults, result.yearResults});
  tx.commit();
  // Runs after commit, outside the school's lock.
  RefreshStaleStatistics(conn);
  return result;
}

const QStringList& DistrictSchoolColumns() {
  static const QStringList columns = {QStringLiteral("学校代码"),   QStringLiteral("学校名称"),
                                      QStringLiteral("学生数"),     QStringLiteral("学期成绩数"),
                                      QStringLiteral("年度成绩数"), QStringLiteral("收集时间")};
  return columns;
}

std::vector<TDistrictSchool> DistrictSchools(TPgConnection& conn) {
  RequireDistrictSchema(conn);
  TPgResult r = conn.exec(
      QStringLiteral("SELECT code, name, students, term_results, year_results, "
                     "to_char(collected_at, 'YYYY-MM-DD HH24:MI:SS') FROM district.school "
                     "ORDER BY code COLLATE \"C\""));
  std::vector<TDistrictSchool> schools;
  for (int i = 0; i < r.rows(); ++i)
    schools.push_back({r.text(i, 0), r.text(i, 1), r.integer(i, 2), r.integer(i, 3),
                       r.integer(i, 4), r.text(i, 5)});
  return schools;
}

// True when the year has either a year result or a test status, which is the same set of students
// that DistrictCheck and the upload list consider.
bool DistrictHasYear(TPgConnection& conn, int year) {
  RequireDistrictSchema(conn);
  return conn.exec(QStringLiteral("SELECT 1 WHERE EXISTS (SELECT 1 FROM district.year_result "
                                  "WHERE score_year = $1) OR EXISTS (SELECT 1 FROM "
                                  "district.test_status WHERE score_year = $1)"),
                   {year})
             .rows() > 0;
}

// Counts only year results, unlike DistrictHasYear.
bool DistrictHasYearResults(TPgConnection& conn, int year) {
  RequireDistrictSchema(conn);
  return conn.exec(QStringLiteral("SELECT 1 FROM district.year_result WHERE score_year = $1 "
                                  "LIMIT 1"),
                   {year})
             .rows() > 0;
}

const QStringList& DistrictCheckColumns() {
  static const QStringList columns = {QStringLiteral("学校代码"), QStringLiteral("学校名称"),
                                      QStringLiteral("学号"), QStringLiteral("姓名"),
                                      QStringLiteral("问题")};
  return columns;
}

QString DuplicateIdText(const QString& otherCode, const QString& otherName) {
  return QStringLiteral("身份证号在多所学校重复(另见 %1 %2)").arg(otherCode, otherName);
}

// Column 6 (kind) tells the two parts apart. Kind 0 rows come from the school's own upload
// problems; kind 1 rows give one line for each other school holding the same identity number.
// DISTINCT merges several holders in the same other school into one line.
std::vector<TDistrictProblem> DistrictCheck(TPgConnection& conn, int year) {
  RequireDistrictSchema(conn);
  // The school's own lines in its order, then its students whose identity number another
  // school registered: the students of the year's upload list (a year result or a status).
  TPgResult r = conn.exec(
      QStringLiteral(
          "WITH dupkey AS (SELECT id_key FROM district.student WHERE id_key <> '' "
          "GROUP BY id_key HAVING count(*) > 1), "
          // Each repeated number's few holders, looked up one number at a time.
          "holders AS MATERIALIZED (SELECT h.* FROM dupkey d CROSS JOIN LATERAL (SELECT "
          "s.school_code, s.code, s.student_name, s.id_key FROM district.student s WHERE "
          "s.id_key = d.id_key AND s.id_key <> '' OFFSET 0) h), "
          "dup AS (SELECT DISTINCT h.school_code, h.code, h.student_name, o.school_code AS "
          "other_code FROM holders h JOIN holders o ON o.id_key = h.id_key AND o.school_code <> "
          "h.school_code WHERE EXISTS (SELECT 1 FROM district.year_result y WHERE "
          "y.school_code = h.school_code AND y.student_code = h.code AND y.score_year = $1) "
          "OR EXISTS (SELECT 1 FROM district.test_status t WHERE t.school_code = h.school_code "
          "AND t.student_code = h.code AND t.score_year = $1)) "
          "SELECT * FROM (SELECT p.school_code, sc.name, p.student_code, p.student_name, "
          "p.problem, p.warning, 0 AS kind, p.seq, NULL::text AS other_code, "
          "NULL::text AS other_name "
          "FROM district.upload_problem p JOIN district.school sc ON sc.code = p.school_code "
          "WHERE p.score_year = $1 "
          "UNION ALL SELECT d.school_code, sc.name, d.code, d.student_name, NULL, false, 1, 0, "
          "d.other_code, oc.name FROM dup d JOIN district.school sc ON sc.code = d.school_code "
          "JOIN district.school oc ON oc.code = d.other_code "
          ") q ORDER BY school_code COLLATE \"C\", kind, seq, student_code COLLATE \"C\", "
          "other_code COLLATE \"C\""),
      {year});
  std::vector<TDistrictProblem> problems;
  problems.reserve(std::size_t(r.rows()));
  for (int i = 0; i < r.rows(); ++i) {
    TDistrictProblem p{r.text(i, 0), r.text(i, 1), r.text(i, 2), r.text(i, 3), {}, false};
    if (r.integer(i, 6) == 0) {
      p.text = r.text(i, 4);
      // The boolean arrives as PostgreSQL's text "t" or "f".
      p.warning = r.text(i, 5) == QLatin1String("t");
    } else {
      p.text = DuplicateIdText(r.text(i, 8), r.text(i, 9));
    }
    problems.push_back(std::move(p));
  }
  return problems;
}

namespace {

// :Year as $1, the four ratings as $2..$5, the exempt status as $6.
QVariantList RatingParams(int year) {
  // The parameter order must match the $ numbering in kRatingCountsSql.
  QVariantList params{year};
  for (const QString& r : RatingTexts()) params << r;
  params << ExemptText();
  return params;
}

// Per school (or the whole district when bySchool is false): students, the four rating
// counts and the exempted students without a rated result, as the school's analysis counts.
const QString kRatingCountsSql = QStringLiteral(
    "WITH r AS (SELECT school_code, count(*) FILTER (WHERE scoregrade = $2) AS r0, "
    "count(*) FILTER (WHERE scoregrade = $3) AS r1, count(*) FILTER (WHERE scoregrade = $4) "
    "AS r2, count(*) FILTER (WHERE scoregrade = $5) AS r3 FROM district.year_result "
    "WHERE score_year = $1 GROUP BY school_code), "
    "e AS (SELECT t.school_code, count(*) AS exempt FROM district.test_status t "
    "JOIN district.student s ON s.school_code = t.school_code AND s.code = t.student_code "
    "WHERE t.score_year = $1 AND t.status = $6 AND NOT EXISTS (SELECT 1 FROM "
    "district.year_result y WHERE y.school_code = t.school_code AND y.student_code = "
    "t.student_code AND y.score_year = $1 AND y.scoregrade IN ($2, $3, $4, $5)) "
    "GROUP BY t.school_code) "
    "SELECT sc.code, sc.students, coalesce(r.r0, 0), coalesce(r.r1, 0), coalesce(r.r2, 0), "
    "coalesce(r.r3, 0), coalesce(e.exempt, 0) FROM district.school sc "
    "LEFT JOIN r ON r.school_code = sc.code LEFT JOIN e ON e.school_code = sc.code "
    "ORDER BY sc.code COLLATE \"C\"");

// Each school is carried in a TClassInfo, with its code as both ClassCode and ClassName. Column 1
// is students, 2–5 the ratings and 6 the exempt count.
std::vector<TClassInfo> SchoolRatingCounts(TPgConnection& conn, int year) {
  TPgResult r = conn.exec(kRatingCountsSql, RatingParams(year));
  std::vector<TClassInfo> rows;
  for (int i = 0; i < r.rows(); ++i) {
    TClassInfo info;
    info.ClassCode = info.ClassName = r.text(i, 0);
    info.Total = r.integer(i, 1);
    for (int k = 0; k < kRatingCount; ++k) info.Rated(k) = r.integer(i, 2 + k);
    info.MianCe = r.integer(i, 6);
    rows.push_back(std::move(info));
  }
  return rows;
}

}  // namespace

TGradeDistribution DistrictGrade(TPgConnection& conn, int year) {
  RequireDistrictSchema(conn);
  qint64 total = 0;
  std::array<qint64, kRatingCount> rated{};
  qint64 exempt = 0;
  // Sums the per-school counts into one district total and then derives the distribution from
  // those sums.
  for (TClassInfo school : SchoolRatingCounts(conn, year)) {
    total += school.Total;
    for (int k = 0; k < kRatingCount; ++k) rated[std::size_t(k)] += school.Rated(k);
    exempt += school.MianCe;
  }
  return GradeDistributionOf(total, rated, exempt);
}

QStringList DistrictBySchoolLines(TPgConnection& conn, int year) {
  RequireDistrictSchema(conn);
  QStringList header = ClassTableColumns();
  // The class table's columns are reused with the first one renamed to the school.
  header[0] = QStringLiteral("学校");
  QStringList lines{header.join(QLatin1Char(','))};
  for (const TClassInfo& info : SchoolRatingCounts(conn, year)) {
    QStringList fields{CsvField(info.ClassCode), QString::number(info.Total)};
    for (qint64 count :
         {info.YouXiu, info.LiangHao, info.JiGe, info.BuJiGe, info.MianCe, info.UnTest()})
      fields << QString::number(count) << ShareText(count, info.Total);
    lines << fields.join(QLatin1Char(','));
  }
  return lines;
}

// Only the first header line (seq 0) is kept, prefixed with a school column; every other school's
// header is skipped. With no rows at all the result is empty, without even a header.
QStringList DistrictItemLines(TPgConnection& conn, int year) {
  RequireDistrictSchema(conn);
  TPgResult r = conn.exec(QStringLiteral("SELECT school_code, seq, line FROM "
                                         "district.item_analysis WHERE score_year = $1 ORDER BY "
                                         "school_code COLLATE \"C\", seq"),
                          {year});
  QStringList lines;
  for (int i = 0; i < r.rows(); ++i) {
    if (r.integer(i, 1) == 0) {
      if (lines.isEmpty()) lines << QStringLiteral("学校,") + r.text(i, 2);
      continue;
    }
    lines << CsvField(r.text(i, 0)) + QLatin1Char(',') + r.text(i, 2);
  }
  return lines;
}

qint64 ExportDistrictReport(TPgConnection& conn, int year, const QString& fileName) {
  RequireDistrictSchema(conn);
  TExportFormats format =
      LoadExportFormat(ReportExportKey(TReportLayout::Report),
                       QDir(DeliveredFolder()).filePath(QStringLiteral("exportformat.json")));
  // The two school columns are put in front of the loaded report format.
  format.insert(
      format.begin(),
      {{QStringLiteral("SchoolCode"), QStringLiteral("学校代码"), 3072, QStringLiteral("S")},
       {QStringLiteral("SchoolName"), QStringLiteral("学校名称"), 6144, QStringLiteral("S")}});
  // A list that one sheet cannot hold is refused after a count, before its rows are fetched.
  CheckRecordCount(
      conn.exec(QStringLiteral("SELECT count(*) FROM district.year_result Y JOIN "
                               "district.student S ON S.school_code = Y.school_code AND S.code "
                               "= Y.student_code JOIN district.school_class C ON C.school_code "
                               "= S.school_code AND C.code = S.class_code WHERE Y.score_year = "
                               "$1"),
                {year})
          .integer(0, 0),
      TSheetFormat::Xlsx);
  // The school's report query (the students with a year result of the year), on the server.
  TPgResult r = conn.exec(
      QStringLiteral(
          "SELECT S.school_code AS SchoolCode, SC.name AS SchoolName, C.grade AS GradeCode, "
          "S.class_code AS ClassCode, C.class_name AS ClassName, S.code AS Code, "
          "S.nation_code AS NationCode, S.student_name AS StudentName, "
          "CASE S.sex WHEN '男' THEN 1 WHEN '女' THEN 2 ELSE 9 END AS SexCode, "
          "S.birthday AS Birthday, S.hometown AS Hometown, NULLIF(Y.height, 0) AS Height, "
          "NULLIF(Y.weight, 0) AS Weight, NULLIF(Y.lung, 0) AS Lung, NULLIF(Y.m50, 0) AS M50, "
          "NULLIF(Y.jump, 0) AS Jump, NULLIF(Y.qianqu, 0) AS QianQu, "
          "CASE WHEN S.sex = '女' THEN NULLIF(Y.m8001k, 0) END AS M800, "
          "CASE WHEN S.sex = '男' THEN NULLIF(Y.m8001k, 0) END AS M1000, "
          "CASE WHEN S.sex = '女' THEN NULLIF(Y.oneminute, 0) END AS SitUp, "
          "CASE WHEN S.sex = '男' THEN NULLIF(Y.oneminute, 0) END AS PullUp "
          "FROM district.student S JOIN district.school SC ON SC.code = S.school_code "
          "JOIN district.school_class C ON C.school_code = S.school_code AND C.code = "
          "S.class_code JOIN district.year_result Y ON Y.school_code = S.school_code AND "
          "Y.student_code = S.code AND Y.score_year = $1 "
          "ORDER BY S.school_code COLLATE \"C\", C.grade, lower(S.class_code) COLLATE \"C\", "
          "lower(S.code) COLLATE \"C\""),
      {year});
  QStringList fields;
  for (const TExportFormat& f : format) fields << f.Field;
  TQueryResult data(fields);
  std::vector<QVariant> values(std::size_t(fields.size()));
  for (int i = 0; i < r.rows(); ++i) {
    // Values are taken by position: the c-th query column fills the c-th format field, so the
    // format's field order has to follow this SELECT.
    for (int c = 0; c < int(values.size()); ++c) values[std::size_t(c)] = r.value(i, c);
    data.appendRecord(values);
  }
  TExportExcel engine(ReportExportKey(TReportLayout::Report), std::move(format));
  engine.setFileName(fileName);
  engine.setDataSet(&data);
  engine.setOnCellDataOutput(ReportRunTimeHook);
  engine.Write();
  return data.recordCount();
}
