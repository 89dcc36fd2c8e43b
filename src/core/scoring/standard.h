#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <type_traits>
#include <vector>

// One band of a score table. Max and Min mean different things per scorer (see each Calc).
template <typename T>
class TStandard {
 public:
  TStandard(T max, T min, std::uint8_t score, std::uint8_t studentGrade, std::uint8_t sex)
      : FMax(max), FMin(min), FScore(score), FStudentGrade(studentGrade), FSex(sex) {}

  T Max() const { return FMax; }
  T Min() const { return FMin; }
  std::uint8_t Score() const { return FScore; }
  std::uint8_t StudentGrade() const { return FStudentGrade; }
  std::uint8_t Sex() const { return FSex; }

 private:
  T FMax;
  T FMin;
  std::uint8_t FScore;
  std::uint8_t FStudentGrade;
  std::uint8_t FSex;
};

using TIntStandard = TStandard<std::int16_t>;
using TRealStandard = TStandard<float>;

// Which values a band holds, and so which row applies when bands overlap.
enum class TBandEnds {
  FromMin,  // Min <= value < Max; the first row that applies
  ToMin,    // Max < value <= Min; the last row that applies
  Closed,   // Min <= value <= Max; the first row that applies
};

// The bands of one sex and grade sorted by their lower end, when no two of them hold a common
// value: the row that applies is then the only one, whatever the scan order, and it is found by
// counting the lower ends at or below the value (no branch per band). Tables with overlapping
// bands, or more bands than fit, keep the scan in row order.
template <typename T>
class TBandIndex {
 public:
  template <typename Rows>
  void Build(const Rows& rows, TBandEnds ends) {
    FUsable = false;
    std::array<std::uint16_t, kCapacity> order{};
    int n = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
      const Key from = FromOf(rows[i], ends), to = ToOf(rows[i], ends);
      if (from != from || to != to) return;  // NaN: keep the scan
      const bool empty = ends == TBandEnds::Closed ? to < from : !(from < to);
      if (empty) continue;  // holds no value, never applies
      if (n == kCapacity || i > 0xFFFF) return;
      order[std::size_t(n++)] = std::uint16_t(i);
    }
    std::stable_sort(order.begin(), order.begin() + n, [&](std::uint16_t a, std::uint16_t b) {
      return FromOf(rows[a], ends) < FromOf(rows[b], ends);
    });
    for (int k = 0; k + 1 < n; ++k) {
      const Key to = ToOf(rows[order[std::size_t(k)]], ends);
      const Key nextFrom = FromOf(rows[order[std::size_t(k + 1)]], ends);
      if (ends == TBandEnds::Closed ? !(to < nextFrom) : !(to <= nextFrom)) return;
    }
    FFrom.fill(kNever);
    FTo.fill(std::numeric_limits<Key>::lowest());
    for (int k = 0; k < n; ++k) {
      FFrom[std::size_t(k)] = FromOf(rows[order[std::size_t(k)]], ends);
      FTo[std::size_t(k)] = ToOf(rows[order[std::size_t(k)]], ends);
      FRow[std::size_t(k)] = order[std::size_t(k)];
    }
    FUsable = true;
  }

  bool Usable() const { return FUsable; }

  // The place in the rows of the band holding value, or -1.
  int Find(T value, TBandEnds ends) const {
    const Key v = Key(value);
    int below = 0;
    if (ends == TBandEnds::ToMin) {
      for (const Key from : FFrom) below += from < v;
    } else {
      for (const Key from : FFrom) below += from <= v;
    }
    if (below == 0) return -1;
    const std::size_t k = std::size_t(below - 1);
    const bool inside = ends == TBandEnds::FromMin ? v < FTo[k] : v <= FTo[k];
    return inside ? FRow[k] : -1;
  }

 private:
  using Key = std::conditional_t<std::is_integral_v<T>, std::int32_t, float>;
  // Room for a score table's twenty bands and the band below the lowest score.
  static constexpr int kCapacity = 24;
  // A lower end no value reaches (an int16 value never reaches the int32 maximum; an infinite
  // value finds the unused upper end below it and is outside).
  static constexpr Key kNever = std::numeric_limits<Key>::has_infinity
                                    ? std::numeric_limits<Key>::infinity()
                                    : std::numeric_limits<Key>::max();

  template <typename Row>
  static Key FromOf(const Row& r, TBandEnds ends) {
    return Key(ends == TBandEnds::ToMin ? r.Max() : r.Min());
  }
  template <typename Row>
  static Key ToOf(const Row& r, TBandEnds ends) {
    return Key(ends == TBandEnds::ToMin ? r.Min() : r.Max());
  }

  bool FUsable = false;
  std::array<Key, kCapacity> FFrom{};
  std::array<Key, kCapacity> FTo{};
  std::array<std::uint16_t, kCapacity> FRow{};
};

// The bands of one item. Rows of another sex or grade never apply, so each lookup searches
// only the rows of its own sex and grade; their relative ID order is kept, which keeps the
// "first row that applies" of the full list.
template <typename T>
class TBandScore {
 public:
  // gradeZeroServesAll: a row of grade 0 applies to every grade (the BMI bands).
  explicit TBandScore(TBandEnds ends, bool gradeZeroServesAll = false)
      : FEnds(ends), FGradeZeroServesAll(gradeZeroServesAll) {}

  void AddStandard(const TStandard<T>& row) { AddToGroups(row); }

  // The score of the row that applies; 0 for a value of 0 (not tested) or without a row.
  std::uint8_t Calc(T value, std::uint8_t sex, std::uint8_t grade) const {
    if (value == 0) return 0;
    const TStandard<T>* row = RowFor(value, sex, grade);
    return row ? row->Score() : 0;
  }

  // The rows of one sex and grade in ID order; empty when there are none.
  const std::vector<TStandard<T>>& RowsOf(std::uint8_t sex, std::uint8_t grade) const {
    static const std::vector<TStandard<T>> none;
    const TGroup* g = GroupFor(sex, grade);
    return g ? g->rows : none;
  }

  // The row that applies to a value for a sex and grade (see TBandEnds), or nullptr.
  const TStandard<T>* RowFor(T value, std::uint8_t sex, std::uint8_t grade) const {
    const TGroup* g = GroupFor(sex, grade);
    if (!g) return nullptr;
    if (g->index.Usable()) {
      const int i = g->index.Find(value, FEnds);
      return i < 0 ? nullptr : &g->rows[std::size_t(i)];
    }
    return ScanFor(g->rows, value);
  }

 private:
  struct TGroup {
    std::uint8_t sex;
    std::uint8_t grade;
    bool anyGrade;  // the rows of grade 0, for grades without rows of their own
    std::vector<TStandard<T>> rows;
    TBandIndex<T> index;
  };

  const TGroup* GroupFor(std::uint8_t sex, std::uint8_t grade) const {
    if (sex < FPlace.size()) {
      const int place = FPlace[sex][grade];
      if (place >= 0) return &FGroups[std::size_t(place)];
    } else {
      for (const TGroup& g : FGroups)
        if (g.sex == sex && g.grade == grade && !g.anyGrade) return &g;
    }
    if (FGradeZeroServesAll)
      for (const TGroup& g : FGroups)
        if (g.sex == sex && g.anyGrade) return &g;
    return nullptr;
  }

  const TStandard<T>* ScanFor(const std::vector<TStandard<T>>& rows, T v) const {
    switch (FEnds) {
      case TBandEnds::FromMin:
        for (const TStandard<T>& row : rows)
          if (row.Min() <= v && v < row.Max()) return &row;
        break;
      case TBandEnds::ToMin:
        for (auto it = rows.rbegin(); it != rows.rend(); ++it)
          if (it->Max() < v && v <= it->Min()) return &*it;
        break;
      case TBandEnds::Closed:
        for (const TStandard<T>& row : rows)
          if (row.Min() <= v && v <= row.Max()) return &row;
        break;
    }
    return nullptr;
  }

  TGroup& GroupOf(std::uint8_t sex, std::uint8_t grade, bool anyGrade) {
    for (TGroup& g : FGroups)
      if (g.sex == sex && g.anyGrade == anyGrade && (anyGrade || g.grade == grade)) return g;
    TGroup g{sex, grade, anyGrade, {}, {}};
    // A grade's own group starts with the grade-0 rows read so far, in their order.
    if (FGradeZeroServesAll && !anyGrade)
      for (const TGroup& other : FGroups)
        if (other.sex == sex && other.anyGrade) g.rows = other.rows;
    FGroups.push_back(std::move(g));
    if (!anyGrade && sex < FPlace.size()) FPlace[sex][grade] = std::int16_t(FGroups.size() - 1);
    return FGroups.back();
  }

  void Append(TGroup& g, const TStandard<T>& row) {
    g.rows.push_back(row);
    g.index.Build(g.rows, FEnds);
  }

  void AddToGroups(const TStandard<T>& row) {
    if (!FGradeZeroServesAll || row.StudentGrade() != 0) {
      Append(GroupOf(row.Sex(), row.StudentGrade(), false), row);
      return;
    }
    Append(GroupOf(row.Sex(), 0, true), row);
    for (TGroup& g : FGroups)
      if (g.sex == row.Sex() && !g.anyGrade) Append(g, row);
  }

  std::vector<TGroup> FGroups;
  // The place in FGroups of the own group of each grade of sex 0 and 1 (-1: none), so that a
  // student's rows are found without a search; other sexes are searched for.
  std::array<std::array<std::int16_t, 256>, 2> FPlace = [] {
    std::array<std::array<std::int16_t, 256>, 2> places;
    for (auto& grades : places) grades.fill(-1);
    return places;
  }();
  TBandEnds FEnds;
  bool FGradeZeroServesAll;
};

// The score of a count or a run time with its bonus points: the bonus rows' Min <= margin <
// Max, sex compared, grade not, added to a score of 100.
std::uint8_t AddBonus(const std::vector<TIntStandard>& rows, std::uint8_t score,
                      std::int16_t margin, std::uint8_t sex);

// A 16-bit measured value from a stored number, saturated instead of wrapped.
std::int16_t ToSmallInt(double value);
