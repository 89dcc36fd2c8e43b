/*
 * Keeps one process-wide shell behind Shell(), starting with one whose open always returns false;
 * SetShell swaps it, and a null argument puts that do-nothing shell back.
 */
#include "ui/common/shell.h"

namespace {

class TNullShell : public TShell {
 public:
  bool open(const QString&) override { return false; }
};

std::unique_ptr<TShell>& CurrentShell() {
  static std::unique_ptr<TShell> shell = std::make_unique<TNullShell>();
  return shell;
}

}  // namespace

TShell& Shell() { return *CurrentShell(); }

std::unique_ptr<TShell> SetShell(std::unique_ptr<TShell> shell) {
  std::unique_ptr<TShell> previous = std::move(CurrentShell());
  CurrentShell() = shell ? std::move(shell) : std::make_unique<TNullShell>();
  return previous;
}
