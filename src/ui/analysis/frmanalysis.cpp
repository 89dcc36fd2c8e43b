/*
 * Counts students by rating for a chosen term or school year and shows the results on four tabs: a
 * pie and list for the whole school, a table per class, a per-item table with a bar chart of one
 * grade and sex, and a multi-year trend table with a line per grade. The condition box chooses
 * term or year and fills the choice list, and the count button runs all four analyses, keeping
 * their results in members for charts and CSV export. Which results exist is marked by the grade
 * splitter's visibility and the FHasClasses, FHasItems and FHasTrend flags. UpdateOperations
 * derives the export actions' state from the current tab and these marks. When results change
 * elsewhere, reloadAll refills the choices and reruns only the analyses already shown.
 */
#include "ui/analysis/frmanalysis.h"

#include <QAbstractTableModel>
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QButtonGroup>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QFontMetricsF>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLegend>
#include <QLineSeries>
#include <QMenu>
#include <QPieSeries>
#include <QPieSlice>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QValueAxis>
#include <QtMath>
#include <algorithm>
#include <cmath>

#include "core/analysis/analysiscsv.h"
#include "core/analysis/itemanalysis.h"
#include "core/common/error.h"
#include "core/common/savefile.h"
#include "core/config/config.h"
#include "core/scoring/rating.h"
#include "core/terms/terms.h"
#include "ui/common/colorpicker.h"
#include "ui/common/datachanged.h"
#include "ui/common/dialogs.h"

// The per-class result table, remade for every per-class run.
class TClassTableModel : public QAbstractTableModel {
 public:
  // Each class is turned into its display row once, here; the model keeps no reference to the
  // vector, so it stays valid after ShowClasses moves that vector away.
  TClassTableModel(const std::vector<TClassInfo>& classes, QObject* parent)
      : QAbstractTableModel(parent) {
    FRows.reserve(classes.size());
    for (const TClassInfo& info : classes) FRows.push_back(ClassTableRow(info));
  }
  int rowCount(const QModelIndex& parent = {}) const override {
    // A flat table: any valid parent has no children.
    return parent.isValid() ? 0 : int(FRows.size());
  }
  int columnCount(const QModelIndex& parent = {}) const override {
    return parent.isValid() ? 0 : kClassColumnCount;
  }
  QVariant data(const QModelIndex& index, int role) const override {
    if (!index.isValid()) return {};
    if (role == Qt::DisplayRole) return FRows[size_t(index.row())].at(index.column());
    // The first column stays left-aligned; every other column is right-aligned as numbers.
    if (role == Qt::TextAlignmentRole && index.column() > 0)
      return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    return {};
  }
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
      return ClassTableColumns().value(section);
    return QAbstractTableModel::headerData(section, orientation, role);
  }

 private:
  std::vector<QVariantList> FRows;
};

namespace {

const QString kAnalysisCaption = QStringLiteral("统计");
// These indexes follow the order in which BuildControls adds the tabs (grade 0, class 1, item 2,
// trend 3). The literal 0 and 1 in CurrentChart, UpdateOperations and actDataExportExecute rely on
// the same order.
constexpr int kItemPage = 2;
constexpr int kTrendPage = 3;

// A statistics table in a standard table widget: its column titles and cell texts, numbers
// to the right.
void FillStatTable(QTableWidget* grid, const TStatTable& table) {
  // clear() removes the old items and header labels before the counts are reset, so a shorter
  // table leaves no stale cells.
  grid->clear();
  grid->setColumnCount(int(table.columns.size()));
  grid->setRowCount(int(table.rows.size()));
  grid->setHorizontalHeaderLabels(table.columns);
  for (int r = 0; r < int(table.rows.size()); ++r) {
    const TStatRow& row = table.rows[std::size_t(r)];
    for (int c = 0; c < int(row.size()); ++c) {
      auto* item = new QTableWidgetItem(row[std::size_t(c)].toText());
      // Any cell that is not plain text is treated as a number.
      if (row[std::size_t(c)].kind != TStatCell::TKind::Text)
        item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
      grid->setItem(r, c, item);
    }
  }
  grid->resizeColumnsToContents();
}

QTableWidget* NewStatGrid(QWidget* parent, const QString& name, const QString& accessibleName) {
  auto* grid = new QTableWidget(parent);
  grid->setObjectName(name);
  grid->setAccessibleName(accessibleName);
  // Read-only, whole-row selection, and no row numbers.
  grid->setSelectionBehavior(QAbstractItemView::SelectRows);
  grid->setAlternatingRowColors(true);
  grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid->verticalHeader()->setVisible(false);
  return grid;
}

// A combo box with its caption, the caption naming it for screen readers.
QComboBox* AddLabelledCombo(QHBoxLayout* row, QWidget* parent, const QString& caption,
                            const QStringList& items) {
  auto* label = new QLabel(caption + QLatin1Char(':'), parent);
  auto* combo = new QComboBox(parent);
  combo->addItems(items);
  combo->setAccessibleName(caption);
  // The buddy ties the label to its combo so that focus and accessibility tools treat them as one
  // control.
  label->setBuddy(combo);
  row->addWidget(label);
  row->addWidget(combo);
  return combo;
}

QChartView* NewChartView(QWidget* parent, const QString& name, const QString& accessibleName) {
  // The chart has no parent; the view it is handed to owns it.
  auto* chart = new QChart();
  chart->setAnimationOptions(QChart::NoAnimation);
  chart->legend()->setAlignment(Qt::AlignBottom);
  auto* view = new QChartView(chart, parent);
  view->setObjectName(name);
  view->setAccessibleName(accessibleName);
  view->setRenderHint(QPainter::Antialiasing);
  view->setMinimumHeight(260);
  return view;
}

// Removes a chart's series and axes before it is drawn again.
void ClearChart(QChart* chart) {
  // Series are removed and deleted by the chart. Axes are only detached by removeAxis, so they are
  // deleted here; without this, every redraw would stack new axes beside the old ones.
  chart->removeAllSeries();
  for (QAbstractAxis* axis : chart->axes()) {
    chart->removeAxis(axis);
    delete axis;
  }
}

// The box's caption, which is also the list's accessible name.
QString ChoiceCaption(bool byYear) {
  return byYear ? QStringLiteral("学年") : QStringLiteral("学期");
}

}  // namespace

// Returns one colour per grade, in the grades' order, with no colour used twice. For example, when
// 良好 and 及格 are both configured black, 良好 gets black and 及格, finding black taken, gets the first
// spare.
std::vector<QColor> PieSliceColors(const QStringList& grades) {
  const TConfig::TRatingColors rating = TConfig().RatingColors();
  // Taken in turn where a rating has no colour of its own or shares one with an earlier slice
  // (the grids' defaults paint 良好 and 及格 both black).
  static const QColor spare[] = {QColor(0x3A7BD5), QColor(0xE69F00), QColor(0x8E44AD),
                                 QColor(0x16A085), QColor(0xD35400), QColor(0x7F8C8D)};
  std::vector<QColor> colors;
  size_t nextSpare = 0;
  for (const QString& grade : grades) {
    QColor c;
    const auto rated = RatingOfText(grade);
    if (rated == TRating::Excellent)
      c = ColorToQColor(rating.youXiu);
    else if (rated == TRating::Good)
      c = ColorToQColor(rating.liangHao);
    else if (rated == TRating::Pass)
      c = ColorToQColor(rating.jiGe);
    else if (rated == TRating::Failed)
      c = ColorToQColor(rating.buJiGe);
    else if (grade == UnTestText())
      c = ColorToQColor(rating.unTest);
    const auto taken = [&colors](const QColor& x) {
      return std::find(colors.begin(), colors.end(), x) != colors.end();
    };
    while (!c.isValid() || taken(c)) {
      // After the six spares, the hue steps by 47 degrees with the number of colours so far; with
      // 7 colours already chosen the hue is 7*47 % 360 = 329.
      c = nextSpare < std::size(spare) ? spare[nextSpare++]
                                       : QColor::fromHsv(int(colors.size() * 47 % 360), 200, 200);
    }
    colors.push_back(c);
  }
  return colors;
}

TfrmAnalysis::TfrmAnalysis(TDatabase& db, QWidget* parent)
    : TGridWindow(TChildKind::ScoreAnalysis, db, parent) {
  // The window is deleted when it is closed.
  setAttribute(Qt::WA_DeleteOnClose);
  BuildControls();
  // Runs after BuildControls, because it fills cbTermOrYear. Term mode matches rbByTerm being
  // checked at start.
  LoadTerms();
  // Counts shown go stale when an import, a merge or a delete elsewhere changes the results.
  watchData([this] { reloadAll(); });
}

TfrmAnalysis::~TfrmAnalysis() = default;

void TfrmAnalysis::BuildControls() {
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(BuildConditionBox());
  pcMain = new QTabWidget(this);
  pcMain->addTab(BuildGradeTab(), QStringLiteral("成绩等级统计"));
  pcMain->addTab(BuildClassTab(), QStringLiteral("按班级成绩等级统计"));
  pcMain->addTab(BuildItemTab(), QStringLiteral("单项分析"));
  pcMain->addTab(BuildTrendTab(), QStringLiteral("历年趋势"));
  layout->addWidget(pcMain, 1);
  // Menus come after the tabs because they hook the tabs' charts and tables. Connections come last
  // because they use the menu's actions.
  BuildMenus();
  ConnectControls();
}

// The term or year to analyse and the button that runs it.
QGroupBox* TfrmAnalysis::BuildConditionBox() {
  gbCondition = new QGroupBox(QStringLiteral("分析条件:"), this);
  auto* condition = new QHBoxLayout(gbCondition);
  rbByTerm = new QRadioButton(QStringLiteral("按学期统计"), gbCondition);
  rbByYear = new QRadioButton(QStringLiteral("按学年统计"), gbCondition);
  // Checked before ConnectControls runs, so no toggle handler fires while the window is built.
  rbByTerm->setChecked(true);
  rgTermOrYear = new QButtonGroup(this);
  // Id 1 stands for by-year; ConnectControls tests for it.
  rgTermOrYear->addButton(rbByTerm, 0);
  rgTermOrYear->addButton(rbByYear, 1);
  condition->addWidget(rbByTerm);
  condition->addWidget(rbByYear);
  gbTermOrYear = new QGroupBox(ChoiceCaption(false) + u':', gbCondition);
  auto* choice = new QHBoxLayout(gbTermOrYear);
  cbTermOrYear = new QComboBox(gbTermOrYear);
  cbTermOrYear->setEditable(false);
  cbTermOrYear->setMinimumContentsLength(14);
  cbTermOrYear->setAccessibleName(ChoiceCaption(false));
  choice->addWidget(cbTermOrYear);
  condition->addWidget(gbTermOrYear);
  btnGradeAnalysis = new QPushButton(QStringLiteral("统计(&T)"), gbCondition);
  condition->addWidget(btnGradeAnalysis);
  condition->addStretch();
  return gbCondition;
}

// The whole school: the pie of the four ratings over the list of their counts.
QWidget* TfrmAnalysis::BuildGradeTab() {
  auto* gradeTab = new QWidget(pcMain);
  auto* gradeLayout = new QVBoxLayout(gradeTab);
  spAnalysisGrade = new QSplitter(Qt::Vertical, gradeTab);
  FChart = new QChart();
  FChart->setAnimationOptions(QChart::NoAnimation);
  FChart->legend()->setAlignment(Qt::AlignRight);
  QFont titleFont = FChart->titleFont();
  // The title is drawn 1.4 times the chart's default size, in bold.
  titleFont.setPointSizeF(titleFont.pointSizeF() * 1.4);
  titleFont.setBold(true);
  FChart->setTitleFont(titleFont);
  FSeries = new QPieSeries(FChart);
  // Start at three o'clock: the thin first and last ratings then meet at the side, where
  // their labels stack instead of running side by side.
  FSeries->setPieStartAngle(90);
  FSeries->setPieEndAngle(450);
  FSeries->setPieSize(0.7);
  FChart->addSeries(FSeries);
  // The label layout depends on the plot's geometry, so it is redone whenever that area changes,
  // for example when the window is resized.
  connect(FChart, &QChart::plotAreaChanged, this, &TfrmAnalysis::LayoutPieLabels);
  ctGrade = new QChartView(FChart, spAnalysisGrade);
  ctGrade->setObjectName(QStringLiteral("ctGrade"));
  ctGrade->setRenderHint(QPainter::Antialiasing);
  ctGrade->setMinimumHeight(320);
  ctGrade->setAccessibleName(QStringLiteral("成绩等级分布图"));
  lvGrade = new QTreeWidget(spAnalysisGrade);
  lvGrade->setObjectName(QStringLiteral("lvGrade"));
  lvGrade->setRootIsDecorated(false);
  lvGrade->setSelectionBehavior(QAbstractItemView::SelectRows);
  lvGrade->setEditTriggers(QAbstractItemView::NoEditTriggers);
  lvGrade->setHeaderLabels(
      {QStringLiteral("等级"), QStringLiteral("人数"), QStringLiteral("百分比")});
  lvGrade->setColumnWidth(0, 120);
  lvGrade->setColumnWidth(1, 120);
  lvGrade->setColumnWidth(2, 100);
  lvGrade->header()->setStretchLastSection(false);
  spAnalysisGrade->addWidget(ctGrade);
  spAnalysisGrade->addWidget(lvGrade);
  spAnalysisGrade->setStretchFactor(0, 3);
  spAnalysisGrade->setStretchFactor(1, 1);
  // Hidden until the first count. Its visibility also marks whether a whole-school result exists,
  // for CurrentChart, UpdateOperations, the exports and reloadAll.
  spAnalysisGrade->hide();
  gradeLayout->addWidget(spAnalysisGrade);
  return gradeTab;
}

// Per class: the table of each class's ratings.
QWidget* TfrmAnalysis::BuildClassTab() {
  auto* classTab = new QWidget(pcMain);
  auto* classLayout = new QVBoxLayout(classTab);
  dgClass = new QTableView(classTab);
  dgClass->setObjectName(QStringLiteral("dgClass"));
  dgClass->setSelectionBehavior(QAbstractItemView::SelectRows);
  dgClass->setAlternatingRowColors(true);
  dgClass->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // Rows are one font height plus 8 pixels.
  dgClass->verticalHeader()->setDefaultSectionSize(dgClass->fontMetrics().height() + 8);
  // A district has thousands of classes: size the columns by a sample of rows.
  dgClass->horizontalHeader()->setResizeContentsPrecision(200);
  classLayout->addWidget(dgClass);
  return classTab;
}

// Per grade and sex, each scored item: the table and a bar chart of the chosen group's 合格率.
QWidget* TfrmAnalysis::BuildItemTab() {
  auto* tab = new QWidget(pcMain);
  auto* layout = new QVBoxLayout(tab);
  auto* filter = new QHBoxLayout;
  QStringList grades;
  for (const TAnalysisGrade& g : AnalysisGrades()) grades << g.name;
  cbItemGrade = AddLabelledCombo(filter, tab, QStringLiteral("年级"), grades);
  // The last grade in the list is chosen at start.
  cbItemGrade->setCurrentIndex(int(grades.size()) - 1);
  cbItemSex = AddLabelledCombo(filter, tab, QStringLiteral("性别"),
                               {QStringLiteral("男"), QStringLiteral("女")});
  filter->addStretch();
  layout->addLayout(filter);
  spItem = new QSplitter(Qt::Vertical, tab);
  ctItem = NewChartView(spItem, QStringLiteral("ctItem"), QStringLiteral("单项合格率图"));
  dgItem = NewStatGrid(spItem, QStringLiteral("dgItem"), QStringLiteral("单项分析表"));
  spItem->addWidget(ctItem);
  spItem->addWidget(dgItem);
  spItem->setStretchFactor(0, 2);
  spItem->setStretchFactor(1, 3);
  // Stays hidden until AnalysisItems has filled it.
  spItem->hide();
  layout->addWidget(spItem, 1);
  return tab;
}

// Every stored test year: the table and a line per grade of 合格率 or 优秀率.
QWidget* TfrmAnalysis::BuildTrendTab() {
  auto* tab = new QWidget(pcMain);
  auto* layout = new QVBoxLayout(tab);
  auto* filter = new QHBoxLayout;
  cbTrendMeasure = AddLabelledCombo(filter, tab, QStringLiteral("指标"),
                                    {QStringLiteral("合格率"), QStringLiteral("优秀率")});
  filter->addStretch();
  layout->addLayout(filter);
  spTrend = new QSplitter(Qt::Vertical, tab);
  ctTrend = NewChartView(spTrend, QStringLiteral("ctTrend"), QStringLiteral("历年趋势图"));
  dgTrend = NewStatGrid(spTrend, QStringLiteral("dgTrend"), QStringLiteral("历年趋势表"));
  spTrend->addWidget(ctTrend);
  spTrend->addWidget(dgTrend);
  spTrend->setStretchFactor(0, 3);
  spTrend->setStretchFactor(1, 2);
  // Shown only by AnalysisTrend, and only when some year has results.
  spTrend->hide();
  layout->addWidget(spTrend, 1);
  return tab;
}

// The window's operations menu and the export pop-up of the chart, the list and the table.
void TfrmAnalysis::BuildMenus() {
  actDataExport = new QAction(QStringLiteral("数据另存为(&D)..."), this);
  actExportPicture = new QAction(QStringLiteral("图片另存为(&A)..."), this);
  pmExport = new QMenu(this);
  pmExport->addAction(actDataExport);
  pmExport->addAction(actExportPicture);
  QMenu* menu = makeOperationsMenu("mnuAnalysis");
  // The menu and the pop-up share the same actions, so enabling one enables both; pmExportPopup
  // must reset the state before narrowing it.
  menu->addAction(actDataExport);
  menu->addAction(actExportPicture);
  menu->addSeparator();
  menu->addAction(QStringLiteral("关闭窗口(&W)"), this, [this] { CloseChildWindow(this); });
  // The enabled state is worked out again each time the menu opens.
  connect(menu, &QMenu::aboutToShow, this, &TfrmAnalysis::UpdateOperations);
  UpdateOperations();

  // The pop-up decides by the control it was opened on, not by where the focus is.
  for (QWidget* control : {static_cast<QWidget*>(ctGrade), static_cast<QWidget*>(lvGrade),
                           static_cast<QWidget*>(dgClass), static_cast<QWidget*>(ctItem),
                           static_cast<QWidget*>(dgItem), static_cast<QWidget*>(ctTrend),
                           static_cast<QWidget*>(dgTrend)}) {
    control->setContextMenuPolicy(Qt::CustomContextMenu);
    // For scroll areas (the views, and QChartView as a graphics view), the position given is in
    // viewport coordinates, so it is mapped from the viewport.
    connect(control, &QWidget::customContextMenuRequested, this, [this, control](QPoint pos) {
      pmExportPopup(control);
      auto* view = qobject_cast<QAbstractScrollArea*>(control);
      pmExport->exec((view ? view->viewport() : control)->mapToGlobal(pos));
    });
  }
}

void TfrmAnalysis::ConnectControls() {
  // idToggled also fires for the button being unchecked; only the checked one is acted on, so a
  // switch is handled once.
  connect(rgTermOrYear, &QButtonGroup::idToggled, this, [this](int id, bool checked) {
    if (checked) rgTermOrYearChanging(id == 1);
  });
  connect(btnGradeAnalysis, &QPushButton::clicked, this, &TfrmAnalysis::btnGradeAnalysisClick);
  connect(actDataExport, &QAction::triggered, this, &TfrmAnalysis::actDataExportExecute);
  connect(actExportPicture, &QAction::triggered, this, &TfrmAnalysis::actExportPictureExecute);
  connect(pcMain, &QTabWidget::currentChanged, this, &TfrmAnalysis::UpdateOperations);
  // These redraw from the stored table without querying the database again.
  connect(cbItemGrade, &QComboBox::currentIndexChanged, this, &TfrmAnalysis::ShowItemChart);
  connect(cbItemSex, &QComboBox::currentIndexChanged, this, &TfrmAnalysis::ShowItemChart);
  connect(cbTrendMeasure, &QComboBox::currentIndexChanged, this, &TfrmAnalysis::ShowTrendChart);
}

void TfrmAnalysis::FillChoices(const TChoiceList& list) {
  cbTermOrYear->clear();
  // The caption is shown to the user; the value kept as item data is what the analyses and
  // SelectValue use.
  for (const TChoice& c : list.items) cbTermOrYear->addItem(c.caption, c.value);
  cbTermOrYear->setCurrentIndex(list.defaultIndex);
}

void TfrmAnalysis::LoadTerms() {
  FillChoices(AnalysisTermChoices(StoredAnalysisTerms(Connection())));
}

void TfrmAnalysis::LoadYears() {
  FillChoices(AnalysisYearChoices(StoredAnalysisYears(Connection())));
}

// Switching mode hides the whole-school result and drops the class table. The item and trend
// results stay as counted. A failed reload is reported, and the actions are updated either way.
void TfrmAnalysis::rgTermOrYearChanging(bool byYear) {
  gbTermOrYear->setTitle(ChoiceCaption(byYear) + u':');
  cbTermOrYear->setAccessibleName(ChoiceCaption(byYear));
  spAnalysisGrade->hide();
  ClearClasses();
  try {
    if (byYear)
      LoadYears();
    else
      LoadTerms();
  } catch (const std::exception& e) {
    ShowError(this, QStringLiteral("错误"), ErrorText(e));
  }
  UpdateOperations();
}

std::optional<TAnalysisSubject> TfrmAnalysis::ChosenSubject() {
  const bool byYear = rbByYear->isChecked();
  // An empty list means no stored term or year of this kind; the user is warned and nothing is
  // counted.
  if (cbTermOrYear->currentIndex() < 0) {
    ShowWarning(
        this, kAnalysisCaption,
        NoAnalysisDataText(byYear ? TAnalysisSubject::TBy::Year : TAnalysisSubject::TBy::Term));
    return std::nullopt;
  }
  const QString value = cbTermOrYear->currentData().toString();
  // A year's value is read as a number, and a term's as its text.
  return byYear ? TAnalysisSubject::Year(value.toInt()) : TAnalysisSubject::Term(value);
}

// Both pages at once: the page not in view is never left blank or showing another term.
void TfrmAnalysis::btnGradeAnalysisClick() {
  try {
    // The choice is checked once here, so an empty list gives one warning. AnalysisGrade and
    // AnalysisByClass call ChosenSubject again, but by then the list is not empty. An exception
    // stops the steps that follow it, and results already drawn stay on screen.
    if (!ChosenSubject()) return UpdateOperations();
    AnalysisGrade();
    AnalysisByClass();
    // The item analysis follows the chosen term or year; the trends cover every year.
    AnalysisItems();
    AnalysisTrend();
  } catch (const std::exception& e) {
    ShowError(this, QStringLiteral("错误"), ErrorText(e));
  }
  UpdateOperations();
}

void TfrmAnalysis::AnalysisItems() {
  // Reads the list directly and returns silently when it is empty, with no warning of its own.
  if (cbTermOrYear->currentIndex() < 0) return;
  const QString value = cbTermOrYear->currentData().toString();
  const TAnalysisSubject subject =
      rbByYear->isChecked() ? TAnalysisSubject::Year(value.toInt()) : TAnalysisSubject::Term(value);
  FItemTable = ItemAnalysisTable(Connection(), subject);
  // Set even when the table has no rows, so the page and its export are shown for an empty result.
  FHasItems = true;
  FillStatTable(dgItem, FItemTable);
  ShowItemChart();
  spItem->show();
}

void TfrmAnalysis::AnalysisTrend() {
  FTrendTable = TrendTable(Connection());
  // A trend with no rows leaves the chart cleared, the page hidden and the data export off.
  FHasTrend = !FTrendTable.rows.empty();
  FillStatTable(dgTrend, FTrendTable);
  ShowTrendChart();
  spTrend->setVisible(FHasTrend);
}

void TfrmAnalysis::ShowItemChart() {
  QChart* chart = ctItem->chart();
  // The chart is cleared before the FHasItems test, so an old chart never stays up once the items
  // are gone.
  ClearChart(chart);
  if (!FHasItems) return;
  const QString grade = cbItemGrade->currentText();
  const QString sex = cbItemSex->currentText();
  const int pass = FItemTable.column(QStringLiteral("合格率"));
  auto* set = new QBarSet(QStringLiteral("合格率"));
  QStringList items;
  for (const TStatRow& row : FItemTable.rows)
    if (row[0].text == grade && row[1].text == sex) {
      items << row[2].text;
      *set << row[std::size_t(pass)].value;
    }
  auto* series = new QBarSeries();
  series->append(set);
  series->setLabelsVisible(true);
  series->setLabelsFormat(QStringLiteral("@value%"));
  chart->addSeries(series);
  auto* x = new QBarCategoryAxis();
  x->append(items);
  chart->addAxis(x, Qt::AlignBottom);
  series->attachAxis(x);
  auto* y = new QValueAxis();
  y->setRange(0, 100);
  y->setLabelFormat(QStringLiteral("%d%%"));
  chart->addAxis(y, Qt::AlignLeft);
  series->attachAxis(y);
  chart->legend()->setVisible(false);
  // Only a grade other than 全校 gets a space before the sex; with 全校 and 女 the title ends
  // "全校女生各单项合格率".
  chart->setTitle(QStringLiteral("%1 %2%3生各单项合格率")
                      .arg(cbTermOrYear->currentText(),
                           grade == QStringLiteral("全校") ? grade : grade + QLatin1Char(' '),
                           sex));
}

void TfrmAnalysis::ShowTrendChart() {
  QChart* chart = ctTrend->chart();
  ClearChart(chart);
  if (!FHasTrend) return;
  const QString measure = cbTrendMeasure->currentText();
  const int column = FTrendTable.column(measure);
  std::vector<QLineSeries*> lines;
  // first stays 0 until the first year is seen, and is the smallest year after that; last is the
  // largest.
  int first = 0, last = 0;
  for (const TAnalysisGrade& grade : AnalysisGrades()) {
    auto* line = new QLineSeries();
    line->setName(grade.name);
    line->setPointsVisible(true);
    for (const TStatRow& row : FTrendTable.rows) {
      // Column 0 holds the year as a number and column 1 the grade's name; a grade with no rows
      // gets no line.
      if (row[1].text != grade.name) continue;
      const int year = int(row[0].value);
      first = first ? std::min(first, year) : year;
      last = std::max(last, year);
      line->append(year, row[std::size_t(column)].value);
    }
    if (line->count() == 0) {
      delete line;
      continue;
    }
    chart->addSeries(line);
    lines.push_back(line);
  }
  auto* x = new QValueAxis();
  // A single year Y would give an axis of zero width, so it spans Y-1 to Y+1.
  if (first == last)
    x->setRange(first - 1, last + 1);
  else
    x->setRange(first, last);
  // One tick per year, at least 2 and at most 12: 2018 to 2024 gives 7 ticks, and 2000 to 2024
  // gives 12.
  x->setTickCount(std::clamp(int(x->max() - x->min()) + 1, 2, 12));
  x->setLabelFormat(QStringLiteral("%d"));
  chart->addAxis(x, Qt::AlignBottom);
  auto* y = new QValueAxis();
  y->setRange(0, 100);
  y->setLabelFormat(QStringLiteral("%d%%"));
  chart->addAxis(y, Qt::AlignLeft);
  // Series are attached only after both axes have been added to the chart.
  for (QLineSeries* line : lines) {
    line->attachAxis(x);
    line->attachAxis(y);
  }
  chart->legend()->setVisible(true);
  chart->setTitle(QStringLiteral("历年%1").arg(measure));
}

QChartView* TfrmAnalysis::CurrentChart() const {
  // The class tab has no chart, so it falls to the default.
  switch (pcMain->currentIndex()) {
    case 0:
      return spAnalysisGrade->isHidden() ? nullptr : ctGrade;
    case kItemPage:
      return FHasItems ? ctItem : nullptr;
    case kTrendPage:
      return FHasTrend ? ctTrend : nullptr;
    default:
      return nullptr;
  }
}

void TfrmAnalysis::AnalysisGrade() {
  const std::optional<TAnalysisSubject> subject = ChosenSubject();
  if (!subject) return;
  // The :: reaches the free function of the same name; without it this member would call itself.
  ShowDistribution(::AnalysisGrade(Connection(), *subject), cbTermOrYear->currentText());
}

void TfrmAnalysis::ShowDistribution(const TGradeDistribution& distribution,
                                    const QString& caption) {
  // Kept for the CSV export of this tab.
  FDistribution = distribution;
  lvGrade->clear();
  QList<QTreeWidgetItem*> items;
  for (const TGradeRow& row : distribution.rows) {
    auto* item = new QTreeWidgetItem(QStringList{row.grade, QString::number(row.count), row.share});
    item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
    item->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
    items << item;
  }
  lvGrade->addTopLevelItems(items);

  FChart->setTitle(QStringLiteral("%1成绩等级分布").arg(caption));
  // clear() deletes the old slices, and the new ones are appended in the list's order.
  FSeries->clear();
  // The list's rows, 无成绩 included, with the list's shares of all students: one count has
  // one percentage on the screen.
  QStringList grades;
  for (const TGradeRow& row : distribution.rows) grades << row.grade;
  const std::vector<QColor> colors = PieSliceColors(grades);
  for (size_t i = 0; i < distribution.rows.size(); ++i) {
    const TGradeRow& row = distribution.rows[i];
    QPieSlice* slice =
        FSeries->append(QStringLiteral("%1 %2人 %3").arg(row.grade).arg(row.count).arg(row.share),
                        double(row.count));
    // colors has one entry per row, in the same order.
    slice->setColor(colors[i]);
    slice->setBorderColor(Qt::white);
    slice->setLabelVisible(true);
    slice->setLabelPosition(QPieSlice::LabelOutside);
  }
  // Laid out at once, because new data alone may not change the plot area and so may not emit
  // plotAreaChanged.
  LayoutPieLabels();
  spAnalysisGrade->show();
}

void TfrmAnalysis::LayoutPieLabels() {
  const QRectF plot = FChart->plotArea();
  if (plot.isEmpty()) return;
  // Half the smaller side times the pie size: a 400 by 300 plot with size 0.7 gives 300*0.7/2 =
  // 105.
  const double radius = std::min(plot.width(), plot.height()) * FSeries->pieSize() / 2;
  const QPointF centre(plot.left() + plot.width() * FSeries->horizontalPosition(),
                       plot.top() + plot.height() * FSeries->verticalPosition());
  QList<QPieSlice*> slices = FSeries->slices();
  // Largest slice first; stable_sort keeps equal slices in series order, so ties are settled the
  // same way each time.
  std::stable_sort(slices.begin(), slices.end(),
                   [](QPieSlice* a, QPieSlice* b) { return a->value() > b->value(); });
  // Larger slices keep their label; a thin slice whose label would cover one already placed
  // shows it only in the legend.
  std::vector<QRectF> placed;
  for (QPieSlice* slice : slices) {
    // The angle of the slice's middle, counted clockwise from twelve o'clock: sin gives the
    // rightward step and minus cos the upward one.
    const double angle = qDegreesToRadians(slice->startAngle() + slice->angleSpan() / 2);
    const double reach = radius * (1 + slice->labelArmLengthFactor());
    const QPointF end(centre.x() + reach * std::sin(angle), centre.y() - reach * std::cos(angle));
    const QFontMetricsF metrics(slice->labelFont());
    // A guess at the label's box: its text width plus a quarter of the reach for the arm's bend.
    // With radius 105 and an arm factor of 0.15, reach is 120.75.
    const double width = metrics.horizontalAdvance(slice->label()) + reach * 0.25;
    const double height = metrics.height();
    // Labels on the right half extend rightwards from the arm's end, those on the left half
    // leftwards.
    const QRectF box = std::sin(angle) >= 0
                           ? QRectF(end.x(), end.y() - height, width, height)
                           : QRectF(end.x() - width, end.y() - height, width, height);
    // A 3-pixel margin keeps labels that only touch from counting as free.
    const QRectF padded = box.adjusted(-3, -3, 3, 3);
    const bool free = std::none_of(placed.begin(), placed.end(),
                                   [&](const QRectF& r) { return r.intersects(padded); });
    slice->setLabelVisible(free);
    if (free) placed.push_back(padded);
  }
}

void TfrmAnalysis::AnalysisByClass() {
  const std::optional<TAnalysisSubject> subject = ChosenSubject();
  if (!subject) return;
  ShowClasses(::AnalysisByClass(Connection(), *subject));
}

void TfrmAnalysis::ShowClasses(std::vector<TClassInfo> classes) {
  // The new model is set before the old one is deleted, so the view never points at a deleted
  // model. The model copies the rows before the vector is moved into FClasses, which the CSV
  // export uses.
  auto* model = new TClassTableModel(classes, this);
  dgClass->setModel(model);
  delete FClassModel;
  FClassModel = model;
  FClasses = std::move(classes);
  FHasClasses = true;
  dgClass->resizeColumnsToContents();
}

void TfrmAnalysis::ClearClasses() {
  // The view is detached before its model is deleted.
  if (!FHasClasses) return;
  dgClass->setModel(nullptr);
  delete FClassModel;
  FClassModel = nullptr;
  FClasses.clear();
  FHasClasses = false;
}

void TfrmAnalysis::UpdateOperations() {
  // Picture export needs a chart that is shown on the current tab.
  actExportPicture->setEnabled(CurrentChart() != nullptr);
  switch (pcMain->currentIndex()) {
    case 0:
      actDataExport->setEnabled(!spAnalysisGrade->isHidden());
      break;
    case 1:
      actDataExport->setEnabled(FHasClasses);
      break;
    case kItemPage:
      actDataExport->setEnabled(FHasItems);
      break;
    // The default covers the trend page.
    default:
      actDataExport->setEnabled(FHasTrend);
      break;
  }
}

void TfrmAnalysis::pmExportPopup(QWidget* control) {
  // Starts from the tab's state, then turns off the action that does not fit the control clicked:
  // data for a chart, the picture for a list or a table.
  UpdateOperations();
  if (control == ctGrade || control == ctItem || control == ctTrend)
    actDataExport->setEnabled(false);
  else
    actExportPicture->setEnabled(false);
}

void TfrmAnalysis::actExportPictureExecute() {
  QChartView* view = CurrentChart();
  if (!view) return;
  const QString file = FileDialogs().saveFile(
      this, QStringLiteral("导出图片"), QStringLiteral("位图文件格式(*.bmp);;PNG图片(*.png)"),
      QStringLiteral("bmp"), view->chart()->title() + ".bmp");
  if (file.isEmpty()) return;
  // PNG is written only for a name ending in .png; any other name gets BMP data.
  const bool png = file.endsWith(QLatin1String(".png"), Qt::CaseInsensitive);
  // The view is grabbed at its size on screen and turned into RGB32, which has no alpha for BMP.
  const QImage image = view->grab().toImage().convertToFormat(QImage::Format_RGB32);
  TSaveFile out(file);
  // Written through TSaveFile and kept only if commit succeeds. A failure to open, save or commit
  // is reported with the file's error text.
  if (!out.open(QIODevice::WriteOnly) || !image.save(&out, png ? "PNG" : "BMP") || !out.commit())
    ShowError(this, QStringLiteral("错误"),
              QStringLiteral("保存图片%1失败:%2").arg(file, out.errorString()));
}

void TfrmAnalysis::actDataExportExecute() {
  const int page = pcMain->currentIndex();
  if (page == kItemPage || page == kTrendPage) {
    if (page == kItemPage ? !FHasItems : !FHasTrend) return;
    const QString file =
        FileDialogs().saveFile(this, QStringLiteral("导出数据"),
                               QStringLiteral("逗号分隔csv格式(*.csv)"), QStringLiteral("csv"),
                               (page == kItemPage ? cbTermOrYear->currentText() : QString()) +
                                   pcMain->tabText(page) + QStringLiteral(".csv"));
    if (file.isEmpty()) return;
    try {
      const int replaced =
          WriteAnalysisCsv(file, (page == kItemPage ? FItemTable : FTrendTable).csvLines());
      if (replaced > 0) ShowWarning(this, QStringLiteral("导出数据"), CsvReplacedText(replaced));
    } catch (const std::exception& e) {
      ShowError(this, QStringLiteral("错误"), ErrorText(e));
    }
    return;
  }
  // Only the grade page (0) and the class page (1) reach here.
  const bool classes = page == 1;
  // Nothing counted yet on this tab: nothing to save.
  if (classes ? !FHasClasses : spAnalysisGrade->isHidden()) return;
  // The grade file is named after the chart's title, which already holds the term or year.
  const QString suggested = classes ? pcMain->tabText(1) + QStringLiteral(".csv")
                                    : FChart->title() + QStringLiteral(".csv");
  const QString file = FileDialogs().saveFile(this, QStringLiteral("导出数据"),
                                              QStringLiteral("逗号分隔csv格式(*.csv)"),
                                              QStringLiteral("csv"), suggested);
  if (file.isEmpty()) return;
  try {
    const int replaced =
        WriteAnalysisCsv(file, classes ? ClassCsvLines(FClasses) : GradeCsvLines(FDistribution));
    if (replaced > 0) ShowWarning(this, QStringLiteral("导出数据"), CsvReplacedText(replaced));
  } catch (const std::exception& e) {
    ShowError(this, QStringLiteral("错误"), ErrorText(e));
  }
}

bool TfrmAnalysis::SelectValue(const QString& value) {
  // The value is matched on the item's data, not its caption.
  const int index = cbTermOrYear->findData(value);
  if (index < 0) return false;
  cbTermOrYear->setCurrentIndex(index);
  return true;
}

void TfrmAnalysis::reloadAll() {
  // Both are read before the list is refilled, because the refill resets the list to its default
  // choice.
  const QString chosen = cbTermOrYear->currentData().toString();
  const bool chartShown = !spAnalysisGrade->isHidden();
  try {
    if (rbByYear->isChecked())
      LoadYears();
    else
      LoadTerms();
    // False when nothing was chosen or the chosen term or year no longer exists. For example, when
    // the counted term is deleted, the whole-school and item results are hidden, the class table
    // is dropped, and only the trend is counted again.
    const bool still = !chosen.isEmpty() && SelectValue(chosen);
    if (chartShown && still)
      AnalysisGrade();
    else
      spAnalysisGrade->hide();
    if (FHasItems && still)
      AnalysisItems();
    else if (FHasItems) {
      FHasItems = false;
      spItem->hide();
    }
    // The trend covers every year, so it is counted again whatever happened to the choice.
    if (FHasTrend) AnalysisTrend();
    if (FHasClasses && still) {
      AnalysisByClass();
    } else {
      // The counted term or year is gone: no table of results that no longer exist.
      ClearClasses();
    }
  } catch (const std::exception& e) {
    ShowError(this, QStringLiteral("错误"), ErrorText(e));
  }
  UpdateOperations();
}
