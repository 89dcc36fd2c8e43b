#pragma once

#include <QString>

// Registers the built-in pictures and icons; the UI library is static, so its resources are
// only linked in when something calls this. Safe to call any number of times.
void EnsureUiResources();

// The maker's Chinese name, as the status bar and 关于 show it (see README).
QString MakerName();
