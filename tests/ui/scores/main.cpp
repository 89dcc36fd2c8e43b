/*
 * Runs the four score test suites in turn under one TApplication, and returns the total of their
 * failure counts as the exit code.
 */
#include <QTest>

#include "ui/app/application.h"

int RunScoreWindowTests(int argc, char** argv);
int RunEditTermScoreTests(int argc, char** argv);
int RunExportReportTests(int argc, char** argv);
int RunMeasuredBoxesTests(int argc, char** argv);

int main(int argc, char** argv) {
  TApplication app(argc, argv);
  int failed = 0;
  failed += RunScoreWindowTests(argc, argv);
  failed += RunEditTermScoreTests(argc, argv);
  failed += RunExportReportTests(argc, argv);
  failed += RunMeasuredBoxesTests(argc, argv);
  return failed;
}
