#pragma once

// Registers the built-in pictures and icons; the UI library is static, so its resources are
// only linked in when something calls this. Safe to call any number of times.
void EnsureUiResources();
