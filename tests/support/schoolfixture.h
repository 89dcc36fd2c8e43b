#pragma once

#include <QString>

#include "core/data/database.h"

// A small school for the registry tests: two 高一 classes (DisplayOrder 1 and 2), one 高二,
// one 高三, an academy (grade 41); seven students, one of them with a
// quote in the number; term and year results for the 高三 student and for S101.
inline void MakeFixtureSchool(TDatabase& db) {
  db.exec(QStringLiteral(
      "INSERT INTO SchoolClass(Code,ClassName,ParentCode,Grade,DisplayOrder) VALUES"
      " ('C101','高一(1)班','00',31,1),('C102','高一(2)班','00',31,2),"
      " ('C201','高二(1)班','00',32,0),('C301','高三(1)班','00',33,0),"
      " ('A01','体育学院','00',41,0);"
      "INSERT INTO Student(Code,StudentName,Sex,IDCode,Birthday,Nation,ClassCode,StudentSource) "
      "VALUES"
      " ('S101','张三','男','110101200105030012','2001-05-03','汉族','C101','110101'),"
      " ('S102','李四','女','','2001-01-01','汉族','C101',''),"
      " ('S103','张小红','女','','2001-01-01','汉族','C102',''),"
      " ('S''04','王五','男','','2001-01-01','汉族','C102',''),"
      " ('S04','赵六','男','','2001-01-01','汉族','C102',''),"
      " ('S201','钱七','男','','2000-01-01','回族','C201',''),"
      " ('S301','孙八','女','','1999-01-01','汉族','C301','');"
      "INSERT INTO TermScore(StudentCode,Term,Score,ScoreGrade) VALUES"
      " ('S301','2015-2016-1',80,'良好'),('S101','2015-2016-1',90,'优秀');"
      "INSERT INTO YearScore(StudentCode,ScoreYear,Score,ScoreGrade) VALUES"
      " ('S301',2016,80,'良好'),('S101',2016,90,'优秀');"));
}
