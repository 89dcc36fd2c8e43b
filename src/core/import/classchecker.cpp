/*
 * Checks a batch of classes and writes it to SchoolClass. runRules marks codes repeated in the
 * batch, codes already in SchoolClass (letter case ignored), grades other than 31, 32 or 33,
 * over-long texts and control characters. After a clean Check, Storage inserts each row with
 * parent code "00" and display order 0 in the base class's single transaction.
 */
#include "core/import/classchecker.h"

#include "core/data/database.h"

void TClassChecker::runRules(const QString& table) {
  markDuplicates(table, QStringLiteral("班级编号"), QStringLiteral("本批名单中编号重复;"));
  markJoined(table, QStringLiteral("编号已存在;"), QStringLiteral("SchoolClass"),
             QStringLiteral("A.[班级编号] COLLATE NOCASE=B.Code"));
  // Grades are compared as text, so " 31" or "031" is marked too.
  markRows(table, QStringLiteral("年级代码不合法;"),
           QStringLiteral("[年级] not in ('31','32','33')"));
  markTooLong(table, QStringLiteral("班级编号"), 24);
  markTooLong(table, QStringLiteral("班级名称"), 64);
  markControlCharacters(table, QStringLiteral("班级编号"));
  markControlCharacters(table, QStringLiteral("班级名称"));
}

void TClassChecker::Storage() {
  readyToStore();
  storeInTransaction([this] {
    const TImportTable& data = *DataSet();
    const int code = data.columnIndex(QStringLiteral("班级编号"));
    const int name = data.columnIndex(QStringLiteral("班级名称"));
    const int grade = data.columnIndex(QStringLiteral("年级"));
    TStatement insert = db().prepare(
        QStringLiteral("INSERT INTO SchoolClass(Code,ClassName,ParentCode,Grade,DisplayOrder) "
                       "VALUES(:Code,:Name,:Parent,:Grade,0)"));
    for (int r = 0; r < data.rowCount(); ++r) {
      bool ok = false;
      const int g = data.text(r, grade).toInt(&ok);
      // A throw inside the write rolls the transaction back, so no class of the batch is stored.
      if (!ok) throw TError(QStringLiteral("\"%1\"不是有效的整数").arg(data.text(r, grade)));
      insert.bind(QStringLiteral(":Code"), data.text(r, code));
      insert.bind(QStringLiteral(":Name"), data.text(r, name));
      insert.bind(QStringLiteral(":Parent"), QStringLiteral("00"));
      insert.bind(QStringLiteral(":Grade"), g);
      insert.execute();
      // reset lets the same prepared insert take the next row's values.
      insert.reset();
    }
  });
}
