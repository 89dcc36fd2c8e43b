#include "ui/analysis/frmanalysis.h"

#include <QAbstractTableModel>
#include <QButtonGroup>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QFontMetricsF>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImage>
#include <QLegend>
#include <QMenu>
#include <QPieSeries>
#include <QPieSlice>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QtMath>
#include <algorithm>
#include <cmath>

#include "core/analysis/analysiscsv.h"
#include "core/common/error.h"
#include "core/common/savefile.h"
#include "core/data/dm.h"
#include "core/terms/terms.h"
#include "ui/common/datachanged.h"
#include "ui/common/dialogs.h"

// The per-class result table, remade for every per-class run.
class TClassTableModel : public QAbstractTableModel {
 public:
  TClassTableModel(const std::vector<TClassInfo>& classes, QObject* parent)
      : QAbstractTableModel(parent) {
    FRows.reserve(classes.size());
    for (const TClassInfo& info : classes) FRows.push_back(ClassTableRow(info));
  }
  int rowCount(const QModelIndex& parent = {}) const override {
    return parent.isValid() ? 0 : int(FRows.size());
  }
  int columnCount(const QModelIndex& parent = {}) const override {
    return parent.isValid() ? 0 : kClassColumnCount;
  }
  QVariant data(const QModelIndex& index, int role) const override {
    if (!index.isValid()) return {};
    if (role == Qt::DisplayRole) return FRows[size_t(index.row())].at(index.column());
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

}  // namespace

TfrmAnalysis::TfrmAnalysis(QWidget* parent, TDatabase* db) : QWidget(parent), FDb(db) {
  setObjectName(QStringLiteral("frmAnalysis"));
  setWindowTitle(QStringLiteral("成绩分析"));
  setAttribute(Qt::WA_DeleteOnClose);
  BuildControls();
  LoadTerms();
  // Counts shown go stale when an import, a merge or a delete elsewhere changes the results.
  FWatch = new TDataWatch(this, [this] { reloadAll(); });
}

TfrmAnalysis::~TfrmAnalysis() = default;

TDatabase& TfrmAnalysis::Connection() const { return FDb ? *FDb : ::PubConn(); }

void TfrmAnalysis::BuildControls() {
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(BuildConditionBox());
  pcMain = new QTabWidget(this);
  pcMain->addTab(BuildGradeTab(), QStringLiteral("成绩等级统计"));
  pcMain->addTab(BuildClassTab(), QStringLiteral("按班级成绩等级统计"));
  layout->addWidget(pcMain, 1);
  BuildMenus();
  ConnectControls();
}

// The term or year to analyse and the button that runs it.
QGroupBox* TfrmAnalysis::BuildConditionBox() {
  gbCondition = new QGroupBox(QStringLiteral("分析条件:"), this);
  auto* condition = new QHBoxLayout(gbCondition);
  rbByTerm = new QRadioButton(QStringLiteral("按学期统计"), gbCondition);
  rbByYear = new QRadioButton(QStringLiteral("按学年统计"), gbCondition);
  rbByTerm->setChecked(true);
  rgTermOrYear = new QButtonGroup(this);
  rgTermOrYear->addButton(rbByTerm, 0);
  rgTermOrYear->addButton(rbByYear, 1);
  condition->addWidget(rbByTerm);
  condition->addWidget(rbByYear);
  gbTermOrYear = new QGroupBox(QStringLiteral("学期:"), gbCondition);
  auto* choice = new QHBoxLayout(gbTermOrYear);
  cbTermOrYear = new QComboBox(gbTermOrYear);
  cbTermOrYear->setEditable(false);
  cbTermOrYear->setMinimumContentsLength(14);
  cbTermOrYear->setAccessibleName(QStringLiteral("学期"));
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
  dgClass->verticalHeader()->setDefaultSectionSize(dgClass->fontMetrics().height() + 8);
  // A district has thousands of classes: size the columns by a sample of rows.
  dgClass->horizontalHeader()->setResizeContentsPrecision(200);
  classLayout->addWidget(dgClass);
  return classTab;
}

// The window's operations menu and the export pop-up of the chart, the list and the table.
void TfrmAnalysis::BuildMenus() {
  actDataExport = new QAction(QStringLiteral("数据另存为(&D)..."), this);
  actExportPicture = new QAction(QStringLiteral("图片另存为(&A)..."), this);
  pmExport = new QMenu(this);
  pmExport->addAction(actDataExport);
  pmExport->addAction(actExportPicture);
  FMenu = new QMenu(QStringLiteral("综合分析操作(&O)"), this);
  FMenu->addAction(actDataExport);
  FMenu->addAction(actExportPicture);
  FMenu->addSeparator();
  FMenu->addAction(QStringLiteral("关闭窗口(&W)"), this, [this] { CloseChildWindow(this); });
  connect(FMenu, &QMenu::aboutToShow, this, &TfrmAnalysis::UpdateOperations);
  UpdateOperations();

  // The pop-up decides by the control it was opened on, not by where the focus is.
  for (QWidget* control : {static_cast<QWidget*>(ctGrade), static_cast<QWidget*>(lvGrade),
                           static_cast<QWidget*>(dgClass)}) {
    control->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(control, &QWidget::customContextMenuRequested, this, [this, control](QPoint pos) {
      pmExportPopup(control);
      auto* view = qobject_cast<QAbstractScrollArea*>(control);
      pmExport->exec((view ? view->viewport() : control)->mapToGlobal(pos));
    });
  }
}

void TfrmAnalysis::ConnectControls() {
  connect(rgTermOrYear, &QButtonGroup::idToggled, this, [this](int id, bool checked) {
    if (checked) rgTermOrYearChanging(id == 1);
  });
  connect(btnGradeAnalysis, &QPushButton::clicked, this, &TfrmAnalysis::btnGradeAnalysisClick);
  connect(actDataExport, &QAction::triggered, this, &TfrmAnalysis::actDataExportExecute);
  connect(actExportPicture, &QAction::triggered, this, &TfrmAnalysis::actExportPictureExecute);
  connect(pcMain, &QTabWidget::currentChanged, this, &TfrmAnalysis::UpdateOperations);
}

void TfrmAnalysis::FillChoices(const TChoiceList& list) {
  cbTermOrYear->clear();
  for (const TChoice& c : list.items) cbTermOrYear->addItem(c.caption, c.value);
  cbTermOrYear->setCurrentIndex(list.defaultIndex);
}

void TfrmAnalysis::LoadTerms() {
  FillChoices(AnalysisTermChoices(StoredAnalysisTerms(Connection())));
}

void TfrmAnalysis::LoadYears() {
  FillChoices(AnalysisYearChoices(StoredAnalysisYears(Connection())));
}

void TfrmAnalysis::rgTermOrYearChanging(bool byYear) {
  spAnalysisGrade->hide();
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
  if (cbTermOrYear->currentIndex() < 0) {
    ShowWarning(
        this, kAnalysisCaption,
        NoAnalysisDataText(byYear ? TAnalysisSubject::TBy::Year : TAnalysisSubject::TBy::Term));
    return std::nullopt;
  }
  const QString value = cbTermOrYear->currentData().toString();
  return byYear ? TAnalysisSubject::Year(value.toInt()) : TAnalysisSubject::Term(value);
}

void TfrmAnalysis::btnGradeAnalysisClick() {
  try {
    if (pcMain->currentIndex() == 0)
      AnalysisGrade();
    else
      AnalysisByClass();
  } catch (const std::exception& e) {
    ShowError(this, QStringLiteral("错误"), ErrorText(e));
  }
  UpdateOperations();
}

void TfrmAnalysis::AnalysisGrade() {
  const std::optional<TAnalysisSubject> subject = ChosenSubject();
  if (!subject) return;
  ShowDistribution(::AnalysisGrade(Connection(), *subject), cbTermOrYear->currentText());
}

void TfrmAnalysis::ShowDistribution(const TGradeDistribution& distribution,
                                    const QString& caption) {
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
  FSeries->clear();
  // The list's rows, 无成绩 included, with the list's shares of all students: one count has
  // one percentage on the screen.
  for (const TGradeRow& row : distribution.rows) {
    QPieSlice* slice =
        FSeries->append(QStringLiteral("%1 %2人 %3").arg(row.grade).arg(row.count).arg(row.share),
                        double(row.count));
    slice->setLabelVisible(true);
    slice->setLabelPosition(QPieSlice::LabelOutside);
  }
  LayoutPieLabels();
  spAnalysisGrade->show();
}

void TfrmAnalysis::LayoutPieLabels() {
  const QRectF plot = FChart->plotArea();
  if (plot.isEmpty()) return;
  const double radius = std::min(plot.width(), plot.height()) * FSeries->pieSize() / 2;
  const QPointF centre(plot.left() + plot.width() * FSeries->horizontalPosition(),
                       plot.top() + plot.height() * FSeries->verticalPosition());
  QList<QPieSlice*> slices = FSeries->slices();
  std::stable_sort(slices.begin(), slices.end(),
                   [](QPieSlice* a, QPieSlice* b) { return a->value() > b->value(); });
  // Larger slices keep their label; a thin slice whose label would cover one already placed
  // shows it only in the legend.
  std::vector<QRectF> placed;
  for (QPieSlice* slice : slices) {
    const double angle = qDegreesToRadians(slice->startAngle() + slice->angleSpan() / 2);
    const double reach = radius * (1 + slice->labelArmLengthFactor());
    const QPointF end(centre.x() + reach * std::sin(angle), centre.y() - reach * std::cos(angle));
    const QFontMetricsF metrics(slice->labelFont());
    const double width = metrics.horizontalAdvance(slice->label()) + reach * 0.25;
    const double height = metrics.height();
    const QRectF box = std::sin(angle) >= 0
                           ? QRectF(end.x(), end.y() - height, width, height)
                           : QRectF(end.x() - width, end.y() - height, width, height);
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
  auto* model = new TClassTableModel(classes, this);
  dgClass->setModel(model);
  delete FClassModel;
  FClassModel = model;
  FClasses = std::move(classes);
  FHasClasses = true;
  dgClass->resizeColumnsToContents();
}

void TfrmAnalysis::UpdateOperations() {
  const bool chartShown = !spAnalysisGrade->isHidden();
  actExportPicture->setEnabled(chartShown);
  actDataExport->setEnabled(pcMain->currentIndex() == 0 ? chartShown : FHasClasses);
}

void TfrmAnalysis::pmExportPopup(QWidget* control) {
  UpdateOperations();
  if (control == ctGrade)
    actDataExport->setEnabled(false);
  else
    actExportPicture->setEnabled(false);
}

void TfrmAnalysis::actExportPictureExecute() {
  if (spAnalysisGrade->isHidden()) return;
  const QString file = FileDialogs().saveFile(this, QStringLiteral("导出图片"),
                                              QStringLiteral("位图文件格式(*.bmp)"),
                                              QStringLiteral("bmp"), FChart->title() + ".bmp");
  if (file.isEmpty()) return;
  const QImage image = ctGrade->grab().toImage().convertToFormat(QImage::Format_RGB32);
  TSaveFile out(file);
  if (!out.open(QIODevice::WriteOnly) || !image.save(&out, "BMP") || !out.commit())
    ShowError(this, QStringLiteral("错误"),
              QStringLiteral("保存图片%1失败:%2").arg(file, out.errorString()));
}

void TfrmAnalysis::actDataExportExecute() {
  const bool classes = pcMain->currentIndex() == 1;
  // Nothing counted yet on this tab: nothing to save.
  if (classes ? !FHasClasses : spAnalysisGrade->isHidden()) return;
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
  const int index = cbTermOrYear->findData(value);
  if (index < 0) return false;
  cbTermOrYear->setCurrentIndex(index);
  return true;
}

void TfrmAnalysis::reloadAll() {
  const QString chosen = cbTermOrYear->currentData().toString();
  const bool chartShown = !spAnalysisGrade->isHidden();
  try {
    if (rbByYear->isChecked())
      LoadYears();
    else
      LoadTerms();
    const bool still = !chosen.isEmpty() && SelectValue(chosen);
    if (chartShown && still)
      AnalysisGrade();
    else
      spAnalysisGrade->hide();
    if (FHasClasses && still) {
      AnalysisByClass();
    } else if (FHasClasses) {
      // The counted term or year is gone: no table of results that no longer exist.
      dgClass->setModel(nullptr);
      delete FClassModel;
      FClassModel = nullptr;
      FClasses.clear();
      FHasClasses = false;
    }
  } catch (const std::exception& e) {
    ShowError(this, QStringLiteral("错误"), ErrorText(e));
  }
  UpdateOperations();
}
