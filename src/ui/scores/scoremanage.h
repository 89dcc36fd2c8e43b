#pragma once

#include <QColor>
#include <QDate>
#include <memory>
#include <span>
#include <vector>

#include "core/scores/scoregrid.h"
#include "core/scoring/items.h"
#include "ui/common/childkind.h"
#include "ui/common/gridwindow.h"

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QRadioButton;
class QSplitter;
class QStatusBar;
class QTimer;
class QToolBar;
class TBackgroundQuery;
class TDatabase;
class TGradeClassTree;
class TQueryGrid;
class TQueryResult;

// One grid column: title, field, numeric mask ("###.#", "0.0"; none: as stored) and width in
// characters (0: the default).
struct TScoreColumnDef {
  const char* title;
  const char* field;
  const char* mask;
  int chars;
};

// What differs between the term and the year score window.
struct TScoreWindowDef {
  TChildKind kind;  // object name, caption and menu caption
  TScoreTable table;
  int treePercent;  // width of the tree pane at start
  const char* tipKey;
  std::span<const TScoreColumnDef> leading;  // the columns before the measured items
  // The items' columns come from the item catalogue, with the window's own captions.
  TGridCaptions TMeasuredItem::*itemCaptions;
  std::span<const TScoreColumnDef> trailing;  // the columns after them
};

// The window's grid columns: its leading columns, each item's value (with the item's mask) and
// score, its trailing columns.
std::vector<TScoreColumnDef> ScoreColumns(const TScoreWindowDef& def);

// A number by a display mask: "#" an optional digit, "0" a required one (89.6 by "0.0" is
// "89.6", 0 by "###.#" is empty).
QString FormatMasked(const QVariant& value, const QString& mask);
// The grid header's tip of a score column: how the bonus points show in the item scores.
QString ScoreColumnTip(const QString& field);

// The machinery of both score windows: year list, quick query, grade/class tree, grid with
// rows coloured by rating, record count and tip. The windows add their own actions.
class TScoreManage : public TGridWindow {
  Q_OBJECT
 public:
  TScoreManage(const TScoreWindowDef& def, TDatabase& db, QWidget* parent, const QDate& today);
  ~TScoreManage() override;

  const TScoreWindowDef& def() const { return FDef; }
  int selectedYear() const;
  void selectYear(int year);
  // The rows of the selected node, year and filter; nothing when no node is selected.
  void Refresh();
  // Runs the grid's last statement again (after a change), keeping the current row.
  void Requery();
  // Finds the student code of the box in the whole school.
  void Find();
  // True while the rows after the first screen are still loading.
  bool isLoading() const;

  // Rows read before the grid paints; a longer result loads the rest on a worker thread.
  static int firstScreenRows;

  QToolBar* tbTools = nullptr;
  QComboBox* cbYear = nullptr;
  QRadioButton* rbAll = nullptr;
  QRadioButton* rbHasScore = nullptr;
  QRadioButton* rbNoScore = nullptr;
  QRadioButton* rbFind = nullptr;
  QLineEdit* edtQueryStudentCode = nullptr;
  QPushButton* btnQuery = nullptr;
  TGradeClassTree* tvClass = nullptr;
  TQueryGrid* dbgScore = nullptr;
  QSplitter* spMain = nullptr;
  QStatusBar* sbStatus = nullptr;
  QLabel* spRecord = nullptr;
  QTimer* tmrHelp = nullptr;

  QColor FYouXiuColor, FLiangHaoColor, FJiGeColor, FBuJiGeColor, FUnTestColor;

 signals:
  void refreshed(int records);

 protected:
  void showEvent(QShowEvent* event) override;
  // Runs once, when the window is first shown, after the tree is built.
  virtual void opened() {}
  QDate today() const { return FToday; }

 private:
  void createQueryGroup();
  void createPanes();
  void readColors();
  void loadTree();
  void reloadAll();
  void filterChosen();
  void clearFindBox();
  void showTip();
  void openQuery(const TScoreQuery& query);
  void rowsLoaded(const std::shared_ptr<TQueryResult>& result);
  void loadFailed(const QString& error);
  void showRecordCount();

  TScoreWindowDef FDef;
  QDate FToday;
  TBackgroundQuery* FLoader = nullptr;
  TScoreQuery FLastQuery;
  bool FHasQuery = false;
  bool FShown = false;
  bool FResettingFilter = false;  // the find mode falls back to 全部人员 without a refresh
};
