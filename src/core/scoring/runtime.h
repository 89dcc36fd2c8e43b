#pragma once

#include <QString>

// A run time as the results keep it: minutes.seconds, so 3.40 is 3'40" and 3.4 is 3'40" too
// (the two decimals are the seconds). Every reading of a run time goes through here.
class TRunTime {
 public:
  constexpr explicit TRunTime(double minSec) : FMinSec(minSec) {}

  double MinSec() const { return FMinSec; }
  // The time in seconds (3.45 is 225 s). The value is taken to 1/100 s first, so that a
  // single-precision 3.45 (3.4500000477) does not become 224.99 s.
  double Seconds() const;
  // Whole seconds, the seconds' digits rounded (3.455 is 226 s): what the statistics average.
  double WholeSeconds() const;
  // Kept to two decimals, halves to even, as a year result stores it.
  double Stored() const;
  // False when the two decimals are not seconds (3.75 has 75 of them).
  bool SecondsValid() const;
  // The form "3.40": two decimals.
  QString DecimalText() const;

  // The form "3'40" of a time already written as a number ("3.4", "5", "3.45"): the two
  // decimals are the seconds, so a missing one is a 0 and a whole number of minutes still
  // carries them; a text in the exponent form keeps its digits.
  static QString MinutesSecondsText(QString numberText);
  // The form "3'45" of a time in seconds, rounded to whole seconds (225.4 is "3'45").
  static QString TextOfSeconds(double seconds);

 private:
  double FMinSec;
};
