#pragma once

#include <QAbstractTableModel>
#include <QColor>

class TImportTable;

// The grid's view of a reader's table. While error highlighting is on, every row whose
// "检查结果" is not "OK" is drawn red-purple.
class TImportTableModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  static inline const QColor kErrorColor = QColor(173, 0, 58);

  explicit TImportTableModel(TImportTable* table, QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

  TImportTable* table() const { return FTable; }
  void setText(int row, int column, const QString& text);
  bool errorHighlight() const { return FErrorHighlight; }
  void setErrorHighlight(bool on);
  bool isErrorRow(int row) const;

 private:
  TImportTable* FTable;
  int FResultColumn = -1;
  bool FErrorHighlight = false;
};
