// score: one student's item scores, total and rating, from options or one JSON object per line.
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "cli/command.h"
#include "core/common/apppaths.h"
#include "core/data/database.h"
#include "core/scoring/calc.h"

namespace {

const QString kUsage = QStringLiteral(
    "score --sex 男|女 --grade G [--height CM --weight KG --lung ML --m50 S --jump M --qianqu CM "
    "--run M.SS --oneminute N --award N]  |  score -   (one JSON object per line on stdin)");

// The measured inputs by their option and JSON key names.
struct TInputs {
  std::uint8_t sex = 0;
  std::uint8_t grade = 0;
  double height = 0, weight = 0, lung = 0, m50 = 0, jump = 0, qianQu = 0, run = 0, oneMinute = 0,
         award = 0;
};

struct TField {
  const char* key;
  double TInputs::*member;
};

const TField kFields[] = {
    {"height", &TInputs::height}, {"weight", &TInputs::weight},       {"lung", &TInputs::lung},
    {"m50", &TInputs::m50},       {"jump", &TInputs::jump},           {"qianqu", &TInputs::qianQu},
    {"run", &TInputs::run},       {"oneminute", &TInputs::oneMinute}, {"award", &TInputs::award},
};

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

void Score(TCalc& calc, const TInputs& in) {
  calc.setSex(in.sex);
  calc.setGrade(in.grade);
  TMeasured m;
  m.height = float(in.height);
  m.weight = float(in.weight);
  m.lung = ToSmallInt(in.lung);
  m.m50 = float(in.m50);
  m.jump = float(in.jump);
  m.qianQu = float(in.qianQu);
  m.m8001K = float(in.run);
  m.oneMinute = ToSmallInt(in.oneMinute);
  calc.setMeasured(m);
  calc.setAward(std::uint8_t(in.award));
  calc.Calc();
}

// The keys in this order, which QJsonObject would sort away.
QString ResultJson(const TCalc& c) {
  return QStringLiteral(
             "{\"SHW\":%1,\"SLung\":%2,\"SM5\":%3,\"SJ\":%4,\"SQ\":%5,\"SM8\":%6,\"SO\":%7,"
             "\"Score\":%8,\"ScoreGrade\":\"%9\"}")
      .arg(c.BMI())
      .arg(c.SLung())
      .arg(c.SM50())
      .arg(c.SJump())
      .arg(c.SQianQu())
      .arg(c.SM8001K())
      .arg(c.SOneMinute())
      .arg(FormatScore(c.STotal()), c.ScoreGrade());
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
  for (const TField& f : kFields) {
    const auto v = Number(o.value(QString::fromLatin1(f.key)));
    if (!v) return QStringLiteral("%1 不是数值").arg(QString::fromLatin1(f.key));
    in->*f.member = *v;
  }
  const QString invalid = Validate(int(*grade), in->award);
  if (!invalid.isEmpty()) return invalid;
  in->grade = std::uint8_t(*grade);
  return {};
}

int RunScore(TCliContext& ctx) {
  QStringList args = ctx.args;
  const bool fromStdin = args.size() == 1 && args.first() == QLatin1String("-");
  TInputs in;
  if (!fromStdin) {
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
    for (const TField& f : kFields) {
      const QString option = QStringLiteral("--") + QString::fromLatin1(f.key);
      bool present = false;
      const QString text = TakeOption(args, option, {}, &present);
      if (!present) continue;
      const auto v = Number(text);
      if (!v) return CliFail(ctx, QStringLiteral("%1 需要一个数值").arg(option), 2);
      in.*f.member = *v;
    }
    if (!args.isEmpty())
      return CliFail(ctx, QStringLiteral("unexpected '%1'; usage: %2").arg(args.first(), kUsage),
                     2);
    const QString invalid = Validate(int(*grade), in.award);
    if (!invalid.isEmpty()) return CliFail(ctx, invalid, 2);
    in.grade = std::uint8_t(*grade);
  }

  TDatabase& db = ctx.db();
  TCalc calc(db);

  if (!fromStdin) {
    Score(calc, in);
    ctx.out << ResultJson(calc) << '\n';
    return 0;
  }

  // One calculator for the whole stream; one output line per input line, in order.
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
  while ((length = getline(&buffer, &capacity, stdin)) > 0) {
    ++lineNo;
    const QString error = ParseLine(QByteArray::fromRawData(buffer, qsizetype(length)), &in);
    if (error.isEmpty()) {
      Score(calc, in);
      output += ResultJson(calc).toUtf8();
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

const TCliRegistration kScore(QStringLiteral("score"), kUsage, RunScore);

}  // namespace
