#pragma once

#include <QString>

#include "core/common/error.h"

// The text of the TError that f throws; empty when it throws none.
template <typename F>
QString FailureOf(F&& f) {
  try {
    f();
  } catch (const TError& e) {
    return e.message();
  }
  return {};
}
