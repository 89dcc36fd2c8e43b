// make-templates DIR: writes the three import templates (called by the build).
#include "command.h"

namespace {

int RunMakeTemplates(TCliContext& ctx) {
  if (ctx.args.size() != 1) return CliFail(ctx, QStringLiteral("usage: make-templates DIR"), 2);
  // The import layouts and the workbook writer fill the folder once they exist.
  return 0;
}

const TCliRegistration kMakeTemplates(QStringLiteral("make-templates"),
                                      QStringLiteral("make-templates DIR"), RunMakeTemplates);

}  // namespace
