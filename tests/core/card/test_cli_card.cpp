// brenlow-cli card: options, exit codes, output line and the PDF it writes.
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>

#include "cardfixture.h"
#include "core/config/config.h"

namespace {

// Runs the CLI as a separate process with "card" prepended, so exit code, stdout and stderr are
// checked as a user sees them.
TProcessResult RunCardCommand(const QStringList& args) {
  return RunProcess(CliPath(), QStringList{QStringLiteral("card")} + args);
}

// Every case writes to the same PDF path, which each run overwrites. Page 1 read after the loop
// therefore comes from the last case, student 2022001, whose 学年总分 row holds two totals.
TEST(CliCard, WritesOnePagePerStudent) {
  TCardSchool school;
  const QString pdf = school.file(QStringLiteral("class.pdf"));
  const struct {
    QStringList selection;
    int cards;
  } cases[] = {
      {{"--class", "C31"}, 2},
      {{"--grade", "33"}, 3},
      {{"--student", "2022001"}, 1},
  };
  for (const auto& c : cases) {
    const TProcessResult r = RunCardCommand(c.selection + QStringList{"--pdf", pdf});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    // The stdout line must match exactly, trailing newline included, with the count and the path
    // as given.
    EXPECT_EQ(r.out, QStringLiteral("wrote %1 cards to %2\n").arg(c.cards).arg(pdf));
    EXPECT_EQ(PdfPages(pdf), c.cards) << c.selection.join(' ').toStdString();
  }
  const QString text = PdfPageText(pdf, 1);
  EXPECT_EQ(PdfRow(text, QStringLiteral("学年总分")), (QStringList{"78.4", "79.9"}));
}

// Cards printed before the school has a name say "本校": a warning, once, not a refusal.
TEST(CliCard, WarnsOnceWhileTheSchoolHasNoName) {
  TCardSchool school;
  const QString pdf = school.file(QStringLiteral("grade.pdf"));
  const QString warning = QStringLiteral("请先在系统设置中填写学校名称");
  // The fixture school has no name, so a three-card run must warn once, not once per card.
  TProcessResult r = RunCardCommand({"--grade", "33", "--pdf", pdf});
  EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
  EXPECT_EQ(r.err.count(warning), 1) << r.err.toStdString();
  EXPECT_EQ(PdfPages(pdf), 3);
  // The name is saved through TConfig in this process; the next child process must read it, so the
  // setting persists outside the process.
  TConfig().setSchoolName(QStringLiteral("实验中学"));
  r = RunCardCommand({"--grade", "33", "--pdf", pdf});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_FALSE(r.err.contains(warning)) << r.err.toStdString();
}

// Exit code 2 is for usage errors: missing --pdf or selection, two selections, a grade that is not
// a number, an empty code or a stray argument. Exit code 1 is for valid options selecting nobody,
// including a class code holding quotes, which must match literally. Every case writes "error: "
// to stderr and nothing to stdout.
TEST(CliCard, RefusesBadOptionsAndUnknownStudents) {
  TCardSchool school;
  const QString pdf = school.file(QStringLiteral("x.pdf"));
  const struct {
    QStringList args;
    int exitCode;
  } cases[] = {
      {{"--pdf", pdf}, 2},
      {{"--class", "C31", "--grade", "31", "--pdf", pdf}, 2},
      {{"--class", "C31"}, 2},
      {{"--class", "C31", "--pdf"}, 2},
      {{"--grade", "高三", "--pdf", pdf}, 2},
      {{"--student", "", "--pdf", pdf}, 2},
      {{"--class", "C31", "--pdf", pdf, "extra"}, 2},
      {{"--student", "nobody", "--pdf", pdf}, 1},
      {{"--class", "C31' OR '1'='1", "--pdf", pdf}, 1},
      {{"--grade", "35", "--pdf", pdf}, 1},
  };
  for (const auto& c : cases) {
    const TProcessResult r = RunCardCommand(c.args);
    EXPECT_EQ(r.exitCode, c.exitCode) << c.args.join(' ').toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("error: "))) << r.err.toStdString();
    EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
  }
  // None of the refusals may create the PDF, not even empty.
  EXPECT_FALSE(QFileInfo::exists(pdf));
  EXPECT_TRUE(RunCardCommand({"--student", "nobody", "--pdf", pdf})
                  .err.contains(QStringLiteral("没有符合条件的学生")));
}

TEST(CliCard, NeverWritesOverTheDatabase) {
  TCardSchool school;
  const QString db = school.file(QStringLiteral("Brenlow.db"));
  // The file is read inside a lambda so its QFile is closed before the CLI runs.
  const QByteArray before = [&] {
    QFile f(db);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
  }();
  const TProcessResult r = RunCardCommand({"--grade", "33", "--pdf", db});
  EXPECT_EQ(r.exitCode, 1);
  QFile f(db);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), before);
}

}  // namespace
