// brenlow-district against a throwaway PostgreSQL cluster (PGHOST and friends set by
// scripts/pg-cluster.sh): the commands end to end, compared with brenlow-cli on the same school.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include "core/data/database.h"
#include "core/data/schemaupgrade.h"
#include "core/data/zipwriter.h"
#include "core/district/pgconnection.h"
#include "testhome.h"

namespace {

QString DistrictPath() {
  return QDir(QStringLiteral(BRENLOW_APP_DIR)).filePath(QStringLiteral("brenlow-district"));
}

// The upload check's school: s2 has a wrong check character and lacks its run, s3 is too young
// (a warning), g1 and g3 lack values; s1's identity number is registered at the other school too.
const char* kSchoolA = R"SQL(
INSERT INTO SchoolClass (Code, ClassName, ParentCode, Grade) VALUES
  ('k31', '高一(1)班', '00', 31), ('k33', '高三(1)班', '00', 33), ('k34', '高三"2",班', '00', 33);
INSERT INTO Student (Code, StudentName, Sex, IDCode, Birthday, Nation, ClassCode) VALUES
  ('s2', '李\四', '女', '110101200705010028', '2007-05-01', '汉族', 'k31'),
  ('s1', '张三', '男', '110101200705010019', '2007-05-01', '汉族', 'k31'),
  ('s3', '王五', '男', '110101201009020111', '2010-09-02', '汉族', 'k31'),
  ('g1', 'O''Brien\N', '男', '110101200705010051', '2007-05-01', '汉族', 'k33'),
  ('g2', '钱七', '女', NULL, NULL, NULL, 'k33'),
  ('g3', '孙八', NULL, NULL, NULL, NULL, 'k34');
INSERT INTO YearScore (StudentCode, ScoreYear, Height, Weight, Lung, M50, Jump, QianQu, M8001K, OneMinute, SHW, SLung, SM5, SJ, SQ, SM8, SO, Score, ScoreGrade)
  VALUES ('s1', 2024, 170, 60, 3500, 7.5, 2.3, 12, 3.45, 10, 100, 80, 80, 80, 80, 80, 80, 80, '良好'),
         ('s2', 2024, 160, 50, 2800, 8.8, 1.8, -2.5, 0, 40, 100, 60, 60, 60, 60, 0, 60, 70, '及格'),
         ('s3', 2024, 170, 60, 3500, 7.5, 2.3, 12, 3.45, 10, 100, 80, 80, 80, 80, 80, 80, 75, '及格'),
         ('g1', 2024, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 84.35, '良好'),
         ('g3', 2024, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 45, '不及格');
INSERT INTO TermScore (StudentCode, Term, Score, ScoreGrade) VALUES
  ('s1', '2023-2024-2', 80, '良好'), ('s1', '2024-2025-1', 80, '良好'), ('g2', '2024-2025-1', 0, NULL);
INSERT INTO TestStatus (StudentCode, ScoreYear, Status, Reason) VALUES ('g2', 2024, '免测', '伤病');
)SQL";

// The other school: t1 carries s1's identity number (in lower case x-less form it is the same).
const char* kSchoolB = R"SQL(
INSERT INTO SchoolClass (Code, ClassName, ParentCode, Grade) VALUES ('b31', '高一(2)班', '00', 31);
INSERT INTO Student (Code, StudentName, Sex, IDCode, Birthday, Nation, ClassCode) VALUES
  ('t1', '张三', '男', '110101200705010019', '2007-05-01', '汉族', 'b31'),
  ('t2', '周九', '女', '110101200705010028', '2007-05-01', '汉族', 'b31');
INSERT INTO YearScore (StudentCode, ScoreYear, Height, Weight, Lung, M50, Jump, QianQu, M8001K, OneMinute, Score, ScoreGrade)
  VALUES ('t1', 2024, 170, 60, 3500, 7.5, 2.3, 12, 3.45, 10, 92, '优秀'),
         ('t2', 2023, 160, 50, 2800, 8.8, 1.8, 2.5, 3.5, 40, 70, '及格');
)SQL";

// n students in ten classes, each with two term results and a year result of 2024.
QString BulkSchoolSql(int n, const QString& prefix) {
  return QStringLiteral(
             "INSERT INTO SchoolClass (Code, ClassName, ParentCode, Grade) SELECT '%2c' || i, "
             "'班' || i, '00', 31 FROM (WITH RECURSIVE c(i) AS (SELECT 0 UNION ALL SELECT i + 1 "
             "FROM c WHERE i < 9) SELECT i FROM c);"
             "INSERT INTO Student (Code, StudentName, Sex, ClassCode) SELECT '%2' || i, '学生' || "
             "i, '男', '%2c' || (i % 10) FROM (WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT "
             "i + 1 FROM c WHERE i < %1) SELECT i FROM c);"
             "INSERT INTO TermScore (StudentCode, Term, Score, ScoreGrade) SELECT Code, "
             "'2023-2024-2', 80, '良好' FROM Student;"
             "INSERT INTO TermScore (StudentCode, Term, Score, ScoreGrade) SELECT Code, "
             "'2024-2025-1', 80, '良好' FROM Student;"
             "INSERT INTO YearScore (StudentCode, ScoreYear, Score, ScoreGrade) SELECT Code, "
             "2024, 80, '良好' FROM Student;")
      .arg(n)
      .arg(prefix);
}

class District : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    TPgConnection admin({});
    // Each test starts from an empty district.
    admin.exec(QStringLiteral("DROP SCHEMA IF EXISTS district CASCADE"));
    TProcessResult r = district({"init"});
    ASSERT_EQ(r.exitCode, 0) << qPrintable(r.err);
  }

  // A school's database file: the delivered database with the rows of sql.
  QString school(const QString& name, const QString& sql) {
    const QString file = dir.filePath(name);
    QFile::remove(file);
    EXPECT_TRUE(QFile::copy(QStringLiteral(BRENLOW_APP_DIR "/Brenlow.db"), file));
    QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
    TDatabase db(file);
    db.exec(sql);
    return file;
  }

  TProcessResult district(const QStringList& args, const QStringList& env = {}) {
    return RunProcess(DistrictPath(), args, {}, env + QStringList{"TMPDIR=" + dir.path()});
  }

  // brenlow-cli on a copy of the school file.
  TProcessResult cli(const QString& file, const QStringList& args) {
    QTemporaryDir home;
    QFile::copy(file, home.filePath(QStringLiteral("Brenlow.db")));
    return RunProcess(CliPath(), QStringList{"--home", home.path()} + args);
  }

  QString schools() { return district({"schools"}).out; }

  qint64 count(const QString& table, const QString& code) {
    TPgConnection admin({});
    return admin
        .exec(QStringLiteral("SELECT count(*) FROM district.%1 WHERE school_code = $1").arg(table),
              {code})
        .integer(0, 0);
  }

  QTemporaryDir dir;
};

QStringList Lines(const QString& text) { return text.split(u'\n', Qt::SkipEmptyParts); }

}  // namespace

TEST(DistrictCopy, EscapesEveryCharacterTheTextFormatGivesMeaning) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {{"plain", "plain"},
               {"a\\b", "a\\\\b"},
               {"\\N", "\\\\N"},
               {"tab\there", "tab\\there"},
               {"line\nbreak\rcr", "line\\nbreak\\rcr"},
               {"'; DROP TABLE x; --", "'; DROP TABLE x; --"},
               {"中文\\", "中文\\\\"}};
  for (const auto& c : cases) {
    QByteArray out;
    TPgCopy::AppendEscaped(out, QByteArrayView(c.in));
    EXPECT_EQ(out.toStdString(), c.out) << c.in;
  }
}

TEST_F(District, CollectsChecksAnalysesAndExportsAsTheSchoolProgramDoes) {
  const QString a = school(QStringLiteral("a.db"), QString::fromUtf8(kSchoolA));
  const QString b = school(QStringLiteral("b.db"), QString::fromUtf8(kSchoolB));
  const QByteArray aBytes = FileBytes(a);
  const QDateTime aTime = QFileInfo(a).lastModified();

  TProcessResult r = district({"collect", "--school", "A01", "--name", "第一中学", a});
  ASSERT_EQ(r.exitCode, 0) << qPrintable(r.err);
  EXPECT_EQ(r.out.toStdString(),
            "collected A01 第一中学: 6 students, 3 term results, 5 year results\n");
  EXPECT_EQ(FileBytes(a), aBytes);
  EXPECT_EQ(QFileInfo(a).lastModified(), aTime);
  EXPECT_FALSE(QFileInfo::exists(a + "-journal"));

  // One school alone: the district's analysis is the school's own.
  for (const QStringList& extra : {QStringList{}, QStringList{"--by-item"}}) {
    const TProcessResult mine = district(QStringList{"analysis", "--year", "2024"} + extra);
    const TProcessResult theirs = cli(a, QStringList{"analysis", "--year", "2024"} + extra);
    ASSERT_EQ(theirs.exitCode, 0) << qPrintable(theirs.err);
    ASSERT_EQ(mine.exitCode, 0) << qPrintable(mine.err);
    QStringList expected = Lines(theirs.out);
    if (!extra.isEmpty()) {
      expected[0] = "学校," + expected[0];
      for (int i = 1; i < expected.size(); ++i) expected[i] = "A01," + expected[i];
    }
    EXPECT_EQ(Lines(mine.out), expected) << qPrintable(extra.join(' '));
  }

  // A safety copy (.zip) is read like the school program's restore reads it.
  const QString zip = dir.filePath(QStringLiteral("20240101-120000-upgrade.zip"));
  WriteZipFile(zip, b, QStringLiteral("Brenlow.db"));
  r = district({"collect", "--school", "B02", "--name", "第二中学", zip});
  ASSERT_EQ(r.exitCode, 0) << qPrintable(r.err);
  EXPECT_EQ(r.out.toStdString(),
            "collected B02 第二中学: 2 students, 0 term results, 2 year results\n");

  const QStringList rows = Lines(schools());
  ASSERT_EQ(rows.size(), 3);
  EXPECT_EQ(rows[0].toStdString(), "学校代码\t学校名称\t学生数\t学期成绩数\t年度成绩数\t收集时间");
  EXPECT_TRUE(rows[1].startsWith("A01\t第一中学\t6\t3\t5\t")) << qPrintable(rows[1]);
  EXPECT_TRUE(rows[2].startsWith("B02\t第二中学\t2\t0\t2\t")) << qPrintable(rows[2]);

  // check: each school's lines are brenlow-cli check-upload's (without the class), then the
  // identity number the other school registered too.
  r = district({"check", "--year", "2024"});
  EXPECT_EQ(r.exitCode, 1) << qPrintable(r.err);
  QStringList expected{"学校代码\t学校名称\t学号\t姓名\t问题"};
  const TProcessResult upload = cli(a, {"check-upload", "--year", "2024"});
  ASSERT_EQ(upload.exitCode, 1) << qPrintable(upload.err);
  for (const QString& line : Lines(upload.out)) {
    const QStringList f = line.split(u'\t');
    expected << QStringList{"A01", "第一中学", f[0], f[1], f[3]}.join(u'\t');
  }
  expected << "A01\t第一中学\ts1\t张三\t身份证号在多所学校重复(另见 B02 第二中学)";
  expected << "A01\t第一中学\ts2\t李\\四\t身份证号在多所学校重复(另见 B02 第二中学)";
  expected << "B02\t第二中学\tt1\t张三\t身份证号在多所学校重复(另见 A01 第一中学)";
  EXPECT_EQ(Lines(r.out), expected);
  EXPECT_TRUE(r.out.contains("李\\四")) << "backslashes pass unchanged";
  EXPECT_TRUE(r.out.contains("O'Brien\\N"));
  // t2 shares s2's number but has no result of 2024: not on the year's list itself.
  EXPECT_FALSE(r.out.contains("t2"));

  // A year without anything is refused as brenlow-cli refuses it.
  r = district({"check", "--year", "2030"});
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_TRUE(r.err.contains("2030年度没有年度成绩")) << qPrintable(r.err);

  r = district({"analysis", "--year", "2024", "--by-school"});
  ASSERT_EQ(r.exitCode, 0) << qPrintable(r.err);
  EXPECT_EQ(Lines(r.out),
            (QStringList{"学校,总人数,优秀人数,优秀占比,良好人数,良好占比,及格人数,及格占比,"
                         "不及格人数,不及格占比,免测人数,免测占比,无成绩人数,无成绩占比",
                         "A01,6,0,0.00%,2,33.33%,2,33.33%,1,16.67%,1,16.67%,0,0.00%",
                         "B02,2,1,50.00%,0,0.00%,0,0.00%,0,0.00%,0,0.00%,1,50.00%"}));
  r = district({"analysis", "--year", "2024"});
  EXPECT_EQ(Lines(r.out),
            (QStringList{"等级,人数,百分比", "优秀,1,12.50%", "良好,2,25.00%", "及格,2,25.00%",
                         "不及格,1,12.50%", "免测,1,12.50%", "无成绩,1,12.50%"}));
  const QString csv = dir.filePath(QStringLiteral("by-school.csv"));
  r = district({"analysis", "--year", "2024", "--by-school", "--csv", csv});
  ASSERT_EQ(r.exitCode, 0) << qPrintable(r.err);
  EXPECT_TRUE(FileBytes(csv).startsWith("\xd1\xa7\xd0\xa3,")) << "GBK, as the school's CSV";

  const QString xlsx = dir.filePath(QStringLiteral("district.xlsx"));
  r = district({"export", "--year", "2024", xlsx});
  ASSERT_EQ(r.exitCode, 0) << qPrintable(r.err);
  EXPECT_EQ(r.out.toStdString(), "exported 6 rows to " + xlsx.toStdString() + "\n");
  const TProcessResult read = RunPython(
      QStringLiteral(
          "import openpyxl,sys\n"
          "ws=openpyxl.load_workbook(sys.argv[1]).active\n"
          "for row in ws.iter_rows(values_only=True): print('|'.join('' if v is None else str(v) "
          "for v in row[:8]+row[17:19]))\n"),
      {xlsx});
  ASSERT_EQ(read.exitCode, 0) << qPrintable(read.err);
  const QStringList sheet = Lines(read.out);
  ASSERT_EQ(sheet.size(), 7);
  EXPECT_EQ(sheet[0].toStdString(),
            "学校代码|学校名称|年级编号|班级编号|班级名称|学籍号|民族代码|姓名|800米跑|1000米跑");
  EXPECT_EQ(sheet[1].toStdString(), "A01|第一中学|31|k31|高一(1)班|s1|01|张三||3'45");
  EXPECT_TRUE(sheet[6].startsWith("B02|第二中学|31|b31|高一(2)班|t1|")) << qPrintable(sheet[6]);
}

TEST_F(District, RecollectReplacesTheSchoolWholeAndOddCodesPassUnchanged) {
  const QString code = QStringLiteral("X'1\\N\"; DROP TABLE district.school; --");
  const QString name = QStringLiteral("一中\\t'); DELETE FROM district.student; --");
  const QString file = school(QStringLiteral("x.db"), BulkSchoolSql(50, "x"));
  TProcessResult r = district({"collect", "--school", code, "--name", name, file});
  ASSERT_EQ(r.exitCode, 0) << qPrintable(r.err);
  EXPECT_EQ(r.out,
            QStringLiteral("collected %1 %2: 50 students, 100 term results, 50 year results\n")
                .arg(code, name));
  EXPECT_TRUE(schools().contains(code + "\t" + name + "\t50\t100\t50\t")) << qPrintable(schools());

  {
    TDatabase db(file);
    db.exec(QStringLiteral("DELETE FROM Student WHERE Code > 'x3'"));
  }
  r = district({"collect", "--school", code, "--name", "二中", file});
  ASSERT_EQ(r.exitCode, 0) << qPrintable(r.err);
  EXPECT_TRUE(schools().contains(code + "\t二中\t23\t46\t23\t")) << qPrintable(schools());
  EXPECT_EQ(count("student", code), 23);
  EXPECT_EQ(count("term_result", code), 46);
  EXPECT_EQ(count("year_result", code), 23);
}

TEST_F(District, OlderSchoolFilesAreUpgradedOnATemporaryCopyOnly) {
  for (int version = 1; version < DeliveredSchema().version; ++version) {
    const QString file = dir.filePath(QStringLiteral("v%1.db").arg(version));
    {
      TDatabase older(file, TDatabase::TOpenMode::Create);
      older.exec(QString::fromUtf8(
          FileBytes(QStringLiteral(BRENLOW_SOURCE_DIR "/tests/core/data/fixtures/schema_v%1.sql")
                        .arg(version))));
      older.exec(QStringLiteral(
          "INSERT INTO SchoolClass (Code, ClassName, Grade) VALUES ('O', '旧班', 31);"
          "INSERT INTO Student (Code, StudentName, Sex, ClassCode) VALUES ('O1', '旧生', '女', "
          "'O'), ('O2', '旧生二', '男', 'O');"
          "INSERT INTO YearScore (StudentCode, ScoreYear, Score, ScoreGrade) VALUES "
          "('O1', 2024, 80, '良好');"));
      ASSERT_EQ(DatabaseVersion(older), version);
    }
    const QByteArray bytes = FileBytes(file);
    const QString zip = dir.filePath(QStringLiteral("v%1.zip").arg(version));
    WriteZipFile(zip, file, QStringLiteral("Brenlow.db"));
    for (const QString& sent : {file, zip}) {
      const TProcessResult r = district({"collect", "--school", "OLD", "--name", "旧校", sent});
      ASSERT_EQ(r.exitCode, 0) << version << qPrintable(r.err);
      EXPECT_EQ(r.out.toStdString(),
                "collected OLD 旧校: 2 students, 0 term results, 1 year results\n");
    }
    EXPECT_EQ(FileBytes(file), bytes) << version;
    EXPECT_EQ(QDir(dir.path()).entryList({"Backup", "*-journal", "*-wal"}), QStringList());
  }
}

TEST_F(District, BadInputIsRefusedWithAChineseMessageAndChangesNothing) {
  const QString good = school(QStringLiteral("good.db"), QString::fromUtf8(kSchoolB));
  ASSERT_EQ(district({"collect", "--school", "B02", "--name", "第二中学", good}).exitCode, 0);
  const QString before = schools();

  const QString empty = dir.filePath(QStringLiteral("empty.db"));
  WriteFileBytes(empty, {});
  const QString text = dir.filePath(QStringLiteral("notes.db"));
  WriteFileBytes(text, QByteArray("这不是数据库\n").repeated(500));
  const QString emptyBak = dir.filePath(QStringLiteral("20240101.bak"));
  WriteFileBytes(emptyBak, QByteArray("PK\x03\x04 broken"));
  const QString newer =
      school(QStringLiteral("newer.db"), QStringLiteral("PRAGMA user_version = 999"));
  const QByteArray newerBytes = FileBytes(newer);
  const QString foreign = dir.filePath(QStringLiteral("foreign.db"));
  {
    TDatabase db(foreign, TDatabase::TOpenMode::Create);
    db.exec(QStringLiteral("CREATE TABLE Other (x)"));
  }
  const struct {
    QStringList args;
    const char* says;
  } cases[] = {
      {{"--school", "B02", "--name", "第二中学", empty}, "空"},
      {{"--school", "B02", "--name", "第二中学", text}, "不是本程序的数据库"},
      {{"--school", "B02", "--name", "第二中学", emptyBak}, "备份文件"},
      {{"--school", "B02", "--name", "第二中学", newer}, "请使用新版程序"},
      {{"--school", "B02", "--name", "第二中学", foreign}, "不是本程序的数据库"},
      {{"--school", "B02", "--name", "第二中学", dir.filePath("missing.db")}, "找不到"},
      {{"--school", "", "--name", "第二中学", good}, "学校代码不能为空"},
      {{"--school", "B\t02", "--name", "第二中学", good}, "控制字符"},
      {{"--school", "B02\n", "--name", "第二中学", good}, "控制字符"},
      {{"--school", "B02", "--name", "二\x01中", good}, "控制字符"},
      {{"--school", "B02", "--name", "", good}, "学校名称不能为空"},
  };
  for (const auto& c : cases) {
    const TProcessResult r = district(QStringList{"collect"} + c.args);
    EXPECT_EQ(r.exitCode, 1) << qPrintable(c.args.join(' ')) << qPrintable(r.err);
    EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.says))) << qPrintable(r.err);
    EXPECT_EQ(schools(), before);
  }
  EXPECT_EQ(FileBytes(newer), newerBytes) << "the newer file is left as it is";
  EXPECT_TRUE(QDir(dir.path()).entryList({"brenlow-district-*"}).isEmpty());
}

TEST_F(District, PasswordsStayOffTheCommandLineAndOutOfMessages) {
  for (const QString& db : {QStringLiteral("password=s3cretpw"),
                            QStringLiteral("postgresql://user:s3cretpw@localhost/x")}) {
    const TProcessResult r = district({"--db", db, "schools"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains("PGPASSWORD")) << qPrintable(r.err);
    EXPECT_FALSE((r.out + r.err).contains("s3cretpw"));
  }
  // A refused login names neither the password nor the connection string.
  const TProcessResult r =
      district({"--db", "host=/nonexistent-socket-dir", "schools"}, {"PGPASSWORD=s3cretpw"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_TRUE(r.err.contains("无法连接数据库服务器")) << qPrintable(r.err);
  EXPECT_FALSE((r.out + r.err).contains("s3cretpw"));
}

TEST_F(District, TheReaderReadsButCannotChangeAnything) {
  TPgConnection admin({});
  admin.exec(QStringLiteral("DROP ROLE IF EXISTS district_reader"));
  admin.exec(QStringLiteral("CREATE ROLE district_reader LOGIN"));
  TProcessResult r = district({"init", "--reader", "district_reader"});
  ASSERT_EQ(r.exitCode, 0) << qPrintable(r.err);
  const QString b = school(QStringLiteral("b.db"), QString::fromUtf8(kSchoolB));
  ASSERT_EQ(district({"collect", "--school", "B02", "--name", "第二中学", b}).exitCode, 0);
  const QString before = schools();

  const QStringList asReader{"--db", "user=district_reader dbname=postgres"};
  r = district(asReader + QStringList{"schools"});
  EXPECT_EQ(r.exitCode, 0) << qPrintable(r.err);
  EXPECT_EQ(r.out, before);
  r = district(asReader + QStringList{"collect", "--school", "B02", "--name", "改名", b});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_TRUE(r.err.contains("没有这项操作的权限")) << qPrintable(r.err);
  r = district(asReader + QStringList{"collect", "--school", "C03", "--name", "新校", b});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(schools(), before);

  TPgConnection reader(QStringLiteral("user=district_reader dbname=postgres"));
  for (const char* sql :
       {"DELETE FROM district.student", "UPDATE district.school SET name = 'x'",
        "TRUNCATE district.year_result", "DROP TABLE district.school",
        "INSERT INTO district.school_class (school_code, code) VALUES ('B02', 'z')"}) {
    try {
      reader.exec(QString::fromLatin1(sql));
      ADD_FAILURE() << "the reader ran " << sql;
    } catch (const TPgError& e) {
      EXPECT_EQ(e.sqlState().left(2), "42") << qPrintable(e.message());
    }
  }
  EXPECT_EQ(schools(), before);
  admin.exec(QStringLiteral("DROP OWNED BY district_reader"));
  admin.exec(QStringLiteral("DROP ROLE district_reader"));
}

TEST_F(District, AKilledCollectLeavesTheOldOrTheNewSchoolNeverAMixture) {
  const QString oldFile = school(QStringLiteral("old.db"), BulkSchoolSql(300, "k"));
  const QString newFile = school(QStringLiteral("new.db"), BulkSchoolSql(3000, "k"));
  ASSERT_EQ(district({"collect", "--school", "K1", "--name", "旧", oldFile}).exitCode, 0);

  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("TMPDIR"), dir.path());
  int sawOld = 0;
  // The kills fall across the whole of a collect as long as one takes on this machine now.
  QElapsedTimer whole;
  whole.start();
  ASSERT_EQ(district({"collect", "--school", "K1", "--name", "新", newFile}).exitCode, 0);
  const qint64 wholeMs = whole.elapsed();
  ASSERT_EQ(district({"collect", "--school", "K1", "--name", "旧", oldFile}).exitCode, 0);
  for (int tenth = 0; tenth <= 12; ++tenth) {
    const int delayMs = int(wholeMs * tenth / 10);
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(DistrictPath(), {"collect", "--school", "K1", "--name", "新", newFile});
    ASSERT_TRUE(p.waitForStarted());
    p.waitForFinished(delayMs);
    if (p.state() != QProcess::NotRunning) p.kill();  // SIGKILL
    p.waitForFinished();
    // The server rolls the dead client's transaction back once it notices; a reader meanwhile
    // sees only what was committed.
    TPgConnection admin({});
    TPgResult r = admin.exec(QStringLiteral(
        "SELECT sc.name, sc.students, sc.term_results, sc.year_results, (SELECT count(*) FROM "
        "district.student WHERE school_code = 'K1'), (SELECT count(*) FROM district.term_result "
        "WHERE school_code = 'K1'), (SELECT count(*) FROM district.year_result WHERE school_code "
        "= 'K1') FROM district.school sc WHERE sc.code = 'K1'"));
    ASSERT_EQ(r.rows(), 1);
    const qint64 students = r.integer(0, 4);
    EXPECT_EQ(r.integer(0, 1), students);
    EXPECT_EQ(r.integer(0, 2), r.integer(0, 5));
    EXPECT_EQ(r.integer(0, 3), r.integer(0, 6));
    if (r.text(0, 0) == QStringLiteral("旧")) {
      EXPECT_EQ(students, 300) << delayMs;
      ++sawOld;
    } else {
      EXPECT_EQ(students, 3000) << delayMs;
      EXPECT_EQ(r.integer(0, 5), 6000);
      // Back to the old school for the next round.
      ASSERT_EQ(district({"collect", "--school", "K1", "--name", "旧", oldFile}).exitCode, 0);
    }
  }
  EXPECT_GT(sawOld, 0) << "no collect was killed before its commit";
  // The killed runs' temporary copies are the only files they may leave, in their TMPDIR.
}

TEST_F(District, CollectsOfTwoSchoolsLandTogetherAndOfOneSchoolWaitInTurn) {
  const QString a = school(QStringLiteral("a.db"), BulkSchoolSql(1000, "a"));
  const QString b = school(QStringLiteral("b.db"), BulkSchoolSql(800, "b"));
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("TMPDIR"), dir.path());
  {
    QProcess pa, pb;
    pa.setProcessEnvironment(env);
    pb.setProcessEnvironment(env);
    pa.start(DistrictPath(), {"collect", "--school", "A", "--name", "甲", a});
    pb.start(DistrictPath(), {"collect", "--school", "B", "--name", "乙", b});
    ASSERT_TRUE(pa.waitForFinished(120000));
    ASSERT_TRUE(pb.waitForFinished(120000));
    EXPECT_EQ(pa.exitCode(), 0) << pa.readAllStandardError().toStdString();
    EXPECT_EQ(pb.exitCode(), 0) << pb.readAllStandardError().toStdString();
  }
  EXPECT_EQ(count("student", "A"), 1000);
  EXPECT_EQ(count("student", "B"), 800);

  // While another session holds school A's lock, a collect of A waits; B's does not.
  TPgConnection holder({});
  holder.exec(QStringLiteral("SELECT pg_advisory_lock($1, hashtext($2))"), {0x4272, "A"});
  QProcess waiting;
  waiting.setProcessEnvironment(env);
  waiting.start(DistrictPath(), {"collect", "--school", "A", "--name", "甲二", b});
  ASSERT_TRUE(waiting.waitForStarted());
  EXPECT_EQ(district({"collect", "--school", "B", "--name", "乙二", b}).exitCode, 0);
  EXPECT_FALSE(waiting.waitForFinished(1500)) << "the collect of A did not wait";
  EXPECT_TRUE(schools().contains("A\t甲\t1000\t"));
  holder.exec(QStringLiteral("SELECT pg_advisory_unlock($1, hashtext($2))"), {0x4272, "A"});
  ASSERT_TRUE(waiting.waitForFinished(60000));
  EXPECT_EQ(waiting.exitCode(), 0) << waiting.readAllStandardError().toStdString();
  EXPECT_TRUE(schools().contains("A\t甲二\t800\t1600\t800\t")) << qPrintable(schools());
}

TEST_F(District, InitIsRepeatableAndRefusesANewerSchema) {
  TProcessResult r = district({"init"});
  EXPECT_EQ(r.exitCode, 0) << qPrintable(r.err);
  TPgConnection admin({});
  admin.exec(QStringLiteral("UPDATE district.schema_version SET version = 99"));
  for (const QStringList& args : {QStringList{"init"}, QStringList{"schools"}}) {
    r = district(args);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains("较新版本")) << qPrintable(r.err);
  }
  admin.exec(QStringLiteral("DROP SCHEMA district CASCADE"));
  r = district({"schools"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_TRUE(r.err.contains("init")) << qPrintable(r.err);
}
