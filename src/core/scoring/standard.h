#pragma once

#include <array>
#include <cstdint>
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

// The rows of one item. Rows of another sex or grade never apply, so each lookup scans only
// the rows of its own sex and grade; their relative ID order is kept, which keeps the
// "first row that applies" of the full list.
template <typename T>
class TBaseScore {
 public:
  virtual ~TBaseScore() = default;
  virtual std::uint8_t Calc(T pResult, std::uint8_t pSex, std::uint8_t pGrade) const = 0;

  void AddStandard(const TStandard<T>& row) {
    FStandard.push_back(row);
    AddToGroups(row);
  }
  const std::vector<TStandard<T>>& Standards() const { return FStandard; }

 protected:
  // gradeZeroServesAll: a row of grade 0 applies to every grade (the BMI bands).
  explicit TBaseScore(bool gradeZeroServesAll = false) : FGradeZeroServesAll(gradeZeroServesAll) {}

  // The rows of one sex and grade in ID order; empty when there are none.
  const std::vector<TStandard<T>>& RowsOf(std::uint8_t sex, std::uint8_t grade) const {
    if (sex < FPlace.size()) {
      const int place = FPlace[sex][grade];
      if (place >= 0) return FGroups[std::size_t(place)].rows;
    } else {
      for (const TGroup& g : FGroups)
        if (g.sex == sex && g.grade == grade && !g.anyGrade) return g.rows;
    }
    if (FGradeZeroServesAll)
      for (const TGroup& g : FGroups)
        if (g.sex == sex && g.anyGrade) return g.rows;
    return FEmpty;
  }

 private:
  struct TGroup {
    std::uint8_t sex;
    std::uint8_t grade;
    bool anyGrade;  // the rows of grade 0, for grades without rows of their own
    std::vector<TStandard<T>> rows;
  };

  TGroup& GroupOf(std::uint8_t sex, std::uint8_t grade, bool anyGrade) {
    for (TGroup& g : FGroups)
      if (g.sex == sex && g.anyGrade == anyGrade && (anyGrade || g.grade == grade)) return g;
    TGroup g{sex, grade, anyGrade, {}};
    // A grade's own group starts with the grade-0 rows read so far, in their order.
    if (FGradeZeroServesAll && !anyGrade)
      for (const TGroup& other : FGroups)
        if (other.sex == sex && other.anyGrade) g.rows = other.rows;
    FGroups.push_back(std::move(g));
    if (!anyGrade && sex < FPlace.size()) FPlace[sex][grade] = std::int16_t(FGroups.size() - 1);
    return FGroups.back();
  }

  void AddToGroups(const TStandard<T>& row) {
    if (!FGradeZeroServesAll || row.StudentGrade() != 0) {
      GroupOf(row.Sex(), row.StudentGrade(), false).rows.push_back(row);
      return;
    }
    GroupOf(row.Sex(), 0, true).rows.push_back(row);
    for (TGroup& g : FGroups)
      if (g.sex == row.Sex() && !g.anyGrade) g.rows.push_back(row);
  }

  std::vector<TStandard<T>> FStandard;
  std::vector<TGroup> FGroups;
  // The place in FGroups of the own group of each grade of sex 0 and 1 (-1: none), so that a
  // student's rows are found without a search; other sexes are searched for.
  std::array<std::array<std::int16_t, 256>, 2> FPlace = [] {
    std::array<std::array<std::int16_t, 256>, 2> places;
    for (auto& grades : places) grades.fill(-1);
    return places;
  }();
  bool FGradeZeroServesAll;
  const std::vector<TStandard<T>> FEmpty;
};

// Higher is better: Min <= value < Max, first to last.
class TLungScore final : public TBaseScore<std::int16_t> {
 public:
  std::uint8_t Calc(std::int16_t pResult, std::uint8_t pSex, std::uint8_t pGrade) const override;
};

// Pull-ups / sit-ups: as vital capacity, plus a bonus counted from the 100-point count.
class TOneMinuteScore final : public TBaseScore<std::int16_t> {
 public:
  std::uint8_t Calc(std::int16_t pResult, std::uint8_t pSex, std::uint8_t pGrade) const override;
  // Bonus rows: Min <= margin < Max, sex compared, grade not.
  void AddAddition(const TIntStandard& row) { FAddition.push_back(row); }
  const std::vector<TIntStandard>& Additions() const { return FAddition; }

 private:
  std::vector<TIntStandard> FAddition;
};

// Standing long jump and sit-and-reach: Min <= value < Max, first to last.
class TJumpScore final : public TBaseScore<float> {
 public:
  std::uint8_t Calc(float pResult, std::uint8_t pSex, std::uint8_t pGrade) const override;
};

// Lower is better: Max < value <= Min, last to first.
class TM50Score final : public TBaseScore<float> {
 public:
  std::uint8_t Calc(float pResult, std::uint8_t pSex, std::uint8_t pGrade) const override;
};

// 800/1000 m in minutes.seconds: as 50 m, plus a bonus for the whole seconds by which the time
// beats the 100-point limit of the student's sex and grade.
class TM8001KScore final : public TBaseScore<float> {
 public:
  std::uint8_t Calc(float pResult, std::uint8_t pSex, std::uint8_t pGrade) const override;
  void AddAddition(const TIntStandard& row) { FAddition.push_back(row); }
  const std::vector<TIntStandard>& Additions() const { return FAddition; }

 private:
  std::vector<TIntStandard> FAddition;
};

// BMI: Min <= value <= Max, first to last; rows of grade 0 serve every grade.
class TBMIScore final : public TBaseScore<float> {
 public:
  TBMIScore() : TBaseScore<float>(true) {}
  std::uint8_t Calc(float pResult, std::uint8_t pSex, std::uint8_t pGrade) const override;
};

// Seconds of a time written minutes.seconds (3.45 is 225 s). The value is taken to 1/100 s
// first, so that a single-precision 3.45 (3.4500000477) does not become 224.99 s.
double MinSecToSeconds(double minSec);

// A 16-bit measured value from a stored number, saturated instead of wrapped.
std::int16_t ToSmallInt(double value);
