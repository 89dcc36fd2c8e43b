#pragma once

#include <QTextBrowser>
#include <QUrl>
#include <QWidget>

class QHBoxLayout;
class QHelpEngine;
class QLabel;
class QLineEdit;
class QListView;
class QTreeView;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QTabWidget;

// Shows the pages of the help engine, with the guide's pictures.
class THelpBrowser : public QTextBrowser {
  Q_OBJECT
 public:
  explicit THelpBrowser(QHelpEngine* engine, QWidget* parent = nullptr);
  QVariant loadResource(int type, const QUrl& name) override;

 private:
  QHelpEngine* FEngine;
};

// The help window "帮助": contents, index and search on the left, the page on the right.
// One for the application; it stays open beside the other windows.
class TfrmHelp : public QWidget {
  Q_OBJECT
 public:
  // The application's help window, made on first use.
  static TfrmHelp* Instance(QWidget* context = nullptr);
  // The window if it has been made, else nullptr.
  static TfrmHelp* Existing();
  ~TfrmHelp() override;

  // Shows the page of a window or dialog; the first page when the key has none.
  void showKey(const QString& key);
  void showPage(const QUrl& url);
  // Runs the search as if typed into the search tab.
  void search(const QString& text);
  QUrl currentPage() const;

  QTabWidget* tabs = nullptr;
  QTreeView* tvContents = nullptr;
  QListView* lvIndex = nullptr;
  QLineEdit* edtIndex = nullptr;
  QLineEdit* edtSearch = nullptr;
  QPushButton* btnSearch = nullptr;
  QListWidget* lstSearch = nullptr;
  QLabel* lblSearch = nullptr;
  THelpBrowser* browser = nullptr;
  QPushButton* btnBack = nullptr;
  QPushButton* btnForward = nullptr;
  QPushButton* btnHome = nullptr;
  QLabel* lblError = nullptr;

 private:
  explicit TfrmHelp(QWidget* parent);
  QWidget* createIndexPage();
  QWidget* createSearchPage();
  void createContentsAndIndex(QWidget* indexPage);
  void connectContentsAndIndex(QHelpEngine* engine);
  QHBoxLayout* createHistoryButtons();
  void layOut(QHBoxLayout* buttons);
  void openHit(QListWidgetItem* item);
  void openIndexEntry(const QModelIndex& index);
  void syncContents(const QUrl& url);

  QString FLastSearch;
};
