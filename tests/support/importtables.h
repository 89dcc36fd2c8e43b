#pragma once

#include <QStringList>
#include <memory>
#include <vector>

#include "core/import/importreader.h"

// A reader's table as a reader would fill it: "行号" 1, 2, ... and the given cell texts.
inline std::unique_ptr<TImportTable> MakeTable(const TImportLayout& layout,
                                               const std::vector<QStringList>& rows) {
  auto table = NewImportTable(layout);
  for (const QStringList& cells : rows) {
    const int r = table->appendRow();
    table->setValue(r, 0, r + 1);
    for (int c = 0; c < cells.size(); ++c) table->setText(r, c + 1, cells.at(c));
  }
  return table;
}
