#pragma once

#include <QStringList>
#include <memory>
#include <vector>

#include "data/database.h"
#include "import/importreader.h"
#include "testhome.h"

// A temporary application folder with its own copy of the delivered database, opened.
struct TImportHome {
  TTestHome home;
  std::unique_ptr<TDatabase> db =
      std::make_unique<TDatabase>(home.file(QStringLiteral("Brenlow.db")));

  QStringList stagingTables() const {
    QStringList names;
    TStatement q =
        db->prepare(QStringLiteral("SELECT name FROM sqlite_temp_master WHERE type='table'"));
    while (q.step()) names << q.text(0);
    return names;
  }
  qint64 count(const QString& sql) const { return db->scalar(sql).toLongLong(); }
};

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
