/*
 * Builds the grade/class tree in two passes. It first reads every grade row with the form's grade
 * statement, then runs one prepared class statement again for each grade. kForms is indexed by the
 * enum value, so its entries must stay in the order ClassWindow, StudentWindow, ScoreWindow.
 */
#include "core/registry/gradetree.h"

namespace {

struct TFormSql {
  const char* grades;
  const char* classes;
  bool gradeTextWithCode;  // "GradeName[Code]" instead of "GradeName"
};

// Grade rows, class rows of a grade (:Grade bound as a whole number), grade text.
constexpr TFormSql kForms[] = {
    {"Select Code,GradeName From Grade Order By Code",
     "Select Code,ClassName From SchoolClass Where Grade=:Grade", false},
    {"Select Code,GradeName From Grade Order By Code",
     "Select Code,ClassName From SchoolClass Where Grade=:Grade Order By DisplayOrder DESC", false},
    {"Select Code,GradeName From Grade",
     "Select Code,ClassName From SchoolClass Where Grade=:Grade Order By DisplayOrder DESC", true},
};

QString NodeText(const QString& name, const QString& code) {
  return QStringLiteral("%1[%2]").arg(name, code);
}

}  // namespace

std::vector<TTreeGrade> LoadGradeTree(TDatabase& db, TGradeTreeForm form) {
  const TFormSql& sql = kForms[int(form)];
  std::vector<TTreeGrade> grades;
  {
    TStatement st = db.prepare(QString::fromUtf8(sql.grades));
    while (st.step()) {
      TTreeGrade g;
      g.code = st.text(0);
      const QString name = st.text(1);
      g.text = sql.gradeTextWithCode ? NodeText(name, g.code) : name;
      grades.push_back(std::move(g));
    }
  }
  TStatement st = db.prepare(QString::fromUtf8(sql.classes));
  for (TTreeGrade& g : grades) {
    // Resetting lets the one prepared statement be rebound and stepped again for the next grade.
    st.reset();
    // The grade text is bound as a number, so "31" is compared as 31; text that is not a number
    // binds as 0.
    st.bind(QStringLiteral(":Grade"), g.code.toLongLong());
    while (st.step()) {
      const QString code = st.text(0);
      g.classes.push_back({code, NodeText(st.text(1), code)});
    }
  }
  return grades;
}
