/*
 * Runs the four maintenance suites in one process under a single TApplication. The exit code is
 * the sum of the failures that QTest::qExec reports, so it is zero only when every suite passes.
 */
#include <QTest>

#include "ui/app/application.h"

int RunInitDataTests(int argc, char** argv);
int RunSetupTests(int argc, char** argv);
int RunOnlineHelpTests(int argc, char** argv);
int RunRestoreDataTests(int argc, char** argv);

int main(int argc, char** argv) {
  TApplication app(argc, argv);
  int failed = 0;
  failed += RunInitDataTests(argc, argv);
  failed += RunSetupTests(argc, argv);
  failed += RunOnlineHelpTests(argc, argv);
  failed += RunRestoreDataTests(argc, argv);
  return failed;
}
