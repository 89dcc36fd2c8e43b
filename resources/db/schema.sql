-- The delivered database: tables, indexes, views and stored queries.
PRAGMA foreign_keys = ON;
-- Recorded in each database file; raise it with any change below, and the program upgrades older
-- files when it opens them.
-- Type checks are written as comparisons, not "IN (...)" lists: SQLite builds a list anew for
-- every row a CHECK looks at, which made inserting 100,000 results six times slower.
PRAGMA user_version = 5;

CREATE TABLE Grade (
  Code INTEGER NOT NULL PRIMARY KEY,
  GradeName VARCHAR(24) NOT NULL
);

CREATE TABLE Nation (
  Code INTEGER NOT NULL PRIMARY KEY,
  Nation VARCHAR(24) NOT NULL
);

CREATE TABLE IDCodeCity (
  Code VARCHAR(6) NOT NULL PRIMARY KEY,
  City VARCHAR(255) NOT NULL
);

CREATE TABLE ScoreCheckRange (
  ScoreName VARCHAR(64) NOT NULL,
  ScoreCheck VARCHAR(255) NOT NULL
);

CREATE TABLE Standard (
  ID INTEGER NOT NULL PRIMARY KEY,
  Sex INTEGER NOT NULL,
  StudentGrade INTEGER NOT NULL,
  Score INTEGER NOT NULL,
  Lung INTEGER NOT NULL,
  BodyUp INTEGER NOT NULL,
  Jump REAL NOT NULL,
  QianQu REAL NOT NULL,
  M50 REAL NOT NULL,
  M1000 REAL NOT NULL
);

-- StudentGrade 0 serves every grade.
CREATE TABLE BMIStandard (
  ID INTEGER NOT NULL PRIMARY KEY,
  Sex INTEGER NOT NULL,
  StudentGrade INTEGER NOT NULL DEFAULT 0,
  Score INTEGER NOT NULL,
  BeginWeight REAL NOT NULL,
  EndWeight REAL NOT NULL
);

-- ScoreType 0: 800/1000 m run, margin in seconds; 1: one-minute item, margin in counts.
CREATE TABLE AdditionStandard (
  ID INTEGER NOT NULL PRIMARY KEY,
  ScoreType INTEGER NOT NULL,
  Sex INTEGER NOT NULL,
  Score INTEGER NOT NULL,
  BeginRange INTEGER NOT NULL,
  EndRange INTEGER NOT NULL
);

-- Codes compare without regard to ASCII letter case, as the keys of the original database did.
-- Text sizes count characters; the checks are the last line of defence behind the import checkers
-- and the editors.
CREATE TABLE SchoolClass (
  Code VARCHAR(24) COLLATE NOCASE NOT NULL PRIMARY KEY CHECK (length(Code) <= 24),
  ClassName VARCHAR(64) CHECK (length(ClassName) <= 64),
  ParentCode VARCHAR(24) COLLATE NOCASE CHECK (length(ParentCode) <= 24),
  Grade INTEGER CHECK (Grade BETWEEN 0 AND 255),
  DisplayOrder INTEGER DEFAULT 0
);

CREATE TABLE Student (
  Code VARCHAR(24) COLLATE NOCASE NOT NULL PRIMARY KEY CHECK (length(Code) <= 24),
  StudentName VARCHAR(24) CHECK (length(StudentName) <= 24),
  Sex VARCHAR(1) CHECK (Sex = '男' OR Sex = '女'),
  IDCode VARCHAR(18) CHECK (length(IDCode) <= 18),
  Birthday DATE,
  Nation VARCHAR(24) CHECK (length(Nation) <= 24),
  Hometown VARCHAR(255) CHECK (length(Hometown) <= 255),
  ClassCode VARCHAR(24) COLLATE NOCASE CHECK (length(ClassCode) <= 24)
    REFERENCES SchoolClass (Code) ON DELETE CASCADE ON UPDATE CASCADE,
  StudentSource VARCHAR(24) CHECK (length(StudentSource) <= 24),
  InputTime DATETIME
);
-- With the code, so that lists by class come in code order without a sort.
CREATE INDEX IX_Student_ClassCode ON Student (ClassCode, Code);

CREATE TABLE TermScore (
  ID INTEGER PRIMARY KEY AUTOINCREMENT,
  StudentCode VARCHAR(24) COLLATE NOCASE NOT NULL CHECK (length(StudentCode) <= 24)
    REFERENCES Student (Code) ON DELETE CASCADE ON UPDATE CASCADE,
  Term VARCHAR(11) NOT NULL CHECK (length(Term) <= 11),
  Height REAL DEFAULT 0 CHECK (typeof(Height) = 'real' OR typeof(Height) = 'integer' OR typeof(Height) = 'null'),
  Weight REAL DEFAULT 0 CHECK (typeof(Weight) = 'real' OR typeof(Weight) = 'integer' OR typeof(Weight) = 'null'),
  Lung INTEGER DEFAULT 0 CHECK ((typeof(Lung) = 'integer' OR typeof(Lung) = 'null') AND Lung BETWEEN -32768 AND 32767),
  M50 REAL DEFAULT 0 CHECK (typeof(M50) = 'real' OR typeof(M50) = 'integer' OR typeof(M50) = 'null'),
  Jump REAL DEFAULT 0 CHECK (typeof(Jump) = 'real' OR typeof(Jump) = 'integer' OR typeof(Jump) = 'null'),
  QianQu REAL DEFAULT 0 CHECK (typeof(QianQu) = 'real' OR typeof(QianQu) = 'integer' OR typeof(QianQu) = 'null'),
  M8001K REAL DEFAULT 0 CHECK (typeof(M8001K) = 'real' OR typeof(M8001K) = 'integer' OR typeof(M8001K) = 'null'),
  OneMinute INTEGER DEFAULT 0 CHECK ((typeof(OneMinute) = 'integer' OR typeof(OneMinute) = 'null') AND OneMinute BETWEEN 0 AND 255),
  SHW INTEGER DEFAULT 0,
  SLung INTEGER DEFAULT 0,
  SM5 INTEGER DEFAULT 0,
  SJ INTEGER DEFAULT 0,
  SQ INTEGER DEFAULT 0,
  SM8 INTEGER DEFAULT 0,
  SO INTEGER DEFAULT 0,
  AWard INTEGER DEFAULT 0,
  Score REAL DEFAULT 0,
  ScoreGrade VARCHAR(3) CHECK (length(ScoreGrade) <= 3),
  CalcTimes INTEGER DEFAULT 0,
  LastModifyTime DATETIME
);
-- One result per student and term.
CREATE UNIQUE INDEX UX_TermScore_StudentTerm ON TermScore (StudentCode, Term);
CREATE INDEX IX_TermScore_Term ON TermScore (Term);

CREATE TABLE YearScore (
  ID INTEGER PRIMARY KEY AUTOINCREMENT,
  StudentCode VARCHAR(24) COLLATE NOCASE NOT NULL CHECK (length(StudentCode) <= 24)
    REFERENCES Student (Code) ON DELETE CASCADE ON UPDATE CASCADE,
  ScoreYear INTEGER NOT NULL,
  Height REAL DEFAULT 0 CHECK (typeof(Height) = 'real' OR typeof(Height) = 'integer' OR typeof(Height) = 'null'),
  Weight REAL DEFAULT 0 CHECK (typeof(Weight) = 'real' OR typeof(Weight) = 'integer' OR typeof(Weight) = 'null'),
  Lung INTEGER DEFAULT 0 CHECK ((typeof(Lung) = 'integer' OR typeof(Lung) = 'null') AND Lung BETWEEN -32768 AND 32767),
  M50 REAL DEFAULT 0 CHECK (typeof(M50) = 'real' OR typeof(M50) = 'integer' OR typeof(M50) = 'null'),
  Jump REAL DEFAULT 0 CHECK (typeof(Jump) = 'real' OR typeof(Jump) = 'integer' OR typeof(Jump) = 'null'),
  QianQu REAL DEFAULT 0 CHECK (typeof(QianQu) = 'real' OR typeof(QianQu) = 'integer' OR typeof(QianQu) = 'null'),
  M8001K REAL DEFAULT 0 CHECK (typeof(M8001K) = 'real' OR typeof(M8001K) = 'integer' OR typeof(M8001K) = 'null'),
  OneMinute INTEGER DEFAULT 0 CHECK ((typeof(OneMinute) = 'integer' OR typeof(OneMinute) = 'null') AND OneMinute BETWEEN 0 AND 255),
  SHW INTEGER DEFAULT 0,
  SLung INTEGER DEFAULT 0,
  SM5 INTEGER DEFAULT 0,
  SJ INTEGER DEFAULT 0,
  SQ INTEGER DEFAULT 0,
  SM8 INTEGER DEFAULT 0,
  SO INTEGER DEFAULT 0,
  Score REAL DEFAULT 0,
  ScoreGrade VARCHAR(3) CHECK (length(ScoreGrade) <= 3),
  LastModifyTime DATETIME,
  -- 1 when the values are the retest's rather than the two terms' merged ones.
  Retest INTEGER NOT NULL DEFAULT 0 CHECK (Retest = 0 OR Retest = 1)
);
CREATE INDEX IX_YearScore_StudentYear ON YearScore (StudentCode, ScoreYear);
CREATE INDEX IX_YearScore_ScoreYear ON YearScore (ScoreYear);

-- A pupil exempted (免测) or deferred (缓测) from the test of one test year.
CREATE TABLE TestStatus (
  StudentCode VARCHAR(24) COLLATE NOCASE NOT NULL CHECK (length(StudentCode) <= 24)
    REFERENCES Student (Code) ON DELETE CASCADE ON UPDATE CASCADE,
  ScoreYear INTEGER NOT NULL CHECK (ScoreYear BETWEEN 2000 AND 2100),
  Status VARCHAR(2) NOT NULL CHECK (Status = '免测' OR Status = '缓测'),
  Reason VARCHAR(2) NOT NULL CHECK (Reason = '伤病' OR Reason = '残疾' OR Reason = '其他'),
  ApprovedDate DATE,
  Note VARCHAR(255) CHECK (length(Note) <= 255),
  InputTime DATETIME,
  PRIMARY KEY (StudentCode, ScoreYear)
);
CREATE INDEX IX_TestStatus_ScoreYear ON TestStatus (ScoreYear);

-- The retest of a pupil who failed a test year, scored as a result of the year's second term.
CREATE TABLE RetestScore (
  StudentCode VARCHAR(24) COLLATE NOCASE NOT NULL CHECK (length(StudentCode) <= 24)
    REFERENCES Student (Code) ON DELETE CASCADE ON UPDATE CASCADE,
  ScoreYear INTEGER NOT NULL CHECK (ScoreYear BETWEEN 2000 AND 2100),
  Height REAL DEFAULT 0 CHECK (typeof(Height) = 'real' OR typeof(Height) = 'integer' OR typeof(Height) = 'null'),
  Weight REAL DEFAULT 0 CHECK (typeof(Weight) = 'real' OR typeof(Weight) = 'integer' OR typeof(Weight) = 'null'),
  Lung INTEGER DEFAULT 0 CHECK ((typeof(Lung) = 'integer' OR typeof(Lung) = 'null') AND Lung BETWEEN -32768 AND 32767),
  M50 REAL DEFAULT 0 CHECK (typeof(M50) = 'real' OR typeof(M50) = 'integer' OR typeof(M50) = 'null'),
  Jump REAL DEFAULT 0 CHECK (typeof(Jump) = 'real' OR typeof(Jump) = 'integer' OR typeof(Jump) = 'null'),
  QianQu REAL DEFAULT 0 CHECK (typeof(QianQu) = 'real' OR typeof(QianQu) = 'integer' OR typeof(QianQu) = 'null'),
  M8001K REAL DEFAULT 0 CHECK (typeof(M8001K) = 'real' OR typeof(M8001K) = 'integer' OR typeof(M8001K) = 'null'),
  OneMinute INTEGER DEFAULT 0 CHECK ((typeof(OneMinute) = 'integer' OR typeof(OneMinute) = 'null') AND OneMinute BETWEEN 0 AND 255),
  SHW INTEGER DEFAULT 0,
  SLung INTEGER DEFAULT 0,
  SM5 INTEGER DEFAULT 0,
  SJ INTEGER DEFAULT 0,
  SQ INTEGER DEFAULT 0,
  SM8 INTEGER DEFAULT 0,
  SO INTEGER DEFAULT 0,
  Score REAL DEFAULT 0,
  ScoreGrade VARCHAR(3) CHECK (length(ScoreGrade) <= 3),
  LastModifyTime DATETIME,
  PRIMARY KEY (StudentCode, ScoreYear)
);

-- Queries that take a parameter are kept as text; the caller binds :ScoreYear.
CREATE TABLE StoredQuery (
  Name VARCHAR(64) NOT NULL PRIMARY KEY,
  SqlText TEXT NOT NULL
);

CREATE VIEW View_Student AS
SELECT S.Code, S.StudentName, S.Sex, S.IDCode, S.Birthday, S.Nation, S.Hometown, S.ClassCode,
       C.ClassName, C.Grade, S.StudentSource, S.InputTime
FROM Student S LEFT JOIN SchoolClass C ON C.Code = S.ClassCode;

CREATE VIEW View_TermScore AS
SELECT S.Code, S.StudentName, S.Sex, C.ClassName, C.Grade, T.Term, T.Height, T.Weight, T.SHW,
       T.Lung, T.SLung, T.M50, T.SM5, T.Jump, T.SJ, T.QianQu, T.SQ, T.M8001K, T.SM8,
       T.OneMinute, T.SO, T.AWard, T.Score, T.ScoreGrade, T.LastModifyTime,
       S.ClassCode, T.ID
FROM TermScore T
INNER JOIN Student S ON S.Code = T.StudentCode
LEFT JOIN SchoolClass C ON C.Code = S.ClassCode;

CREATE VIEW View_YearScore AS
SELECT S.Code, S.StudentName, S.Sex, C.ClassName, Y.ID, Y.ScoreYear, Y.Height, Y.Weight, Y.SHW,
       Y.Lung, Y.SLung, Y.M50, Y.SM5, Y.Jump, Y.SJ, Y.QianQu, Y.SQ, Y.M8001K, Y.SM8,
       Y.OneMinute, Y.SO, Y.Score, Y.ScoreGrade, Y.LastModifyTime,
       S.ClassCode, C.Grade, Y.Retest
FROM YearScore Y
INNER JOIN Student S ON S.Code = Y.StudentCode
LEFT JOIN SchoolClass C ON C.Code = S.ClassCode;

-- Ethnic group as its two-digit national code, sex as 1 (男) / 2 (女) / 9 (未说明).
CREATE VIEW View_StudentExport AS
SELECT S.ClassCode, C.ClassName, S.Code,
       IIF(N.Code IS NULL, NULL, printf('%02d', N.Code)) AS NationCode,
       S.StudentName,
       CASE S.Sex WHEN '男' THEN 1 WHEN '女' THEN 2 ELSE 9 END AS SexCode,
       S.Birthday, S.StudentSource, S.IDCode, S.Hometown
FROM Student S
LEFT JOIN SchoolClass C ON C.Code = S.ClassCode
LEFT JOIN Nation N ON N.Nation = S.Nation;
