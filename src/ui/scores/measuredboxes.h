#pragma once

#include <QObject>
#include <array>
#include <cstdint>

#include "core/scoring/result.h"

class QDoubleSpinBox;
class QGridLayout;
class QLabel;

// Where the dialogs that enter one result differ in showing the eight boxes.
struct TMeasuredBoxesLayout {
  int firstRow = 0;            // the grid row of the first two boxes
  bool jumpBeforeRun = false;  // the term dialog's order; otherwise the run comes first
  double oneMinuteMaximum = 255;
};

// The eight measured-value boxes of an entry dialog, two to a row in a grid, each between its
// caption and its unit, with the decimals the columns store. The captions (of the run and the
// one-minute item) are those of the student's sex.
class TMeasuredBoxes : public QObject {
  Q_OBJECT
 public:
  // Adds the boxes to grid (whose widget owns them) in the layout's order, which is also the
  // order Tab visits them; sex is 1 for a boy, as SexNumber gives it.
  TMeasuredBoxes(QGridLayout* grid, std::uint8_t sex, const TMeasuredBoxesLayout& layout);

  // In MeasuredItemNames order: height, weight, lung, 50 m, run, jump, reach, one minute.
  const std::array<QDoubleSpinBox*, kMeasuredItemCount>& boxes() const { return FBoxes; }
  QLabel* runCaption() const;
  QLabel* oneMinuteCaption() const;

  TMeasured values() const;
  // Each box set in turn, so changed() comes once for each that changes.
  void setValues(const TMeasured& v);
  // Every box to 0 without a changed().
  void clear();
  // Captions, and the boxes' accessible names, as they read for a student of this sex.
  void setSex(std::uint8_t sex);

 signals:
  void changed();

 private:
  // In MeasuredItemNames order, as the boxes.
  std::array<QDoubleSpinBox*, kMeasuredItemCount> FBoxes{};
  std::array<QLabel*, kMeasuredItemCount> FCaptions{};
};
