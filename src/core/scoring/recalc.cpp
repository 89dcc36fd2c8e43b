#include "scoring/recalc.h"

#include <sqlite3.h>

#include <QUuid>
#include <vector>

#include "common/error.h"
#include "data/database.h"
#include "scoring/calc.h"
#include "scoring/runcache.h"

namespace {

struct TRecalcRow {
  qint64 rowId;
  std::uint8_t sex;
  std::uint8_t grade;
  TMeasured measured;
};

int Column(const TStatement& st, const QString& name) {
  const int i = st.columnIndex(name);
  if (i < 0) throw TDbError(QStringLiteral("字段 %1 不存在").arg(name));
  return i;
}

}  // namespace

QString TRecalcRun::NewWorkTableName() {
  return QStringLiteral("calc") + QUuid::createUuid().toString(QUuid::Id128);
}

bool TRecalcRun::Execute(TDatabase& db, const TRunReport& report) {
  FLastError.clear();
  FRows = 0;
  try {
    TCalc calc(db);
    FWorkTable = NewWorkTableName();
    const QString t = QLatin1Char('[') + FWorkTable + QLatin1Char(']');

    // A failure rolls everything back, the work table included.
    TRunCacheSize cache(db);
    TTransaction transaction(db);
    db.execute(QStringLiteral("Create Temp Table ") + t +
               QStringLiteral(" As Select * From TermScore Where CalcTimes=0"));
    db.execute(QStringLiteral("Alter Table ") + t + QStringLiteral(" Add Sex byte null"));
    db.execute(QStringLiteral("Alter Table ") + t + QStringLiteral(" Add Grade byte null"));
    db.execute(QStringLiteral("Update ") + t +
               QStringLiteral(" As A Set Sex=IIF(B.Sex='男',1,0),Grade=B.Grade From View_Student B "
                              "Where A.StudentCode=B.Code"));

    std::vector<TRecalcRow> rows;
    {
      TStatement st = db.prepare(QStringLiteral("Select rowid As WorkRowId,* From ") + t);
      const int rowId = Column(st, QStringLiteral("WorkRowId")),
                sex = Column(st, QStringLiteral("Sex")),
                grade = Column(st, QStringLiteral("Grade")),
                height = Column(st, QStringLiteral("Height")),
                weight = Column(st, QStringLiteral("Weight")),
                lung = Column(st, QStringLiteral("Lung")),
                jump = Column(st, QStringLiteral("Jump")), m50 = Column(st, QStringLiteral("M50")),
                m8001k = Column(st, QStringLiteral("M8001K")),
                oneMinute = Column(st, QStringLiteral("OneMinute")),
                qianQu = Column(st, QStringLiteral("QianQu"));
      while (st.step()) {
        rows.push_back({st.integer(rowId),
                        std::uint8_t(st.integer(sex)),
                        std::uint8_t(st.integer(grade)),
                        {float(st.real(height)), float(st.real(weight)), ToSmallInt(st.real(lung)),
                         float(st.real(m50)), float(st.real(jump)), float(st.real(qianQu)),
                         float(st.real(m8001k)), ToSmallInt(st.real(oneMinute))}});
      }
    }
    FRows = int(rows.size());
    report.start(FRows);

    TStatement store = db.prepare(
        QStringLiteral("Update ") + t +
        QStringLiteral(" Set SHW=:SHW,SLung=:SLung,SJ=:SJ,SQ=:SQ,SM5=:SM5,SM8=:SM8,SO=:SO,"
                       "Score=:Score,ScoreGrade=:ScoreGrade Where rowid=:RowId"));
    sqlite3_stmt* h = store.handle();
    int done = 0;
    for (const TRecalcRow& r : rows) {
      calc.setSex(r.sex);
      calc.setGrade(r.grade);
      calc.setMeasured(r.measured);
      calc.Calc();
      // Bound directly: this loop runs once per imported result.
      const QByteArray rating = calc.ScoreGrade().toUtf8();
      sqlite3_bind_int(h, 1, calc.BMI());
      sqlite3_bind_int(h, 2, calc.SLung());
      sqlite3_bind_int(h, 3, calc.SJump());
      sqlite3_bind_int(h, 4, calc.SQianQu());
      sqlite3_bind_int(h, 5, calc.SM50());
      sqlite3_bind_int(h, 6, calc.SM8001K());
      sqlite3_bind_int(h, 7, calc.SOneMinute());
      sqlite3_bind_double(h, 8, StoredReal(calc.STotal()));
      sqlite3_bind_text(h, 9, rating.constData(), int(rating.size()), SQLITE_TRANSIENT);
      sqlite3_bind_int64(h, 10, r.rowId);
      store.execute();
      store.reset();
      report.progress(++done);
    }

    db.execute(QStringLiteral("Update TermScore As A Set SHW=B.SHW,SM5=B.SM5,SM8=B.SM8,"
                              "SLung=B.SLung,SQ=B.SQ,SO=B.SO,SJ=B.SJ,Score=B.Score,"
                              "ScoreGrade=B.ScoreGrade From ") +
               t + QStringLiteral(" B Where A.ID=B.ID"));
    db.execute(QStringLiteral("Drop Table ") + t);
    transaction.commit();
  } catch (const std::exception& e) {
    FLastError = ErrorText(e);
    report.end(false, FLastError);
    return false;
  }
  report.end(true, QString());
  return true;
}
