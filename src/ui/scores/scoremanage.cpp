/*
 * Builds the shared body of both score windows: a toolbar, a quick-query group, a splitter holding
 * the grade/class tree and the score grid, and a status bar with the record count. Choosing a tree
 * node, a year or a filter calls Refresh, which builds a statement from FDef.table, the year, the
 * node and the filter; Find builds one for a single student code instead. Both pass through
 * openQuery, which remembers the statement for Requery, reads the first screen of rows at once and
 * leaves the rest to the background loader, whose loaded or failed signal completes the record
 * count. The tree is loaded and opened() called only on the first show; a reported data change
 * reloads the tree and re-runs the last statement.
 */
#include "ui/scores/scoremanage.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScopedValueRollback>
#include <QSplitter>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>
#include <cmath>

#include "core/common/error.h"
#include "core/config/config.h"
#include "core/data/database.h"
#include "core/data/queryresult.h"
#include "core/scoring/rating.h"
#include "core/terms/terms.h"
#include "ui/common/backgroundquery.h"
#include "ui/common/busycursor.h"
#include "ui/common/colorpicker.h"
#include "ui/common/datachanged.h"
#include "ui/common/dialogs.h"
#include "ui/common/gradeclasstree.h"
#include "ui/common/querytablemodel.h"
#include "ui/maintenance/onlinehelp.h"

// Leading columns come first. Then, for each catalogue item, its value column with the item's mask
// and, only when the item has a score column, that score column without a mask. The trailing
// columns come last. def.itemCaptions picks which caption set of the item titles the columns.
std::vector<TScoreColumnDef> ScoreColumns(const TScoreWindowDef& def) {
  std::vector<TScoreColumnDef> columns(def.leading.begin(), def.leading.end());
  for (const TMeasuredItem& item : MeasuredItems()) {
    const TGridCaptions& captions = item.*def.itemCaptions;
    columns.push_back({captions.value, item.column, item.mask, captions.valueChars});
    if (item.scoreColumn)
      columns.push_back({captions.score, item.scoreColumn, nullptr, captions.scoreChars});
  }
  columns.insert(columns.end(), def.trailing.begin(), def.trailing.end());
  return columns;
}

// Only three fields get a tip: SM8 and SO matched exactly, and AWard in any case; every other
// field gets empty text.
QString ScoreColumnTip(const QString& field) {
  // The two items with bonus points hold 100 plus the bonus: 104 is 100 and 4 points bonus.
  if (field == QLatin1String("SM8"))
    return QStringLiteral(
        "800米/1000米跑的得分。超过100分的部分是加分(如104为100分加4分),"
        "加分不乘权重,直接计入总分");
  if (field == QLatin1String("SO"))
    return QStringLiteral(
        "仰卧起坐/引体向上的得分。超过100分的部分是加分(如101为100分加1分),"
        "加分不乘权重,直接计入总分");
  if (field.compare(QLatin1String("AWard"), Qt::CaseInsensitive) == 0)
    return QStringLiteral(
        "另外给的附加分,一般为0。跑步和仰卧起坐/引体向上的加分不在这里,"
        "已含在这两项的得分中");
  return {};
}

QString FormatMasked(const QVariant& value, const QString& mask) {
  // Null and invalid values show as empty text, and a value that is not a finite number shows its
  // own text unformatted.
  if (!value.isValid() || value.isNull()) return QString();
  bool ok = false;
  const double number = value.toDouble(&ok);
  if (!ok || !std::isfinite(number)) return value.toString();
  const qsizetype point = mask.indexOf(QLatin1Char('.'));
  const QString intMask = point < 0 ? mask : mask.left(point);
  const QString fracMask = point < 0 ? QString() : mask.mid(point + 1);
  const int maxDecimals = int(fracMask.size());
  // Decimals after the last '0' of the fraction mask are optional: "0.0#" allows at most 2 and
  // requires at least 1.
  const int minDecimals = int(fracMask.lastIndexOf(QLatin1Char('0')) + 1);
  const double scale = std::pow(10.0, maxDecimals);
  // Halves away from zero, as the masks of the original platform round.
  const double rounded = std::round(std::abs(number) * scale) / scale;
  QString text = QString::number(rounded, 'f', maxDecimals);
  QString whole = text.section(QLatin1Char('.'), 0, 0);
  QString fraction = maxDecimals > 0 ? text.section(QLatin1Char('.'), 1) : QString();
  while (fraction.size() > minDecimals && fraction.endsWith(QLatin1Char('0'))) fraction.chop(1);
  // A whole part of 0 is dropped when the integer mask has no required digit: 0.5 by "#.#" gives
  // whole "0", fraction "5", shown as ".5".
  if (whole == QLatin1String("0") && !intMask.contains(QLatin1Char('0'))) whole.clear();
  text = fraction.isEmpty() ? whole : whole + QLatin1Char('.') + fraction;
  // The sign is added back only for a value that does not round to zero: -0.04 by "0.0" shows
  // "0.0", not "-0.0".
  if (number < 0 && rounded != 0 && !text.isEmpty()) text.prepend(QLatin1Char('-'));
  return text;
}

TScoreManage::TScoreManage(const TScoreWindowDef& def, TDatabase& db, QWidget* parent,
                           const QDate& today)
    : TGridWindow(def.kind, db, parent), FDef(def), FToday(today) {
  // The rating colours are read once, when the window is built; the row colour callback uses these
  // copies.
  readColors();

  tbTools = new QToolBar(this);
  tbTools->setObjectName(QStringLiteral("tbTools"));
  tbTools->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  createQueryGroup();
  createPanes();
  sbStatus = new QStatusBar(this);
  sbStatus->setSizeGripEnabled(false);
  spRecord = new QLabel(QStringLiteral("记录数:0"), sbStatus);
  spRecord->setObjectName(QStringLiteral("spRecord"));
  sbStatus->addPermanentWidget(spRecord);
  FLoader = new TBackgroundQuery(this);
  connect(FLoader, &TBackgroundQuery::loaded, this, &TScoreManage::rowsLoaded);
  connect(FLoader, &TBackgroundQuery::failed, this, &TScoreManage::loadFailed);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(2, 2, 2, 2);
  layout->addWidget(tbTools);
  // The query group is found again by its object name, because createQueryGroup does not return
  // it.
  layout->addWidget(findChild<QGroupBox*>(QStringLiteral("gbQuery")));
  layout->addWidget(spMain, 1);
  layout->addWidget(sbStatus);

  tmrHelp = new QTimer(this);
  tmrHelp->setObjectName(QStringLiteral("tmrHelp"));
  tmrHelp->setSingleShot(true);
  // A single-shot 500 ms timer: showEvent starts it on the first show, and showTip starts it again
  // while a modal widget is active.
  tmrHelp->setInterval(500);
  connect(tmrHelp, &QTimer::timeout, this, &TScoreManage::showTip);

  // Any data change reported through watchData reloads the tree, keeping its selection, and
  // re-runs the last statement.
  watchData([this] { reloadAll(); });
}

TScoreManage::~TScoreManage() {
  // The running background load is cancelled before the tree is cleared and the window's children
  // go away.
  FLoader->cancel();
  tvClass->ClearTree();
}

void TScoreManage::readColors() {
  const TConfig::TRatingColors colors = TConfig().RatingColors();
  FYouXiuColor = ColorToQColor(colors.youXiu);
  FLiangHaoColor = ColorToQColor(colors.liangHao);
  FJiGeColor = ColorToQColor(colors.jiGe);
  FBuJiGeColor = ColorToQColor(colors.buJiGe);
  FUnTestColor = ColorToQColor(colors.unTest);
}

void TScoreManage::createQueryGroup() {
  auto* group = new QGroupBox(QStringLiteral("快速查询:"), this);
  group->setObjectName(QStringLiteral("gbQuery"));
  auto* l = new QHBoxLayout(group);
  auto* yearLabel = new QLabel(QStringLiteral("年度:"), group);
  cbYear = new QComboBox(group);
  cbYear->setObjectName(QStringLiteral("cbYear"));
  yearLabel->setBuddy(cbYear);
  // The year choices and the default year follow the date given to the constructor, not the clock.
  const TChoiceList years = ResultYearChoices(FToday);
  for (const TChoice& c : years.items) cbYear->addItem(c.caption, c.value);
  cbYear->setCurrentIndex(years.defaultIndex);
  rbAll = new QRadioButton(QStringLiteral("全部人员"), group);
  rbAll->setObjectName(QStringLiteral("rbAll"));
  rbAll->setChecked(true);
  rbHasScore = new QRadioButton(QStringLiteral("仅显示有成绩"), group);
  rbHasScore->setObjectName(QStringLiteral("rbHasScore"));
  rbNoScore = new QRadioButton(QStringLiteral("仅显示无成绩"), group);
  rbNoScore->setObjectName(QStringLiteral("rbNoScore"));
  rbFind = new QRadioButton(QStringLiteral("精确查找:"), group);
  rbFind->setObjectName(QStringLiteral("rbFind"));
  auto* codeLabel = new QLabel(QStringLiteral("学号:"), group);
  edtQueryStudentCode = new QLineEdit(group);
  edtQueryStudentCode->setObjectName(QStringLiteral("edtQueryStudentCode"));
  edtQueryStudentCode->setEnabled(false);
  codeLabel->setBuddy(edtQueryStudentCode);
  btnQuery = new QPushButton(QStringLiteral("查找(&F)"), group);
  btnQuery->setObjectName(QStringLiteral("btnQuery"));
  btnQuery->setEnabled(false);
  for (QWidget* w :
       std::initializer_list<QWidget*>{yearLabel, cbYear, rbAll, rbHasScore, rbNoScore, rbFind,
                                       codeLabel, edtQueryStudentCode, btnQuery})
    l->addWidget(w);
  l->addStretch();

  // A year change re-runs the selected node's query; Refresh does nothing while no node is
  // selected.
  connect(cbYear, &QComboBox::currentIndexChanged, this, &TScoreManage::Refresh);
  // A filter is chosen by the mouse, the keyboard or a screen reader alike: follow the state,
  // not the click.
  for (QRadioButton* rb : {rbAll, rbHasScore, rbNoScore})
    connect(rb, &QRadioButton::toggled, this, [this](bool checked) {
      // FResettingFilter keeps the switch back to rbAll made inside Refresh from starting a second
      // refresh.
      if (checked && !FResettingFilter) filterChosen();
    });
  // Choosing rbFind only enables the code box and its button; no query runs until Find.
  // filterChosen and Refresh disable them again.
  connect(rbFind, &QRadioButton::toggled, this, [this](bool checked) {
    if (!checked) return;
    edtQueryStudentCode->setEnabled(true);
    btnQuery->setEnabled(true);
    edtQueryStudentCode->setFocus();
  });
  connect(btnQuery, &QPushButton::clicked, this, &TScoreManage::Find);
  connect(edtQueryStudentCode, &QLineEdit::returnPressed, this, &TScoreManage::Find);
}

void TScoreManage::createPanes() {
  tvClass = new TGradeClassTree(TGradeTreeForm::ScoreWindow);
  tvClass->setObjectName(QStringLiteral("tvClass"));
  tvClass->setAccessibleName(QStringLiteral("内容导航"));
  dbgScore = new TQueryGrid;
  dbgScore->setObjectName(QStringLiteral("dbgScore"));
  dbgScore->setAccessibleName(windowTitle());
  dbgScore->setKeyField(QStringLiteral("ID"));
  spMain = makePanes(QStringLiteral("内容导航:"), tvClass, dbgScore);
  spMain->setObjectName(QStringLiteral("spMain"));
  spMain->setStretchFactor(0, FDef.treePercent);
  spMain->setStretchFactor(1, 100 - FDef.treePercent);
  // The sizes act as proportions: a treePercent of 25 gives 250 and 750, which the splitter scales
  // to its real width.
  spMain->setSizes({FDef.treePercent * 10, (100 - FDef.treePercent) * 10});

  const int charWidth = dbgScore->fontMetrics().horizontalAdvance(QLatin1Char('0'));
  std::vector<TGridColumn> columns;
  for (const TScoreColumnDef& c : ScoreColumns(FDef)) {
    TGridColumn column;
    column.field = QLatin1String(c.field);
    column.title = QString::fromUtf8(c.title);
    // Width is the given number of digit widths plus 12 pixels: 6 characters at 7 pixels give 54.
    if (c.chars > 0) column.width = c.chars * charWidth + 12;
    if (c.mask) {
      const QString mask = QLatin1String(c.mask);
      // The mask is captured by value, so each column formats with its own mask.
      column.display = [mask](const QVariant& v) { return FormatMasked(v, mask); };
    }
    if (column.field == QLatin1String("LastModifyTime")) column.format = TGridFormat::DateTime;
    column.tip = ScoreColumnTip(column.field);
    columns.push_back(std::move(column));
  }
  dbgScore->setColumns(std::move(columns));
  // A result without a Score field gets no row colour. A null Score counts as untested. Otherwise
  // the ScoreGrade text picks the rating colour, and a grade that RatingOfText does not recognise
  // gets the default colour.
  dbgScore->queryModel()->setRowColour([this](const TQueryResult& r, int record) -> QVariant {
    const int score = r.fieldIndex(QStringLiteral("Score"));
    if (score < 0) return {};
    if (r.isNull(record, score)) return FUnTestColor;
    const auto rating =
        RatingOfText(r.value(record, r.fieldIndex(QStringLiteral("ScoreGrade"))).toString());
    if (rating) {
      switch (*rating) {
        case TRating::Excellent:
          return FYouXiuColor;
        case TRating::Good:
          return FLiangHaoColor;
        case TRating::Pass:
          return FJiGeColor;
        case TRating::Failed:
          return FBuJiGeColor;
      }
    }
    return {};
  });
  connect(tvClass, &QTreeWidget::currentItemChanged, this, &TScoreManage::Refresh);
}

// The combo holds each year as text (see selectYear), read back here as a number.
int TScoreManage::selectedYear() const { return cbYear->currentData().toInt(); }

void TScoreManage::selectYear(int year) {
  const int index = cbYear->findData(QString::number(year));
  // A year that is not in the list leaves the selection as it is.
  if (index >= 0) cbYear->setCurrentIndex(index);
}

void TScoreManage::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Only the first show loads the tree, calls opened() and starts the tip timer; later shows do
  // nothing more.
  if (FShown) return;
  FShown = true;
  loadTree();
  opened();
  tmrHelp->start();
}

void TScoreManage::loadTree() {
  guardLoad([this] { tvClass->LoadTree(Connection()); });
  // The root is expanded and the data marked as seen even when guardLoad reports a failure.
  if (QTreeWidgetItem* root = tvClass->root()) root->setExpanded(true);
  markSeen();
}

void TScoreManage::reloadAll() {
  guardLoad([this] { tvClass->ReloadKeepingSelection(Connection()); });
  // The tree reload keeps the selected node, so Requery re-runs the remembered statement rather
  // than one built again from the tree.
  Requery();
  markSeen();
}

void TScoreManage::clearFindBox() {
  edtQueryStudentCode->clear();
  edtQueryStudentCode->setEnabled(false);
  btnQuery->setEnabled(false);
}

void TScoreManage::filterChosen() {
  clearFindBox();
  Refresh();
}

void TScoreManage::Refresh() {
  const TGradeClassTree::TLevel level = tvClass->selectedLevel();
  // With no selected node nothing is queried, and the grid keeps its current rows.
  if (level == TGradeClassTree::kNone) return;
  // A refresh from the tree or the year leaves find mode. rbAll is checked under FResettingFilter
  // so that its toggled handler does not call Refresh again.
  if (rbFind->isChecked()) {
    const QScopedValueRollback resetting(FResettingFilter, true);
    rbAll->setChecked(true);
    clearFindBox();
  }
  const TScoreFilter filter = rbHasScore->isChecked()  ? TScoreFilter::HasScore
                              : rbNoScore->isChecked() ? TScoreFilter::NoScore
                                                       : TScoreFilter::All;
  openQuery(ScoreGridQuery(FDef.table, selectedYear(), tvClass->selectedNodeLevel(),
                           tvClass->selectedCode(), filter));
}

// Find ignores the tree node and the filter buttons: it searches the selected year for the trimmed
// code.
void TScoreManage::Find() {
  const QString code = edtQueryStudentCode->text().trimmed();
  if (code.isEmpty()) {
    ShowInformation(this, QStringLiteral("查找"), QStringLiteral("请输入要查找的学生学号!"));
    return;
  }
  openQuery(ScoreFindQuery(FDef.table, selectedYear(), code));
}

void TScoreManage::Requery() {
  // Before the first query there is no statement to run again.
  if (FHasQuery) openQuery(FLastQuery);
}

// The value is static, so every score window shares it. A smaller value sends shorter results to
// the background loader as well.
int TScoreManage::firstScreenRows = 1000;

bool TScoreManage::isLoading() const { return FLoader->isLoading(); }

// A district's grid is 200,000 rows: the first screen is read and painted at once, and the
// whole result loads behind it through a connection of its own, so the shared connection
// keeps no statement open between events. The whole result then replaces the first rows;
// the current row and a header's sort stay.
void TScoreManage::openQuery(const TScoreQuery& query) {
  // The statement is remembered before it runs, so Requery repeats it even when this run failed.
  FLastQuery = query;
  FHasQuery = true;
  // A load still running for the previous statement is cancelled first, because its rows belong to
  // that statement.
  FLoader->cancel();
  bool complete = true;
  const bool loaded = guardLoad([&] {
    const TBusyCursor busy;
    dbgScore->setResult(
        TQueryResult::OpenFirst(Connection(), query.sql, query.params, firstScreenRows, &complete));
    if (!complete) FLoader->start(Connection(), query.sql, query.params);
  });
  // A failed load empties the grid and counts as complete, so the status bar shows 0 instead of
  // the loading text.
  if (!loaded) {
    complete = true;
    dbgScore->clearRows();
  }
  if (complete)
    showRecordCount();
  else
    spRecord->setText(QStringLiteral("记录数:正在读取..."));
}

void TScoreManage::rowsLoaded(const std::shared_ptr<TQueryResult>& result) {
  // The full result replaces the rows of the first screen.
  dbgScore->setResult(std::move(*result));
  showRecordCount();
}

void TScoreManage::loadFailed(const QString& error) {
  // After a failed background load the grid keeps the first screen's rows. Their count replaces
  // the loading text before the error is shown.
  showRecordCount();
  showLoadError(error);
}

void TScoreManage::showRecordCount() {
  spRecord->setText(QStringLiteral("记录数:%1").arg(dbgScore->recordCount()));
  // refreshed is emitted only once the count is final, never for the first screen of a longer
  // result.
  emit refreshed(dbgScore->recordCount());
}

void TScoreManage::showTip() {
  // Never over a question or a dialog, where it would hide their buttons: it waits.
  if (QApplication::activeModalWidget()) {
    tmrHelp->start();
    return;
  }
  const QString key = QLatin1String(FDef.tipKey);
  // Nothing shows for a tip key the user has turned off. Otherwise a new help window is created
  // and deletes itself when closed.
  if (TConfig().TipDisabled(key)) return;
  auto* tip = new TfrmOnlineHelp(this);
  tip->setAttribute(Qt::WA_DeleteOnClose);
  tip->setTipKey(key);
  tip->show();
}
