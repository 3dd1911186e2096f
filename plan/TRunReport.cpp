#include "plan/TRunReport.h"

#include "plan/TMotionPlot.h"
#include "plan/TPdfPages.h"
#include "plan/TResultFiles.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QSysInfo>
#include <QUrl>

namespace {

QString Esc(const QString& s)
{
    return s.toHtmlEscaped();
}

QString VerdictCell(Verdict v)
{
    const char* colour = v == Verdict::Pass ? "#1b7a2f" : v == Verdict::Skipped ? "#777777" : "#b00020";
    return QStringLiteral("<td style=\"color:%1; font-weight:bold\">%2</td>").arg(QLatin1String(colour), Esc(VerdictText::Shown(v)));
}

// A plot's file name beside the report, and as the report's HTML names it (percent-encoded, so
// a label with "#", "?" or "%" still names its file in a browser).
QString PlotName(const QString& base, int index)
{
    return base + QStringLiteral("-step%1.png").arg(index);
}

QString PlotSource(const QString& base, int index)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(PlotName(base, index)));
}

QString Host(const RunResult& run)
{
    // Reports are written where the run was made.
    return run.Host.isEmpty() ? QSysInfo::machineHostName() : run.Host;
}

} // namespace

std::map<QString, QImage> TRunReport::Plots(const RunResult& run, const QString& base)
{
    std::map<QString, QImage> out;
    for (const StepResult& s : run.Steps)
        if (!s.Samples.empty())
            out[PlotName(base, s.Index)] = TMotionPlot::Draw(s);
    return out;
}

QString TRunReport::Html(const RunResult& run, const QString& base)
{
    QString h;
    h += QStringLiteral("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>%1</title></head><body>\n")
             .arg(Esc(tr("测试报告 %1").arg(run.Label)));
    h += QStringLiteral("<h1>%1</h1>\n").arg(Esc(tr("测试报告")));
    const char* colour = run.Result == Verdict::Pass ? "#1b7a2f" : "#b00020";
    h += QStringLiteral("<p style=\"font-size:28pt; font-weight:bold; color:%1\">%2</p>\n")
             .arg(QLatin1String(colour), Esc(VerdictText::Shown(run.Result)));
    const QList<QPair<QString, QString>> facts = {
        {tr("标签"), run.Label},
        {tr("操作员"), run.Operator},
        {tr("工位"), run.Bench},
        {tr("主机"), Host(run)},
        {tr("开始"), VerdictText::Time(run.Started)},
        {tr("结束"), VerdictText::Time(run.Finished)},
        {tr("测试计划"), QStringLiteral("%1 (%2)").arg(run.PlanName, run.PlanFile)},
        {tr("计划散列"), run.PlanHash},
        {tr("计划版本"), run.PlanVersion},
        {tr("节点"), run.Node},
        {tr("节点软件版本"), run.NodeVersion},
        {tr("软件版本"), run.ToolVersion},
        {tr("运行编号"), run.Uuid},
    };
    h += QStringLiteral("<table border=\"0\" cellspacing=\"2\" cellpadding=\"2\">\n");
    for (const auto& f : facts)
        h += QStringLiteral("<tr><td><b>%1</b></td><td>%2</td></tr>\n").arg(Esc(f.first), Esc(f.second));
    h += QStringLiteral("</table>\n");

    h += QStringLiteral("<h2>%1</h2>\n").arg(Esc(tr("步骤")));
    h += QStringLiteral("<table border=\"1\" cellspacing=\"0\" cellpadding=\"4\" width=\"100%\">\n<tr>");
    for (const QString& c : {tr("序号"), tr("步骤"), tr("结论"), tr("测量"), tr("测得"), tr("限值"), tr("判定"), tr("说明")})
        h += QStringLiteral("<th>%1</th>").arg(Esc(c));
    h += QStringLiteral("</tr>\n");
    for (const StepResult& s : run.Steps) {
        const int rows = std::max<int>(1, int(s.Measures.size()));
        h += QStringLiteral("<tr><td rowspan=\"%1\">%2</td><td rowspan=\"%1\">%3</td>")
                 .arg(rows).arg(s.Index).arg(Esc(s.ShownName()));
        h += VerdictCell(s.Result).replace(QLatin1String("<td"), QStringLiteral("<td rowspan=\"%1\"").arg(rows));
        for (int i = 0; i < rows; ++i) {
            if (i > 0)
                h += QStringLiteral("<tr>");
            if (size_t(i) < s.Measures.size()) {
                const MeasureResult& m = s.Measures[size_t(i)];
                h += QStringLiteral("<td>%1</td><td>%2</td><td>%3</td>")
                         .arg(Esc(TResultFiles::QuantityName(m)),
                              Esc(m.Unit.isEmpty() ? m.Text : m.Text + u' ' + m.Unit), Esc(m.Expected));
                // Each value's own verdict; one without limits is recorded, one not defined for
                // this step (a set-point already reached has no rise) is not judged.
                const QString grey = QStringLiteral("<td style=\"color:#777777\">%1</td>");
                h += m.Result == Verdict::Skipped ? grey.arg(Esc(tr("未判定")))
                     : m.Expected.isEmpty()       ? grey.arg(Esc(tr("无限值")))
                                                  : VerdictCell(m.Result);
            } else {
                h += QStringLiteral("<td></td><td></td><td></td><td></td>");
            }
            if (i == 0)
                h += QStringLiteral("<td rowspan=\"%1\">%2</td>").arg(rows).arg(Esc(s.Message));
            h += QStringLiteral("</tr>\n");
        }
    }
    h += QStringLiteral("</table>\n");

    for (const StepResult& s : run.Steps) {
        if (s.Samples.empty())
            continue;
        h += QStringLiteral("<h3>%1</h3>\n").arg(Esc(tr("步骤 %1：%2").arg(s.Index).arg(s.ShownName())));
        h += QStringLiteral("<p><img src=\"%1\" width=\"640\" height=\"288\"></p>\n").arg(PlotSource(base, s.Index));
    }
    h += QStringLiteral("</body></html>\n");
    return h;
}

bool TRunReport::SaveHtml(const QString& path, const RunResult& run, QString* why)
{
    const QString base = QFileInfo(path).completeBaseName();
    return TResultFiles::WriteHtml(path, Html(run, base), Plots(run, base), why);
}

bool TRunReport::SavePdf(const QString& path, const RunResult& run, QString* why)
{
    const QString base = QFileInfo(path).completeBaseName();
    std::map<QString, QImage> plots;
    for (const StepResult& s : run.Steps)
        if (!s.Samples.empty())
            plots[PlotSource(base, s.Index)] = TMotionPlot::Draw(s);
    return TPdfPages::Write(path, tr("测试报告 %1").arg(run.Label), Html(run, base), plots,
                            tr("%1 · %2 · 运行编号 %3").arg(run.Label, VerdictText::Time(run.Started), run.Uuid), why);
}
