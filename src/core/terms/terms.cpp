/*
 * Builds and takes apart term codes of the form "A-B-N", turns them into test years and 学期 labels,
 * and fills the choice lists of the settings, entry, result, merge and analysis dialogs with codes
 * or years and a preselected item.
 */
#include "core/terms/terms.h"

#include <algorithm>
#include <set>

QString TermCode(int firstYear, int digit) {
  return QStringLiteral("%1-%2-%3").arg(firstYear).arg(firstYear + 1).arg(digit);
}

std::optional<TTermCodeParts> ParseTermCode(const QString& termCode) {
  const QStringList parts = termCode.split(QLatin1Char('-'));
  if (parts.size() != 3) return std::nullopt;
  return TTermCodeParts{parts[0], parts[1], parts[2]};
}

int TermTestYear(const QString& termCode) {
  const std::optional<TTermCodeParts> parts = ParseTermCode(termCode.trimmed());
  if (!parts) return 0;
  bool ok = false;
  // "2015-2016-1" gives 2015; "2015-2016-2", or any digit other than "1", gives 2016.
  const int year = (parts->digit == QLatin1String("1") ? parts->first : parts->second).toInt(&ok);
  return ok ? year : 0;
}

QString TermLabel(const QString& termCode) {
  const std::optional<TTermCodeParts> parts = ParseTermCode(termCode);
  if (!parts) return termCode;
  // "2014-2015-2" becomes "2015年度上学期", and "2015-2016-1" becomes "2015年度下学期".
  if (parts->digit != QLatin1String("2")) return QStringLiteral("%1年度下学期").arg(parts->first);
  return QStringLiteral("%1年度上学期").arg(parts->second);
}

std::pair<QString, QString> TermsOfYear(int year) {
  return {TermCode(year - 1, 2), TermCode(year, 1)};
}

TChoiceList SetupTermChoices(const QDate& today, const QString& storedTerm) {
  TChoiceList list;
  const int y = today.year();
  // Five test years, each adding its 上学期 code (n-1)-n-2 and then its 下学期 code n-(n+1)-1, make ten
  // items.
  for (int n = y - 3; n <= y + 1; ++n) {
    const QString first = TermCode(n - 1, 2);
    list.items.push_back({QStringLiteral("%1 [%2年度上学期]").arg(first).arg(n), first});
    const QString second = TermCode(n, 1);
    list.items.push_back({QStringLiteral("%1 [%2年度下学期]").arg(second).arg(n), second});
  }
  for (int i = 0; i < int(list.items.size()); ++i)
    if (!storedTerm.isEmpty() && list.items[i].value == storedTerm) list.defaultIndex = i;
  return list;
}

TChoiceList EntryTermChoices(const QDate& today) {
  TChoiceList list;
  const int y = today.year();
  for (int i = y - 4; i <= y + 1; ++i) {
    const QString first = TermCode(i - 1, 2);
    list.items.push_back({QStringLiteral("%1年度上学期[%2]").arg(i).arg(first), first});
    const QString second = TermCode(i, 1);
    list.items.push_back({QStringLiteral("%1年度下学期[%2]").arg(i).arg(second), second});
  }
  const int n = int(list.items.size());
  // With y as today's year, the items run two per year up to y+1, so n - 3 is the code y-(y+1)-1
  // and n - 4 is (y-1)-y-2, the latter chosen from September on.
  list.defaultIndex = today.month() <= 8 ? n - 3 : n - 4;
  return list;
}

TChoiceList ResultYearChoices(const QDate& today) {
  TChoiceList list;
  const int y = today.year();
  for (int n = y - 3; n <= y; ++n)
    list.items.push_back({QStringLiteral("%1年度").arg(n), QString::number(n)});
  list.defaultIndex = int(list.items.size()) - 1;
  return list;
}

TChoiceList MergeYearChoices(const QStringList& storedTermCodes) {
  std::set<int> years;
  for (const QString& code : storedTermCodes) {
    const QStringList parts = code.split(QLatin1Char('-'));
    // Only the first two parts count, and a part that is not a whole number is skipped; the set
    // drops repeats and sorts ascending.
    for (int i = 0; i < std::min<int>(2, int(parts.size())); ++i) {
      bool ok = false;
      const int y = parts[i].toInt(&ok);
      if (ok) years.insert(y);
    }
  }
  TChoiceList list;
  for (int y : years) list.items.push_back({QStringLiteral("%1年度").arg(y), QString::number(y)});
  // With no codes the list is empty and the index is -1.
  list.defaultIndex = int(list.items.size()) - 1;
  return list;
}

TChoiceList AnalysisTermChoices(const QStringList& storedTermCodes) {
  // The descending set removes duplicates and orders the codes as text, greatest first.
  std::set<QString, std::greater<>> codes(storedTermCodes.begin(), storedTermCodes.end());
  TChoiceList list;
  for (const QString& code : codes) list.items.push_back({TermLabel(code), code});
  list.defaultIndex = list.items.empty() ? -1 : 0;
  return list;
}

TChoiceList AnalysisYearChoices(const std::vector<int>& storedYears) {
  std::set<int, std::greater<>> years(storedYears.begin(), storedYears.end());
  TChoiceList list;
  for (int y : years) list.items.push_back({QStringLiteral("%1年度").arg(y), QString::number(y)});
  list.defaultIndex = list.items.empty() ? -1 : 0;
  return list;
}
