/*
 * Keeps one process-wide TShell in a function-local static, starting as a TNullShell whose open()
 * returns false. SetShell swaps it in and hands back the previous one.
 */
#include "core/common/shell.h"

namespace {

class TNullShell : public TShell {
 public:
  bool open(const QString&) override { return false; }
};

std::unique_ptr<TShell>& Current() {
  static std::unique_ptr<TShell> shell = std::make_unique<TNullShell>();
  return shell;
}

}  // namespace

TShell& Shell() { return *Current(); }

std::unique_ptr<TShell> SetShell(std::unique_ptr<TShell> shell) {
  std::unique_ptr<TShell> previous = std::move(Current());
  // A null argument brings back a TNullShell, so Shell() always has an object to dereference.
  Current() = shell ? std::move(shell) : std::make_unique<TNullShell>();
  return previous;
}
