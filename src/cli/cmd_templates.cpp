// make-templates DIR: writes the import templates (called by the build).
#include "cli/command.h"
#include "core/import/templates.h"

namespace {

int RunMakeTemplates(TCliContext& ctx) {
  if (ctx.args.size() != 1) return CliFail(ctx, QStringLiteral("usage: make-templates DIR"), 2);
  for (const QString& file : WriteImportTemplates(ctx.args.first())) ctx.out << file << '\n';
  return 0;
}

const TCliRegistration kMakeTemplates(QStringLiteral("make-templates"),
                                      QStringLiteral("make-templates DIR"), RunMakeTemplates);

}  // namespace
