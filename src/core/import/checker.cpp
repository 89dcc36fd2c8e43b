#include "core/import/checker.h"

#include <QDateTime>
#include <QStringList>
#include <QUuid>
#include <QtDebug>

#include "core/common/controlchars.h"
#include "core/data/database.h"

namespace {

const QString kErrors = QStringLiteral("[__ERRORS]");

}  // namespace

QString CodeEmptyText(const QString& column) { return column + QStringLiteral("不能为空;"); }

QString CodeInExponentText(const QString& column) {
  return column + QStringLiteral("是位数过多的数字,请将该列设为文本格式后重新输入;");
}

QString Br(const QString& name) { return QLatin1Char('[') + name + QLatin1Char(']'); }

QString NowText() {
  return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

TAbstractChecker::~TAbstractChecker() { dropStagingTable(); }

TDatabase& TAbstractChecker::db() const {
  if (!FConnection) throw TDbError(QStringLiteral("数据库未打开"));
  return *FConnection;
}

QString TAbstractChecker::CreateTempTab(const QString& prefix, const TNativeFindings* findings) {
  const QString name =
      prefix +
      QUuid::createUuid().toString(QUuid::WithoutBraces).remove(QLatin1Char('-')).toLower();
  bool created = false;
  try {
    if (!FDataSet) throw TError(QStringLiteral("没有需要检查的数据"));
    const TImportTable& data = *FDataSet;
    QString create = QStringLiteral("CREATE TEMP TABLE %1(").arg(Br(name));
    QStringList columns;
    QStringList params;
    for (int c = 0; c < data.columnCount(); ++c) {
      create += QStringLiteral("%1 nvarchar(255) null,").arg(Br(data.column(c).name));
      columns << Br(data.column(c).name);
      params << QStringLiteral(":P%1").arg(c);
    }
    create += QStringLiteral("__ERRORS text null)");
    db().exec(create);
    created = true;
    // A staged column whose value the findings give, by column, else -1.
    std::vector<int> found(std::size_t(data.columnCount()), -1);
    if (findings) {
      for (std::size_t i = 0; i < findings->columns.size(); ++i)
        found[std::size_t(findings->columns[i])] = int(i);
      columns << kErrors;
      params << QStringLiteral(":E");
    }
    const int errorParam = data.columnCount() + 1;

    TStatement insert = db().prepare(QStringLiteral("INSERT INTO %1(%2) VALUES(%3)")
                                         .arg(Br(name), columns.join(u','), params.join(u',')));
    // The table is temporary, so the savepoint only spares a commit per row; it nests in a
    // transaction of the caller.
    db().exec(QStringLiteral("SAVEPOINT staging"));
    try {
      const std::size_t perRow = findings ? findings->columns.size() : 0;
      for (int r = 0; r < data.rowCount(); ++r) {
        for (int c = 0; c < data.columnCount(); ++c) {
          const int f = found[std::size_t(c)];
          if (f < 0)
            insert.bind(c + 1, data.value(r, c));
          else
            insert.bindText(c + 1, findings->values[std::size_t(r) * perRow + std::size_t(f)]);
        }
        if (findings) {
          const QString& errors = findings->errors[std::size_t(r)];
          if (errors.isEmpty())
            insert.bind(errorParam, QVariant());
          else
            insert.bindText(errorParam, errors);
        }
        insert.execute();
        insert.reset();
      }
      db().exec(QStringLiteral("RELEASE staging"));
    } catch (...) {
      try {
        db().exec(QStringLiteral("ROLLBACK TO staging; RELEASE staging"));
      } catch (...) {
      }
      throw;
    }
    return name;
  } catch (const std::exception& e) {
    // A half-filled table is of no use to anybody.
    if (created) DropTempTab(name);
    throw TError(QStringLiteral("无法创建数据库临时表:") + ErrorText(e));
  }
}

void TAbstractChecker::DropTempTab(const QString& name) {
  try {
    db().exec(QStringLiteral("DROP TABLE %1").arg(Br(name)));
  } catch (...) {
    qDebug() << "删除临时表失败";
  }
}

void TAbstractChecker::dropStagingTable() {
  if (!FTempDeleted) {
    DropTempTab(FTempTab);
    FTempDeleted = true;
  }
}

int TAbstractChecker::markRows(const QString& table, const QString& text,
                               const QString& condition) {
  return db().execute(QStringLiteral("UPDATE %1 SET %2=IIF(%2 IS NULL,'',%2) || %3 WHERE %4")
                          .arg(Br(table), kErrors, QuotedStr(text), condition));
}

int TAbstractChecker::markJoined(const QString& table, const QString& text, const QString& other,
                                 const QString& condition) {
  return db().execute(
      QStringLiteral("UPDATE %1 AS A SET %2=IIF(A.%2 IS NULL,'',A.%2) || %3 FROM %4 AS B WHERE %5")
          .arg(Br(table), kErrors, QuotedStr(text), Br(other), condition));
}

int TAbstractChecker::markDuplicates(const QString& table, const QString& column,
                                     const QString& text) {
  const QString c = Br(column);
  return markRows(table, text,
                  QStringLiteral("%1 COLLATE NOCASE IN (SELECT %1 FROM (SELECT %1,Count(%1) FROM "
                                 "%2 GROUP BY %1 COLLATE NOCASE HAVING Count(%1)>1))")
                      .arg(c, Br(table)));
}

int TAbstractChecker::markTooLong(const QString& table, const QString& column, int characters) {
  return markRows(table, column + QStringLiteral("超过最大长度;"),
                  QStringLiteral("Len(%1)>%2").arg(Br(column)).arg(characters));
}

int TAbstractChecker::markControlCharacters(const QString& table, const QString& column) {
  return markRows(table, column + QStringLiteral("含有不可显示的字符;"),
                  ControlCharacterCondition(Br(column)));
}

namespace {

// Full-width digits and Latin letters as a Chinese input method types them, in their ASCII form:
// "２０９９００１１" is the student 20990011, not another one.
QString CodeInHalfWidth(const QString& code) {
  QString r = code;
  for (QChar& c : r) {
    const char16_t u = c.unicode();
    if ((u >= 0xFF10 && u <= 0xFF19) || (u >= 0xFF21 && u <= 0xFF3A) ||
        (u >= 0xFF41 && u <= 0xFF5A))
      c = QChar(char16_t(u - 0xFEE0));
  }
  return r;
}

}  // namespace

void TAbstractChecker::halfWidthCodes() {
  TImportTable& data = *FDataSet;
  for (int c = 1; c < data.columnCount(); ++c) {
    const QString& name = data.column(c).name;
    // The first column is every layout's code; a student's class code is one too.
    if (c != 1 && name != QStringLiteral("班级代码")) continue;
    for (int r = 0; r < data.rowCount(); ++r) {
      const QString text = data.text(r, c);
      const QString half = CodeInHalfWidth(text);
      if (half != text) data.setText(r, c, half);
    }
  }
}

void TAbstractChecker::Check() {
  FHasError = true;
  FChecked = false;
  FStored = false;
  FErrorData.reset();
  // A second Check works on a table of its own; the old one is of no further use.
  dropStagingTable();
  if (FDataSet) halfWidthCodes();

  TNativeFindings findings;
  bool native = false;
  try {
    // Before the rules read anything: a commit after this makes the store refuse.
    // Without a connection the staging below fails and says so.
    if (FConnection) FDataVersion = DataVersion();
    native = FConnection && FDataSet && nativeRules(findings);
  } catch (const std::exception& e) {
    throw TError(ErrorText(e));
  }
  const QString name = CreateTempTab(prefix(), native ? &findings : nullptr);
  FTempTab = name;
  FTempDeleted = false;

  try {
    if (native) {
      rulesAfterNative(name);
    } else {
      // The first column is every layout's code; a row without one is never stored.
      const QString code = FDataSet->column(1).name;
      markRows(name, CodeEmptyText(code), QStringLiteral("Trim(IFNULL(%1,''))=''").arg(Br(code)));
      // A number cell too long for its digits arrives in exponent form ("1E20"): no code can
      // be it.
      markRows(name, CodeInExponentText(code),
               QStringLiteral("IsNumeric(%1) AND %1 LIKE '%E%'").arg(Br(code)));
      runRules(name);
    }
    readBack(name);
    FChecked = true;
  } catch (const std::exception& e) {
    if (!keepsStagingTable()) dropStagingTable();
    throw TError(ErrorText(e));
  }
  if (!keepsStagingTable()) dropStagingTable();
}

void TAbstractChecker::readBack(const QString& table) {
  TStatement q = db().prepare(QStringLiteral("SELECT [%1],%2 FROM %3 WHERE (%2 IS NULL)=FALSE")
                                  .arg(QStringLiteral("行号"), kErrors, Br(table)));
  std::map<int, QString> errors;
  while (q.step()) errors[q.text(0).toInt()] = q.text(1);
  if (errors.empty()) {
    FHasError = false;
    return;
  }
  FErrorData = std::move(errors);
  FHasError = true;
}

qint64 TAbstractChecker::DataVersion() {
  return db().scalar(QStringLiteral("PRAGMA data_version")).toLongLong();
}

void TAbstractChecker::storeInTransaction(const std::function<void()>& write) {
  try {
    TTransaction tx(db());
    // Another program's change since the check (a restore, an initialisation, another import)
    // may have made the checked rows wrong, or put another database in place.
    if (DataVersion() != FDataVersion)
      throw TError(
          QStringLiteral("检查数据之后数据库已被其他程序改动(如恢复数据、数据初始化或另一次"
                         "导入),没有导入任何数据,请重新检查后导入"));
    write();
    tx.commit();
  } catch (const std::exception& e) {
    throw TError(ErrorText(e));
  }
  dropStagingTable();
  FStored = true;
}

void TAbstractChecker::readyToStore() const {
  if (FStored) throw TError(QStringLiteral("数据已经导入,不能重复导入"));
  if (!FChecked) throw TError(QStringLiteral("数据尚未检查,不能导入"));
  if (FHasError) throw TError(QStringLiteral("数据检查未通过,不能导入"));
}
