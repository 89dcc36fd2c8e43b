/*
 * Tests of UpgradeDatabase and UpgradeOnOpen. A file is built from a released schema fixture plus
 * sample rows, upgraded, and then compared with the delivered schema by shape and by content.
 * Helpers build version 1 files, reduce a schema to sorted, normalised definitions, dump table
 * rows with their types, and make a version 2 target with one added column and index. The tests
 * check that upgrades keep rows, keys, ID counters, the school's own indexes and the views. They
 * also check that a safety copy is written only when the version changes, that progress never goes
 * back, and that rows breaking the new rules are refused with the file unchanged. Upgrades are
 * checked from both the program and the command line.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <algorithm>
#include <vector>

#include "core/common/error.h"
#include "core/data/database.h"
#include "core/data/dm.h"
#include "core/data/schemaupgrade.h"
#include "testhome.h"

namespace {

// A file that cannot be opened reads as an empty string.
QString ReadText(const QString& name) {
  QFile f(name);
  f.open(QIODevice::ReadOnly);
  return QString::fromUtf8(f.readAll());
}

// The schema of each released version as it was delivered: raising the version adds the next.
QString SchemaFixture(int version) {
  return QStringLiteral(BRENLOW_SOURCE_DIR "/tests/core/data/fixtures/schema_v%1.sql").arg(version);
}

// Read once, when the test program starts, and shared by every helper that builds a version 1
// file.
const QString kSchemaV1 = ReadText(SchemaFixture(1));

// TermScore ID 10 is inserted and then deleted. A later insert gets 11 only if the counter
// survived the upgrade; reusing IDs would give 6, one past the remaining 5.
const char* const kSampleRows =
    "BEGIN;"
    "INSERT INTO Grade (Code, GradeName) VALUES (31, '高一');"
    "INSERT INTO SchoolClass (Code, ClassName, Grade) VALUES ('C01', '高一1班', 31);"
    "INSERT INTO Student (Code, StudentName, Sex, ClassCode) VALUES ('S01', '张三', '男', 'C01');"
    "INSERT INTO Student (Code, StudentName, Sex, ClassCode) VALUES ('S02', '李四', '女', 'C01');"
    "INSERT INTO TermScore (ID, StudentCode, Term, Height, Lung) VALUES (5, 'S01', "
    "'2024-2025-1', 170.5, 3000);"
    "INSERT INTO TermScore (ID, StudentCode, Term) VALUES (10, 'S02', '2024-2025-1');"
    "DELETE FROM TermScore WHERE ID = 10;"
    "INSERT INTO YearScore (StudentCode, ScoreYear, Score) VALUES ('S01', 2024, 88.5);"
    "COMMIT;";

// A database file as the first delivered schema made it, with a little of everything.
void MakeVersion1(const QString& file, const QString& extra = {}) {
  // Removed first so Create starts from an empty file. IX_Own is the school's own index, which an
  // upgrade must keep, and extra runs last so it can add a bad row or change the version.
  QFile::remove(file);
  TDatabase db(file, TDatabase::TOpenMode::Create);
  db.exec(kSchemaV1);
  db.exec(kSampleRows);
  db.exec("CREATE INDEX IX_Own ON Student (StudentName)");
  if (!extra.isEmpty()) db.exec(extra);
}

// What a schema consists of, one line per table, index, view and trigger (names compared
// without letter case, texts without layout), and the names of the stored queries.
QStringList SchemaShape(TDatabase& db) {
  // Layout is ignored by collapsing whitespace. The table name in the CREATE TABLE head is
  // dropped, so 'CREATE TABLE "Student" (' and 'CREATE TABLE Student(' both become 'CREATE TABLE
  // ('. The name itself is compared lower-cased in front of it.
  static const QRegularExpression space("\\s+");
  static const QRegularExpression tableHead("^CREATE TABLE \"?\\w+\"? ?\\(");
  QStringList shape;
  // "_" is a LIKE wildcard, so it is escaped to skip only SQLite's own sqlite_ objects.
  TStatement st = db.prepare(
      "SELECT type, name, sql FROM sqlite_master "
      "WHERE sql IS NOT NULL AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\'");
  while (st.step()) {
    QString sql = st.text(2).replace(space, " ").trimmed();
    sql.replace(tableHead, "CREATE TABLE (");
    shape << st.text(0) + ' ' + st.text(1).toLower() + ": " + sql;
  }
  TStatement queries = db.prepare("SELECT Name FROM StoredQuery");
  while (queries.step()) shape << "query " + queries.text(0);
  // Sorted so the order of sqlite_master rows does not matter.
  shape.sort();
  return shape;
}

// The first schema after a change that adds a column and an index.
TSchemaDefinition AddedColumnAndIndex() {
  QString sql = kSchemaV1;
  sql.replace("PRAGMA foreign_keys = ON;", "PRAGMA foreign_keys = ON;\nPRAGMA user_version = 2;");
  const QString tail = "  InputTime DATETIME\n);";
  EXPECT_TRUE(sql.contains(tail));
  sql.replace(tail,
              "  InputTime DATETIME,\n  Remark VARCHAR(64) DEFAULT '无'\n);\n"
              "CREATE INDEX IX_Student_Remark ON Student (Remark);");
  return {sql, SchemaVersionOf(sql)};
}

// True when sqlite_master has an object of that type and name.
bool Exists(TDatabase& db, const QString& type, const QString& name) {
  return db
      .scalar("SELECT 1 FROM sqlite_master WHERE type = :T AND name = :N",
              {{":T", type}, {":N", name}})
      .isValid();
}

// Empty on success, otherwise the message of the TError thrown.
QString UpgradeError(TDatabase& db, const TSchemaDefinition& target, const QString& backup) {
  try {
    UpgradeDatabase(db, target, backup);
  } catch (const TError& e) {
    return e.message();
  }
  return {};
}

}  // namespace

TEST(SchemaUpgrade, AddedColumnAndIndexKeepRowsKeysAndViews) {
  QTemporaryDir dir;
  const QString file = dir.filePath("Brenlow.db");
  MakeVersion1(file);
  TDatabase db(file);
  EXPECT_EQ(DatabaseVersion(db), 1);

  const QString copy = UpgradeDatabase(db, AddedColumnAndIndex(), dir.filePath("Backup"));
  EXPECT_TRUE(QFile::exists(copy));
  EXPECT_EQ(DatabaseVersion(db), 2);
  // An existing row gets the new column's default.
  EXPECT_EQ(db.scalar("SELECT Remark FROM Student WHERE Code = 'S02'").toString(), "无");
  EXPECT_TRUE(Exists(db, "index", "IX_Student_Remark"));
  EXPECT_TRUE(Exists(db, "index", "IX_Student_ClassCode"));
  EXPECT_TRUE(Exists(db, "index", "IX_Own"));
  EXPECT_EQ(db.scalar("SELECT StudentName FROM View_Student WHERE Code = 'S01'").toString(),
            "张三");
  EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM StoredQuery").toInt(), 4);
  // Foreign keys are on again after the tables were rebuilt.
  EXPECT_EQ(db.scalar("PRAGMA foreign_keys").toInt(), 1);
  // The rebuilt Student still cascades to the results, and no deleted ID comes back.
  db.exec("DELETE FROM Student WHERE Code = 'S01'");
  EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM TermScore").toInt(), 0);
  db.exec("INSERT INTO TermScore (StudentCode, Term) VALUES ('S02', '2024-2025-2')");
  EXPECT_EQ(db.lastInsertId(), 11);

  // Upgrading to the version the file already has writes no copy and returns an empty path.
  EXPECT_EQ(UpgradeDatabase(db, AddedColumnAndIndex(), dir.filePath("Backup")), QString());
}

TEST(SchemaUpgrade, EveryReleasedVersionUpgradesToTheDeliveredSchema) {
  // The target shape comes from running the delivered SQL on an in-memory database.
  const int current = DeliveredSchema().version;
  QStringList delivered;
  {
    TDatabase fresh(":memory:", TDatabase::TOpenMode::Create);
    fresh.exec(DeliveredSchema().sql);
    delivered = SchemaShape(fresh);
  }
  ASSERT_TRUE(QFile::exists(SchemaFixture(current))) << "the delivered version needs its fixture";
  // Includes the current version itself, which must pass through unchanged.
  for (int version = 1; version <= current; ++version) {
    SCOPED_TRACE(version);
    QTemporaryDir dir;
    const QString file = dir.filePath("Brenlow.db");
    TDatabase db(file, TDatabase::TOpenMode::Create);
    db.exec(ReadText(SchemaFixture(version)));
    ASSERT_EQ(DatabaseVersion(db), version);
    db.exec(kSampleRows);

    // The share done, as a progress bar shows it, never goes back.
    std::vector<double> steps;
    // The callback's ASSERT_GT only returns from the lambda; steps records done/total, for example
    // 3 of 12 as 0.25.
    const QString copy = UpgradeDatabase(db, DeliveredSchema(), dir.filePath("Backup"),
                                         [&](int done, int total, const QString&) {
                                           ASSERT_GT(total, 0);
                                           EXPECT_LE(done, total);
                                           steps.push_back(double(done) / total);
                                         });
    // The current version writes no copy and reports no progress; every older one writes a copy
    // and reports at least one step.
    EXPECT_EQ(copy.isEmpty(), version == current);
    EXPECT_EQ(steps.empty(), version == current);
    EXPECT_TRUE(std::is_sorted(steps.begin(), steps.end()));
    EXPECT_EQ(DatabaseVersion(db), current);
    EXPECT_EQ(SchemaShape(db), delivered);
    EXPECT_EQ(db.scalar("SELECT group_concat(Code) FROM (SELECT Code FROM Student ORDER BY Code)")
                  .toString(),
              "S01,S02");
    EXPECT_DOUBLE_EQ(db.scalar("SELECT Height FROM TermScore WHERE ID = 5").toDouble(), 170.5);
    EXPECT_EQ(db.scalar("SELECT Score FROM View_YearScore WHERE Code = 'S01'").toDouble(), 88.5);
    db.exec("INSERT INTO TermScore (StudentCode, Term) VALUES ('S02', '2024-2025-2')");
    EXPECT_EQ(db.lastInsertId(), 11);
  }
}

TEST(SchemaUpgrade, DeliveredSchemaEnforcesItsRulesOnOldRows) {
  QTemporaryDir dir;
  const QString file = dir.filePath("Brenlow.db");
  // Weight '+ 60.5' and Lung '3.1D3' are stored as text in version 1. After the upgrade they
  // become real 60.5 and integer 3100, reading 3.1D3 as 3.1 × 10^3.
  MakeVersion1(file,
               "INSERT INTO TermScore (ID, StudentCode, Term, Weight, Lung) VALUES (6, 'S02', "
               "'2024-2025-2', '+ 60.5', '3.1D3')");
  TDatabase db(file);
  ASSERT_GT(DeliveredSchema().version, 1);
  UpgradeOnOpen(db);
  EXPECT_EQ(DatabaseVersion(db), DeliveredSchema().version);
  EXPECT_DOUBLE_EQ(db.scalar("SELECT Height FROM TermScore WHERE ID = 5").toDouble(), 170.5);
  // Numbers that an earlier import accepted but stored as text arrive as numbers.
  EXPECT_EQ(db.scalar("SELECT typeof(Weight) || ' ' || Weight || ' ' || typeof(Lung) || ' ' || "
                      "Lung FROM TermScore WHERE ID = 6")
                .toString(),
            "real 60.5 integer 3100");
  EXPECT_EQ(db.scalar("SELECT Score FROM View_YearScore WHERE Code = 'S01'").toDouble(), 88.5);
  // A Sex of '男性' and a lower-case class code are refused under the delivered rules.
  EXPECT_THROW(db.exec("INSERT INTO Student (Code, Sex) VALUES ('S03', '男性')"), TDbError);
  EXPECT_THROW(db.exec("INSERT INTO SchoolClass (Code) VALUES ('c01')"), TDbError);
  // Exactly one safety copy for one upgrade.
  EXPECT_EQ(QDir(dir.filePath("Backup")).entryList(QDir::Files).size(), 1);
}

TEST(SchemaUpgrade, RefusesAndLeavesTheFileAsItWas) {
  struct TCase {
    const char* extra;
    const char* expected;  // in the message
    bool copyWritten;
  };
  // The expected text names the table and the key of the bad row. The version 7 case is refused
  // before any copy is written, so no Backup folder appears.
  const TCase cases[] = {
      {"INSERT INTO Student (Code, Sex, ClassCode) VALUES ('S09', '男性', 'C01')",
       "Student中有不符合新版数据库要求的记录(Code=S09", true},
      {"INSERT INTO SchoolClass (Code, ClassName) VALUES ('c01', '小写')",
       "SchoolClass中有不符合新版数据库要求的记录(Code=c01", true},
      {"INSERT INTO TermScore (StudentCode, Term, Lung) VALUES ('S02', '2024-2025-2', 3000.7)",
       "TermScore中有不符合新版数据库要求的记录(StudentCode=S02", true},
      {"PRAGMA user_version = 7", "7", false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.extra);
    QTemporaryDir dir;
    const QString file = dir.filePath("Brenlow.db");
    MakeVersion1(file, c.extra);
    const QByteArray before = FileBytes(file);
    {
      TDatabase db(file);
      const QString message = UpgradeError(db, DeliveredSchema(), dir.filePath("Backup"));
      EXPECT_TRUE(message.contains(c.expected)) << qPrintable(message);
      // A refusal must not leave a transaction open on the connection.
      EXPECT_FALSE(db.inTransaction());
    }
    // The file keeps its bytes even in the cases where a copy was already written.
    EXPECT_EQ(FileBytes(file), before);
    EXPECT_EQ(QDir(dir.filePath("Backup")).exists(), c.copyWritten);
  }
  // A newer file names both versions.
  QTemporaryDir dir;
  MakeVersion1(dir.filePath("Brenlow.db"), "PRAGMA user_version = 7");
  TDatabase db(dir.filePath("Brenlow.db"));
  const QString message = UpgradeError(db, DeliveredSchema(), dir.filePath("Backup"));
  // The message must name both the file's version 7 and the version this program delivers.
  EXPECT_TRUE(message.contains("7") &&
              message.contains(QString::number(DeliveredSchema().version)));
}

TEST(SchemaUpgrade, ProgramAndCommandLineUpgradeOnOpen) {
  {
    TTestHome home;
    MakeVersion1(home.file("Brenlow.db"));
    TDM dm(home.path());
    ASSERT_TRUE(dm.isOpen()) << qPrintable(dm.openError());
    EXPECT_EQ(DatabaseVersion(dm.PubConn()), DeliveredSchema().version);
  }
  {
    TTestHome home;
    MakeVersion1(home.file("Brenlow.db"));
    const TProcessResult r = RunProcess(CliPath(), {"--home", home.path(), "recalc"});
    EXPECT_EQ(r.exitCode, 0) << qPrintable(r.err);
    TDatabase db(home.file("Brenlow.db"));
    EXPECT_EQ(DatabaseVersion(db), DeliveredSchema().version);
  }
  {
    TTestHome home;
    MakeVersion1(home.file("Brenlow.db"), "PRAGMA user_version = 7");
    const QByteArray before = FileBytes(home.file("Brenlow.db"));
    const TProcessResult r = RunProcess(CliPath(), {"--home", home.path(), "recalc"});
    // The command line exits with 1 and names version 7 on stderr.
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains("7")) << qPrintable(r.err);
    QStringList seen;
    {
      // TDM reports the refusal through its callback exactly once and stays closed.
      TDM dm(home.path(), [&](const QString&, const QString& text) { seen << text; });
      EXPECT_FALSE(dm.isOpen());
    }
    EXPECT_EQ(seen.size(), 1);
    EXPECT_EQ(FileBytes(home.file("Brenlow.db")), before);
  }
}

namespace {

// Every row of every table of a file, column by column with the value's type, as text.
QStringList TableRows(TDatabase& db, const QStringList& tables) {
  // Each row becomes "Table type:quoted|type:quoted…", ordered by rowid. For example a Grade row
  // reads "Grade integer:31|text:'高一'", so an integer 60 and a real 60.0 compare as different.
  QStringList out;
  for (const QString& table : tables) {
    QStringList columns;
    {
      TStatement c = db.prepare("SELECT name FROM pragma_table_info(:T)");
      c.bind(":T", table);
      while (c.step()) columns << c.text(0);
    }
    QStringList cells;
    for (const QString& c : columns)
      cells << QStringLiteral("typeof(\"%1\") || ':' || quote(\"%1\")").arg(c);
    TStatement st = db.prepare(QStringLiteral("SELECT %1 FROM \"%2\" ORDER BY rowid")
                                   .arg(cells.join(" || '|' || "), table));
    while (st.step()) out << table + u' ' + st.text(0);
  }
  return out;
}

}  // namespace

TEST(SchemaUpgrade, VersionFourSchoolArrivesUnchanged) {
  QTemporaryDir dir;
  const QString file = dir.filePath("Brenlow.db");
  // YearScore is kept out of this list because the upgrade gives it one more column; it is
  // compared separately below.
  const QStringList tables = {"SchoolClass", "Student", "TermScore", "StoredQuery", "Grade"};
  QStringList before, yearBefore;
  {
    TDatabase db(file, TDatabase::TOpenMode::Create);
    db.exec(ReadText(BRENLOW_SOURCE_DIR "/tests/core/data/fixtures/schema_v4.sql"));
    ASSERT_EQ(DatabaseVersion(db), 4);
    db.exec(
        "BEGIN;"
        "INSERT INTO Grade (Code, GradeName) VALUES (31, '高一'), (33, '高三');"
        "INSERT INTO SchoolClass (Code, ClassName, Grade) VALUES ('C01', '高一1班', 31), "
        "('C03', '高三1班', 33);"
        "INSERT INTO Student (Code, StudentName, Sex, IDCode, Birthday, ClassCode, InputTime) "
        "VALUES ('S01', '张三', '男', '110101200801011234', '2008-01-01', 'C01', "
        "'2024-09-01 08:00:00'), ('S02', '李四', '女', NULL, NULL, 'C03', NULL);"
        "INSERT INTO TermScore (StudentCode, Term, Height, Weight, Lung, M50, M8001K, OneMinute, "
        "SHW, Score, ScoreGrade, CalcTimes) VALUES ('S01', '2024-2025-1', 170.5, 60.25, 3000, "
        "7.4, 3.45, 12, 100, 77.35, '及格', 1), ('S02', '2024-2025-1', 0, 0, 0, 0, 0, 0, 0, 0, "
        "NULL, 0);"
        "INSERT INTO YearScore (StudentCode, ScoreYear, Height, Lung, Score, ScoreGrade, "
        "LastModifyTime) VALUES ('S01', 2024, 170.5, 3000, 77.35, '及格', "
        "'2025-01-10 09:00:00'), ('S02', 2023, NULL, NULL, 55.0, '不及格', NULL);"
        "DELETE FROM YearScore WHERE ScoreYear = 2023;"
        "INSERT INTO YearScore (StudentCode, ScoreYear, Score, ScoreGrade) VALUES ('S02', 2023, "
        "52.5, '不及格');"
        "CREATE INDEX IX_Own ON YearScore (Score);"
        "COMMIT;");
    before = TableRows(db, tables);
    yearBefore = TableRows(db, {"YearScore"});
  }
  TDatabase db(file);
  const QString copy = UpgradeOnOpen(db);
  EXPECT_TRUE(copy.endsWith("-upgrade-v4-v" + QString::number(DeliveredSchema().version) + ".zip"))
      << qPrintable(copy);
  EXPECT_EQ(DatabaseVersion(db), DeliveredSchema().version);
  EXPECT_EQ(TableRows(db, tables), before);
  // The year results keep every value, key and counter; they are not from a retest.
  QStringList year = TableRows(db, {"YearScore"});
  for (QString& row : year) {
    // Each YearScore row gains one final integer column holding 0; it is chopped off so the rest
    // can be compared with the rows from before.
    EXPECT_TRUE(row.endsWith("|integer:0")) << qPrintable(row);
    row.chop(QStringLiteral("|integer:0").size());
  }
  EXPECT_EQ(year, yearBefore);
  EXPECT_TRUE(Exists(db, "index", "IX_Own"));
  // IDs 1 and 3 remain after ID 2 was deleted, so the next YearScore ID is 4.
  db.exec("INSERT INTO YearScore (StudentCode, ScoreYear) VALUES ('S01', 2025)");
  EXPECT_EQ(db.lastInsertId(), 4);
  // The new tables are there, empty, and follow their student.
  EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM TestStatus").toInt(), 0);
  db.exec(
      "INSERT INTO TestStatus (StudentCode, ScoreYear, Status, Reason) VALUES ('S02', 2024, "
      "'免测', '残疾');"
      "INSERT INTO RetestScore (StudentCode, ScoreYear, Score) VALUES ('S02', 2023, 61.0)");
  EXPECT_THROW(db.exec("INSERT INTO TestStatus (StudentCode, ScoreYear, Status, Reason) VALUES "
                       "('S01', 2024, '请假', '伤病')"),
               TDbError);
  // Deleting S02 must also remove its rows in both new tables.
  db.exec("DELETE FROM Student WHERE Code = 'S02'");
  EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM TestStatus").toInt() +
                db.scalar("SELECT COUNT(*) FROM RetestScore").toInt(),
            0);
  // S01 has no retest row, so View_YearScore shows Retest 0.
  EXPECT_EQ(db.scalar("SELECT Retest FROM View_YearScore WHERE Code = 'S01' AND ScoreYear = 2024")
                .toInt(),
            0);
}
