#include "plan/TLineReport.h"

#include "plan/TPdfPages.h"
#include "plan/TResultFiles.h"
#include "plan/TResultsDb.h"
#include "plan/TRunResult.h"
#include "plan/TStatsPlot.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

namespace {

QString Esc(const QString& s)
{
    return s.toHtmlEscaped();
}

QString Shown(const std::optional<double>& v)
{
    return v ? QString::number(*v, 'g', 6) : QStringLiteral("—");
}

QString Percent(const std::optional<double>& fraction, int64_t of, int64_t units)
{
    return fraction ? QStringLiteral("%1 % (%2 / %3)").arg(QString::number(*fraction * 100, 'f', 1)).arg(of).arg(units)
                    : QStringLiteral("—");
}

QString PictureName(const QString& base, size_t index, const char* kind)
{
    return base + QStringLiteral("-q%1-%2.png").arg(index + 1).arg(QLatin1String(kind));
}

// As the HTML names a picture: percent-encoded, so any report name still names its file.
QString Source(const QString& name)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(name));
}

QString When(const QDateTime& t)
{
    return t.isValid() ? VerdictText::Time(t) : TLineReport::tr("不限");
}

} // namespace

std::optional<TLineReport::Line> TLineReport::Gather(TResultsDb& db, const TResultsStats::Filter& filter, QString* why)
{
    Line line;
    line.Filter = filter;
    line.Database = db.Shown();
    line.Made = QDateTime::currentDateTimeUtc();
    auto figures = TResultsStats::Compute(db, filter, why);
    if (!figures)
        return std::nullopt;
    line.Figures = std::move(*figures);
    for (const TResultsStats::Quantity& q : line.Figures.Quantities) {
        auto values = TResultsStats::Values(db, filter, q, why);
        if (!values)
            return std::nullopt;
        line.Values.push_back(std::move(*values));
    }
    return line;
}

std::map<QString, QImage> TLineReport::Pictures(const Line& line, const QString& base)
{
    std::map<QString, QImage> out;
    for (size_t i = 0; i < line.Figures.Quantities.size() && i < line.Values.size(); ++i) {
        const TResultsStats::Quantity& q = line.Figures.Quantities[i];
        out[PictureName(base, i, "histogram")] = TStatsPlot::DrawHistogram(line.Values[i], q);
        out[PictureName(base, i, "run")] = TStatsPlot::DrawRunChart(line.Values[i], q);
    }
    return out;
}

QString TLineReport::Html(const Line& line, const QString& base)
{
    const TResultsStats::Figures& f = line.Figures;
    const TResultsStats::Filter& filter = line.Filter;
    QString h;
    h += QStringLiteral("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>%1</title>"
                        "<style>td, th { font-size: 8pt; }</style></head><body>\n")
             .arg(Esc(tr("产线报告")));
    h += QStringLiteral("<h1>%1</h1>\n").arg(Esc(tr("产线报告")));
    const QList<QPair<QString, QString>> facts = {
        {tr("测试计划"), filter.Plan.isEmpty() ? tr("全部") : filter.Plan},
        {tr("工位"), filter.Bench.isEmpty() ? tr("全部") : filter.Bench},
        {tr("从"), When(filter.Since)},
        {tr("到（不含）"), When(filter.Until)},
        {tr("数据库"), line.Database},
        {tr("生成于"), When(line.Made)},
    };
    h += QStringLiteral("<table border=\"0\" cellspacing=\"2\" cellpadding=\"2\">\n");
    for (const auto& fact : facts)
        h += QStringLiteral("<tr><td><b>%1</b></td><td>%2</td></tr>\n").arg(Esc(fact.first), Esc(fact.second));
    h += QStringLiteral("</table>\n");

    h += QStringLiteral("<h2>%1</h2>\n<table border=\"1\" cellspacing=\"0\" cellpadding=\"4\">\n").arg(Esc(tr("汇总")));
    const QList<QPair<QString, QString>> summary = {
        {tr("测试次数"), QString::number(f.Runs)},
        {tr("产品数"), QString::number(f.Units)},
        {tr("合格率"), Percent(f.Yield, f.UnitsPassedLatest, f.Units)},
        {tr("一次合格率"), Percent(f.FirstPassYield, f.UnitsPassedFirst, f.Units)},
    };
    for (const auto& s : summary)
        h += QStringLiteral("<tr><td><b>%1</b></td><td align=\"right\">%2</td></tr>\n").arg(Esc(s.first), Esc(s.second));
    h += QStringLiteral("</table>\n");

    h += QStringLiteral("<h2>%1</h2>\n").arg(Esc(tr("测量值")));
    if (f.Quantities.empty()) {
        h += QStringLiteral("<p>%1</p>\n").arg(Esc(tr("没有测量值")));
    } else {
        h += QStringLiteral("<table border=\"1\" cellspacing=\"0\" cellpadding=\"3\" width=\"100%\">\n<tr>");
        for (const QString& c : {tr("步骤"), tr("测量"), tr("单位"), QStringLiteral("n"), tr("均值"), QStringLiteral("σ"),
                                 tr("最小"), tr("最大"), QStringLiteral("LSL"), QStringLiteral("USL"),
                                 QStringLiteral("Cp"), QStringLiteral("Cpk"), tr("超限")})
            h += QStringLiteral("<th>%1</th>").arg(Esc(c));
        h += QStringLiteral("</tr>\n");
        for (const TResultsStats::Quantity& q : f.Quantities) {
            const QString name = TStatsPlot::Name(q);
            h += QStringLiteral("<tr><td>%1</td><td>%2</td><td>%3</td>").arg(Esc(q.Step), Esc(name), Esc(q.Unit));
            for (const QString& v : {QString::number(q.N), Shown(q.Mean), Shown(q.Sigma), Shown(q.Min), Shown(q.Max),
                                     Shown(q.Lsl), Shown(q.Usl), Shown(q.Cp), Shown(q.Cpk)})
                h += QStringLiteral("<td align=\"right\">%1</td>").arg(Esc(v));
            h += QStringLiteral("<td align=\"right\"%1>%2</td></tr>\n")
                     .arg(q.Outside > 0 ? QStringLiteral(" style=\"color:#b00020; font-weight:bold\"") : QString())
                     .arg(q.Outside);
        }
        h += QStringLiteral("</table>\n");
    }

    h += QStringLiteral("<h2>%1</h2>\n").arg(Esc(tr("不合格的步骤")));
    if (f.Failing.empty()) {
        h += QStringLiteral("<p>%1</p>\n").arg(Esc(tr("没有不合格的步骤")));
    } else {
        h += QStringLiteral("<table border=\"1\" cellspacing=\"0\" cellpadding=\"4\">\n<tr><th>%1</th><th>%2</th></tr>\n")
                 .arg(Esc(tr("步骤")), Esc(tr("次数")));
        for (const TResultsStats::FailingStep& s : f.Failing)
            h += QStringLiteral("<tr><td>%1</td><td align=\"right\">%2</td></tr>\n").arg(Esc(s.Step)).arg(s.Count);
        h += QStringLiteral("</table>\n");
    }

    for (size_t i = 0; i < f.Quantities.size() && i < line.Values.size(); ++i) {
        h += QStringLiteral("<h3>%1</h3>\n").arg(Esc(TStatsPlot::Title(f.Quantities[i])));
        h += QStringLiteral("<p><img src=\"%1\" width=\"560\" height=\"210\"><br><img src=\"%2\" width=\"560\" "
                            "height=\"210\"></p>\n")
                 .arg(Source(PictureName(base, i, "histogram")), Source(PictureName(base, i, "run")));
    }
    h += QStringLiteral("</body></html>\n");
    return h;
}

bool TLineReport::SaveHtml(const QString& path, const Line& line, QString* why)
{
    const QString base = QFileInfo(path).completeBaseName();
    return TResultFiles::WriteHtml(path, Html(line, base), Pictures(line, base), why);
}

bool TLineReport::SavePdf(const QString& path, const Line& line, QString* why)
{
    const QString base = QFileInfo(path).completeBaseName();
    std::map<QString, QImage> pictures;
    for (auto& [name, image] : Pictures(line, base))
        pictures[Source(name)] = image;
    const QString plan = line.Filter.Plan.isEmpty() ? tr("全部") : line.Filter.Plan;
    return TPdfPages::Write(path, tr("产线报告"), Html(line, base), pictures,
                            tr("产线报告 · %1 · 生成于 %2").arg(plan, VerdictText::Time(line.Made)), why);
}
