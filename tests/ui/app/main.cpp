/*
 * Runs the four UI test suites in one process under one TApplication with the 96 DPI attribute
 * set, and returns the sum of the failure counts that each suite's qExec reports.
 */
#include <QTest>

#include "ui/app/application.h"

int RunStartupTests(int argc, char** argv);
int RunBackgroundTests(int argc, char** argv);
int RunMainWindowTests(int argc, char** argv);
int RunChildWindowTests(int argc, char** argv);

int main(int argc, char** argv) {
  TApplication app(argc, argv);
  app.setAttribute(Qt::AA_Use96Dpi, true);
  int failed = 0;
  failed += RunStartupTests(argc, argv);
  failed += RunBackgroundTests(argc, argv);
  failed += RunMainWindowTests(argc, argv);
  failed += RunChildWindowTests(argc, argv);
  return failed;
}
