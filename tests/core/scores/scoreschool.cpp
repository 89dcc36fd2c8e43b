/*
 * Fills the test database with a small school: three classes, five pupils, term results and two
 * year results. All of it is written by one batch of inserts, so every test that calls this starts
 * from the same rows.
 */
#include "scoreschool.h"

#include "core/data/database.h"

void FillScoreSchool(TDatabase& db) {
  // One exec runs several semicolon-separated statements, with classes before students so each
  // ClassCode names a class that already exists. The doubled quote in 'O''31' is standard SQL
  // escaping for the code O'31. The DisplayOrder values run opposite to the alphabetical order of
  // the codes. S04 has a term row but no year row, and S05 has neither.
  db.exec(QStringLiteral(
      "INSERT INTO SchoolClass (Code, ClassName, ParentCode, Grade, DisplayOrder) VALUES "
      "('C31A','高一1班','00',31,2),('O''31','高一2班','00',31,1),('C32','高二1班','00',32,0);"
      "INSERT INTO Student (Code, StudentName, Sex, ClassCode) VALUES "
      "('S01','张三','男','C31A'),('S04','赵六','女','C31A'),('S03','王五','男','C32'),"
      "('S05','孙七','女','C32'),('S02','李四','女','O''31');"
      "INSERT INTO TermScore (StudentCode, Term, Height, Weight, Lung, M50, Jump, QianQu, M8001K,"
      " OneMinute, SHW, SLung, SM5, SJ, SQ, SM8, SO, AWard, Score, ScoreGrade, CalcTimes,"
      " LastModifyTime) VALUES "
      "('S01','2023-2024-2',175.5,65.2,4200,7.1,2.45,15.3,3.45,12,100,90,90,90,90,95,90,0,92.0,"
      "'优秀',1,'2024-03-01 10:00:00'),"
      "('S01','2024-2025-1',176.0,66.0,4100,7.3,2.40,14.0,3.55,11,100,85,85,85,85,85,85,2,85.0,"
      "'良好',1,'2024-10-01 10:00:00'),"
      "('S04','2024-2025-1',160.0,50.0,1800,10.5,1.50,2.0,4.50,20,100,40,40,40,40,40,40,0,45.0,"
      "'不及格',1,'2024-10-02 10:00:00'),"
      "('S02','2024-2025-1',158.0,48.0,2600,9.0,1.80,16.0,3.50,40,100,70,60,60,70,60,60,0,65.0,"
      "'及格',1,'2024-10-03 10:00:00'),"
      "('S03','2022-2023-1',170.0,60.0,3500,7.5,2.20,10.0,3.50,8,100,80,80,80,80,80,80,0,80.0,"
      "'良好',1,'2022-10-01 10:00:00');"
      "INSERT INTO YearScore (StudentCode, ScoreYear, Height, Weight, Lung, M50, Jump, QianQu,"
      " M8001K, OneMinute, SHW, SLung, SM5, SJ, SQ, SM8, SO, Score, ScoreGrade, LastModifyTime)"
      " VALUES "
      "('S01',2024,176.0,66.0,4200,7.1,2.45,15.3,3.45,12,100,90,90,90,90,95,90,89.6,'良好',"
      "'2024-11-01 10:00:00'),"
      "('S02',2024,158.0,48.0,2600,9.0,1.80,16.0,3.50,40,100,70,60,60,70,60,60,65.0,'及格',"
      "'2024-11-01 10:00:00');"));
}
