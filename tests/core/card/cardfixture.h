#pragma once

// A small school for the registration card: a boy of grade 33 with three years, leavers
// with only or without the graduation year, a girl of grade 32 with two years, a girl of
// grade 31 with one, and a boy of grade 31 (a quote in his code) without results.

#include <QString>
#include <QStringList>

#include "core/data/database.h"
#include "testhome.h"

struct TYearValues {
  double height, weight;
  int lung;
  double m50, jump, qianQu, run;
  int oneMinute;
};
struct TYearScores {
  int shw, sLung, sm5, sj, sq, sm8, so;
  double score;
  const char* rating;
};

class TCardSchool {
 public:
  TCardSchool();
  TDatabase& db() { return FDb; }
  QString file(const QString& name) const { return FHome.file(name); }

  void AddClass(const QString& code, const QString& name, int grade);
  void AddStudent(const QString& code, const QString& name, const QString& sex,
                  const QString& classCode, const QString& birthday = QStringLiteral("2006-03-05"));
  void AddYear(const QString& code, int year, const TYearValues& v, const TYearScores& s);

 private:
  TTestHome FHome;
  TDatabase FDb;
};

// The text of one page of a PDF as pdftotext lays it out.
QString PdfPageText(const QString& pdf, int page);
// The words of the line that starts with the given title, the title itself left out.
QStringList PdfRow(const QString& pageText, const QString& title);
int PdfPages(const QString& pdf);
