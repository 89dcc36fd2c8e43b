// score: one student's item scores, total and rating, from options or one JSON object per line.
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "cli/command.h"
#include "core/common/apppaths.h"
#include "core/data/database.h"
#include "core/scoring/calc.h"
#include "core/scoring/items.h"

namespace {

// "--height CM --weight KG ... --award N": each measured item by its key and unit.
QString ItemOptionsUsage() {
  QStringList options;
  for (const TMeasuredItem& item : MeasuredItems())
    options << QStringLiteral("--%1 %2").arg(QLatin1String(item.cliKey),
                                             QLatin1String(item.cliUnit));
  options << QStringLiteral("--award N");
  return options.join(QLatin1Char(' '));
}

const QString kUsage = QStringLiteral("score --sex 男|女 --grade G [") + ItemOptionsUsage() +
                       QStringLiteral("]  |  score -   (one JSON object per line on stdin)");

// The measured inputs by the items' keys (see the item catalogue), and the bonus points.
struct TInputs {
  std::uint8_t sex = 0;
  std::uint8_t grade = 0;
  std::array<double, kMeasuredItemCount> values{};  // by TItem
  double award = 0;
};

const QString kAwardKey = QStringLiteral("award");

// Each input's key with its place in TInputs, in the order they are read and checked.
template <typename F>
void ForEachInput(TInputs& in, F f) {
  for (const TMeasuredItem& item : MeasuredItems())
    f(QLatin1String(item.cliKey), in.values[std::size_t(item.item)]);
  f(kAwardKey, in.award);
}

std::optional<double> Number(const QString& text) {
  bool ok = false;
  const double v = text.trimmed().toDouble(&ok);
  if (!ok || !std::isfinite(v)) return std::nullopt;
  return v;
}

std::optional<double> Number(const QJsonValue& v) {
  if (v.isUndefined() || v.isNull()) return 0.0;
  if (v.isDouble()) return v.toDouble();
  if (v.isString()) return Number(v.toString());
  return std::nullopt;
}

// Checks the ranges the calculator's types can hold; returns an error text or empty.
QString Validate(int grade, double award) {
  if (grade < 0 || grade > 255) return QStringLiteral("年级必须是0到255之间的整数");
  if (award < 0 || award > 255 || award != std::floor(award))
    return QStringLiteral("加分必须是0到255之间的整数");
  return {};
}

// A sex given as "男"/"女" (or 1/0).
std::optional<std::uint8_t> SexOf(const QJsonValue& v) {
  if (v.isUndefined() || v.isNull()) return std::uint8_t(0);
  if (v.isString()) return SexNumber(v.toString().trimmed());
  if (v.isDouble()) return std::uint8_t(v.toDouble() == 1 ? 1 : 0);
  return std::nullopt;
}

TResult Score(const TCalc& calc, const TInputs& in) {
  TMeasured m;
  for (const TMeasuredItem& item : MeasuredItems()) {
    const double v = in.values[std::size_t(item.item)];
    SetItemValue(m, item.item, item.type == TItemType::Integer ? double(ToSmallInt(v)) : v);
  }
  return calc.Calc({in.sex, in.grade, m, std::uint8_t(in.award)});
}

// The score columns' keys in their order, which QJsonObject would sort away.
QString ResultJson(const TResult& r) {
  QString json = QStringLiteral("{");
  for (const TMeasuredItem& item : MeasuredItems())
    if (item.scoreColumn)
      json += QStringLiteral("\"%1\":%2,")
                  .arg(QLatin1String(item.scoreColumn))
                  .arg(r.scores[item.item]);
  return json +
         QStringLiteral("\"Score\":%1,\"ScoreGrade\":\"%2\"}").arg(FormatScore(r.score), r.rating);
}

QString ErrorJson(const QString& text) {
  QJsonObject o;
  o.insert(QStringLiteral("error"), text);
  return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

// Reads one JSON object; returns an error text or empty.
QString ParseLine(const QByteArray& line, TInputs* in) {
  QJsonParseError err;
  const QJsonDocument doc = QJsonDocument::fromJson(line, &err);
  if (err.error != QJsonParseError::NoError || !doc.isObject())
    return QStringLiteral("不是一个JSON对象");
  const QJsonObject o = doc.object();
  *in = TInputs();
  const auto sex = SexOf(o.value(QStringLiteral("sex")));
  if (!sex) return QStringLiteral("性别无效");
  in->sex = *sex;
  const auto grade = Number(o.value(QStringLiteral("grade")));
  if (!grade || *grade != std::floor(*grade)) return QStringLiteral("年级无效");
  QString error;
  ForEachInput(*in, [&](const QString& key, double& value) {
    if (!error.isEmpty()) return;
    const auto v = Number(o.value(key));
    if (!v)
      error = QStringLiteral("%1 不是数值").arg(key);
    else
      value = *v;
  });
  if (!error.isEmpty()) return error;
  const QString invalid = Validate(int(*grade), in->award);
  if (!invalid.isEmpty()) return invalid;
  in->grade = std::uint8_t(*grade);
  return {};
}

// Reads the options of one student into in; returns the exit code of a usage error, or 0.
int ParseOptions(TCliContext& ctx, QStringList args, TInputs& in) {
  bool hasSex = false, hasGrade = false;
  const QString sex = TakeOption(args, QStringLiteral("--sex"), {}, &hasSex).trimmed();
  const QString gradeText = TakeOption(args, QStringLiteral("--grade"), {}, &hasGrade);
  if (!hasSex || !hasGrade) return CliFail(ctx, QStringLiteral("usage: ") + kUsage, 2);
  if (sex != QStringLiteral("男") && sex != QStringLiteral("女"))
    return CliFail(ctx, QStringLiteral("--sex 必须是 男 或 女"), 2);
  in.sex = SexNumber(sex);
  const auto grade = Number(gradeText);
  if (!grade || *grade != std::floor(*grade))
    return CliFail(ctx, QStringLiteral("--grade 需要一个整数"), 2);
  QString error;
  ForEachInput(in, [&](const QString& key, double& value) {
    if (!error.isEmpty()) return;
    const QString option = QStringLiteral("--") + key;
    bool present = false;
    const QString text = TakeOption(args, option, {}, &present);
    if (!present) return;
    const auto v = Number(text);
    if (!v)
      error = QStringLiteral("%1 需要一个数值").arg(option);
    else
      value = *v;
  });
  if (!error.isEmpty()) return CliFail(ctx, error, 2);
  if (!args.isEmpty())
    return CliFail(ctx, QStringLiteral("unexpected '%1'; usage: %2").arg(args.first(), kUsage), 2);
  const QString invalid = Validate(int(*grade), in.award);
  if (!invalid.isEmpty()) return CliFail(ctx, invalid, 2);
  in.grade = std::uint8_t(*grade);
  return 0;
}

// Scores one JSON object per line of standard input, with one calculator for the whole stream;
// one output line per input line, in order.
int ScoreStream(TCliContext& ctx, const TCalc& calc) {
  ctx.out.flush();
  QByteArray output;
  const auto write = [&output](bool force) {
    if (output.size() < (1 << 16) && !force) return;
    std::fwrite(output.constData(), 1, size_t(output.size()), stdout);
    output.clear();
  };
  char* buffer = nullptr;
  size_t capacity = 0;
  ssize_t length = 0;
  int lineNo = 0, failed = 0;
  TInputs in;
  while ((length = getline(&buffer, &capacity, stdin)) > 0) {
    ++lineNo;
    const QString error = ParseLine(QByteArray::fromRawData(buffer, qsizetype(length)), &in);
    if (error.isEmpty()) {
      output += ResultJson(Score(calc, in)).toUtf8();
    } else {
      ++failed;
      output += ErrorJson(QStringLiteral("第%1行: %2").arg(lineNo).arg(error)).toUtf8();
    }
    output += '\n';
    write(false);
  }
  std::free(buffer);
  write(true);
  std::fflush(stdout);
  if (failed > 0) return CliFail(ctx, QStringLiteral("%1 行输入无效").arg(failed));
  return 0;
}

int RunScore(TCliContext& ctx) {
  const bool fromStdin = ctx.args.size() == 1 && ctx.args.first() == QLatin1String("-");
  TInputs in;
  if (!fromStdin) {
    if (const int code = ParseOptions(ctx, ctx.args, in)) return code;
  }

  TCalc calc(ctx.db());
  if (fromStdin) return ScoreStream(ctx, calc);
  ctx.out << ResultJson(Score(calc, in)) << '\n';
  return 0;
}

const TCliRegistration kScore(QStringLiteral("score"), kUsage, RunScore);

}  // namespace
