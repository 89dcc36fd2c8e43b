#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QUrl>

class QHelpEngine;
class QWidget;

// One page found by the help search: its title, address and the text around the first match.
struct THelpHit {
  QString title;
  QUrl url;
  QString excerpt;
};

// The user guide compiled into Qt help (help/brenlow.qch with its collection brenlow.qhc),
// delivered beside the program. The engine works on a copy in the user's cache folder, because
// the program's folder may be read-only and the engine writes into its collection. The engine
// belongs to the application object and ends with it.
class THelp {
 public:
  static THelp& Instance();

  // The folder of the delivered help: "help" beside the program, else in the application
  // folder. Tests point it elsewhere.
  static QString DeliveredFolder();
  static void SetDeliveredFolder(const QString& folder);

  // Opens the engine on first use; nullptr, with error() telling why, when there is no help.
  QHelpEngine* engine();
  const QString& error() const { return FError; }

  // The page of a window or dialog, by its object name; empty when the guide has none.
  QUrl pageOf(const QString& key);
  QUrl homePage();
  // Pages whose text contains every word of the query (spaces separate words), in contents
  // order. Chinese has no spaces between words, so this matches text, not indexed words.
  QList<THelpHit> search(const QString& query);

 private:
  THelp() = default;
  struct TPage {
    QString title;
    QUrl url;
    QString text;
  };
  void loadPages();

  QPointer<QHelpEngine> FEngine;
  QString FError;
  QList<TPage> FPages;
  bool FPagesLoaded = false;
};

// The key of the help page for a widget: the object name of its window or dialog, or of the
// nearest parent window that has a page; the active child window's for the main window.
QString HelpKeyOf(QWidget* widget);

// Opens the help window at the page of a key (the contents' first page when it has none).
void ShowHelp(const QString& key, QWidget* context = nullptr);
// Opens the help window at the page for a widget's window (see HelpKeyOf).
void ShowHelpFor(QWidget* widget);

// Makes F1 open the help at the page of the active window or dialog, in every window of the
// application (the main window's own F1 action serves the main window).
void InstallHelpKey();
