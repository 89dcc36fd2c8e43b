/*
 * Registers the image resources once per process and supplies the maker's name.
 */
#include "ui/common/uiresources.h"

#include <QtGlobal>

static void InitImages() { Q_INIT_RESOURCE(images); }

void EnsureUiResources() {
  static const bool done = (InitImages(), true);
  Q_UNUSED(done);
}

QString MakerName() { return QStringLiteral("布伦洛软件"); }
