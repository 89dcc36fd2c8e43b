/*
 * Loads the CSV tables in the shared data folder once and answers reference scores by scanning
 * every level of a sex and grade for the highest score whose limit a result reaches. ReadCsv turns
 * each file into rows keyed by header name. Load maps those rows into item levels, BMI bands and
 * bonus bands. StandardTables keeps the result in a function-local static, so the files are read
 * on the first call only. The item lookups compare whole tenths or hundredths rather than raw
 * doubles, and the run and pull-up lookups add a bonus band's points once the 100-point level is
 * reached.
 */
#include "standardtables.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTextStream>
#include <cmath>
#include <map>
#include <stdexcept>

namespace {

// Splits on plain commas with no quoting; the first line names the columns and blank lines are
// skipped. A row with fewer cells than the header gets empty strings for the rest, and cells past
// the header's width are dropped. A file that cannot be opened throws std::runtime_error.
std::vector<std::map<QString, QString>> ReadCsv(const QString& name) {
  QFile f(QDir(QStringLiteral(BRENLOW_SHARED_DATA_DIR)).filePath(name));
  if (!f.open(QIODevice::ReadOnly)) throw std::runtime_error("cannot read " + name.toStdString());
  QTextStream in(&f);
  const QStringList header = in.readLine().trimmed().split(QLatin1Char(','));
  std::vector<std::map<QString, QString>> rows;
  while (!in.atEnd()) {
    const QString line = in.readLine().trimmed();
    if (line.isEmpty()) continue;
    const QStringList cells = line.split(QLatin1Char(','));
    std::map<QString, QString> row;
    for (int i = 0; i < header.size(); ++i)
      row[header[i]] = i < cells.size() ? cells[i] : QString();
    rows.push_back(std::move(row));
  }
  return rows;
}

TStandardTables Load() {
  TStandardTables t;
  for (auto& r : ReadCsv(QStringLiteral("items.csv"))) {
    TItemLevel l;
    l.sex = r["sex"].toInt();
    l.grade = r["grade"].toInt();
    l.score = r["score"].toInt();
    l.lung = r["lung"].toInt();
    // A blank pull-up cell leaves bodyUp empty, and Best then skips that level instead of treating
    // its limit as 0.
    if (!r["bodyup"].isEmpty()) l.bodyUp = r["bodyup"].toInt();
    // The jump, sit-and-reach and 50 m limits stay as the written text, so each lookup can round
    // the written decimal itself.
    l.jump = r["jump_m"];
    l.qianQu = r["qianqu"];
    l.m50 = r["m50"];
    l.runSeconds = r["run_seconds"].toInt();
    l.runMinSec = r["run_minsec"];
    t.items.push_back(l);
  }
  for (auto& r : ReadCsv(QStringLiteral("bmi.csv")))
    t.bmi.push_back(
        {r["sex"].toInt(), r["grade"].toInt(), r["score"].toInt(), r["begin"], r["end"]});
  for (auto& r : ReadCsv(QStringLiteral("bonus.csv")))
    t.bonuses.push_back({r["kind"], r["sex"].toInt(), r["points"].toInt(), r["margin_from"].toInt(),
                         r["margin_to_exclusive"].toInt()});
  return t;
}

// Highest score among levels whose limit the value reaches.
template <typename Limit, typename Reached>
int Best(const std::vector<TItemLevel>& levels, Limit limit, Reached reached) {
  // Starts at 0, so a value below every limit, or a sex and grade with no rows, scores 0. For
  // example, with lung limits 3800 for 80 and 4050 for 85, a value of 4000 reaches only the 3800
  // level (and any lower ones) and scores 80.
  int best = 0;
  for (const TItemLevel& l : levels) {
    const auto lim = limit(l);
    if (lim && reached(*lim) && l.score > best) best = l.score;
  }
  return best;
}

}  // namespace

const TStandardTables& StandardTables() {
  // Initialisation of a function-local static runs once; if Load throws, the static is left unset
  // and the next call tries again.
  static const TStandardTables t = Load();
  return t;
}

// Returns copies of the matching rows in file order; an unknown sex or grade gives an empty
// vector.
std::vector<TItemLevel> TStandardTables::levels(int sex, int grade) const {
  std::vector<TItemLevel> out;
  for (const TItemLevel& l : items)
    if (l.sex == sex && l.grade == grade) out.push_back(l);
  return out;
}

// Returns the first 100-point row of that sex and grade. Bonus margins are measured from its
// limits, and a sex and grade without such a row throws.
const TItemLevel& TStandardTables::top(int sex, int grade) const {
  for (const TItemLevel& l : items)
    if (l.sex == sex && l.grade == grade && l.score == 100) return l;
  throw std::runtime_error("no 100-point row");
}

int TStandardTables::lungScore(int sex, int grade, int value) const {
  return Best(
      levels(sex, grade), [](const TItemLevel& l) { return std::optional<int>(l.lung); },
      [value](int lim) { return value >= lim; });
}

int TStandardTables::bodyUpScore(int sex, int grade, int value) const {
  const int s = Best(
      levels(sex, grade), [](const TItemLevel& l) { return l.bodyUp; },
      [value](int lim) { return value >= lim; });
  // The margin is the count beyond the 100-point limit: with a limit of 16, a count of 26 gives a
  // margin of 10.
  if (s == 100) return s + bonus(QStringLiteral("oneminute"), sex, value - *top(sex, grade).bodyUp);
  return s;
}

int TStandardTables::jumpScore(int sex, int grade, double metres) const {
  // Compared in centimetres, as integers, to keep binary fractions out of the reference.
  const long v = std::lround(metres * 100);
  return Best(
      levels(sex, grade),
      [](const TItemLevel& l) { return std::optional<long>(std::lround(l.jump.toDouble() * 100)); },
      [v](long lim) { return v >= lim; });
}

int TStandardTables::qianQuScore(int sex, int grade, double cm) const {
  // Whole tenths of a centimetre. Negative results round the same way as the limits: -4.0 cm is
  // -40 against a "-4.0" limit of -40.
  const long v = std::lround(cm * 10);
  return Best(
      levels(sex, grade),
      [](const TItemLevel& l) {
        return std::optional<long>(std::lround(l.qianQu.toDouble() * 10));
      },
      [v](long lim) { return v >= lim; });
}

int TStandardTables::m50Score(int sex, int grade, double seconds) const {
  // For timed items a level is reached when the time is at or under its limit: 7.4 s (74) reaches
  // limits of 74 and above.
  const long v = std::lround(seconds * 10);
  return Best(
      levels(sex, grade),
      [](const TItemLevel& l) { return std::optional<long>(std::lround(l.m50.toDouble() * 10)); },
      [v](long lim) { return v <= lim; });
}

int TStandardTables::runScore(int sex, int grade, int seconds) const {
  const int s = Best(
      levels(sex, grade), [](const TItemLevel& l) { return std::optional<int>(l.runSeconds); },
      [seconds](int lim) { return seconds <= lim; });
  // The margin is the number of seconds faster than the 100-point time: with a top time of 210 s,
  // a run of 175 s gives 35.
  if (s == 100) return s + bonus(QStringLiteral("run"), sex, top(sex, grade).runSeconds - seconds);
  return s;
}

int TStandardTables::bonus(const QString& kind, int sex, int margin) const {
  // A margin of 0 or less earns nothing. Bands are half-open [from, toExclusive), the first
  // matching band in file order wins, and a margin outside every band earns 0.
  if (margin <= 0) return 0;
  for (const TBonusBand& b : bonuses)
    if (b.kind == kind && b.sex == sex && b.from <= margin && margin < b.toExclusive)
      return b.points;
  return 0;
}

int TStandardTables::bmiScore(int sex, int grade, double bmi) const {
  // Both band ends are inclusive, compared in tenths: 23.25 becomes 233, which lies inside a band
  // from 23.3 to 26.3 (233 to 263).
  const long tenths = std::lround(bmi * 10);  // lround: halves away from zero
  for (const TBmiBand& b : this->bmi) {
    if (b.sex != sex || b.grade != grade) continue;
    if (std::lround(b.begin.toDouble() * 10) <= tenths &&
        tenths <= std::lround(b.end.toDouble() * 10))
      return b.score;
  }
  return 0;
}

// "3.45" gives 3·60 + 45 = 225. A single seconds digit is padded on the right, so "3.5" reads as
// 3'50" = 230 s. Text without a dot counts as whole minutes.
int MinSecTextToSeconds(const QString& text) {
  const QStringList parts = text.split(QLatin1Char('.'));
  const int minutes = parts[0].toInt();
  const int seconds = parts.size() > 1 ? parts[1].leftJustified(2, QLatin1Char('0')).toInt() : 0;
  return minutes * 60 + seconds;
}

QString SecondsToMinSecText(int seconds) {
  // The seconds are zero-padded to two digits: 225 gives "3.45" and 241 gives "4.01".
  return QStringLiteral("%1.%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}
