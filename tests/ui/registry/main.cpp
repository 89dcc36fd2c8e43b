/*
 * Runs the class-window and student-window test suites under one application and returns their
 * summed failure counts.
 */
#include <QTest>

#include "ui/app/application.h"

int RunClassWindowTests(int argc, char** argv);
int RunStudentWindowTests(int argc, char** argv);

int main(int argc, char** argv) {
  TApplication app(argc, argv);
  int failed = 0;
  failed += RunClassWindowTests(argc, argv);
  failed += RunStudentWindowTests(argc, argv);
  return failed;
}
