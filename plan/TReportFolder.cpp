#include "plan/TReportFolder.h"

#include "plan/TResultFiles.h"
#include "plan/TRunReport.h"
#include "plan/TestPlan.h"

#include <QDir>
#include <QFileInfo>

TReportFolder::Files TReportFolder::Names(const QString& folder, const RunResult& run)
{
    // The label as a file name part: a scanned label may hold anything.
    QString unit = TestPlan::Expand(QStringLiteral("${label}"), {{QStringLiteral("label"), run.Label}});
    if (unit.isEmpty())
        unit = QStringLiteral("unit");
    const QDir dir(folder);
    QString base = dir.filePath(unit + u'_' + run.Started.toLocalTime().toString(QStringLiteral("yyyyMMdd-HHmmss")));
    // Two runs of one unit in the same second keep their own files.
    if (QFileInfo::exists(base + QStringLiteral(".html")))
        base += u'_' + run.Uuid.left(8);
    return {base + QStringLiteral(".html"), base + QStringLiteral(".pdf"), base + QStringLiteral(".csv")};
}

bool TReportFolder::Write(const QString& folder, const RunResult& run, Files* files, QString* why)
{
    const Files names = Names(folder, run);
    if (files)
        *files = names;
    QStringList failed;
    QString reason;
    if (!TRunReport::SaveHtml(names.Html, run, &reason))
        failed << QStringLiteral("%1: %2").arg(names.Html, reason);
    if (!TRunReport::SavePdf(names.Pdf, run, &reason))
        failed << QStringLiteral("%1: %2").arg(names.Pdf, reason);
    if (!TResultFiles::Write(names.Csv, TResultFiles::MotionCsv(run), &reason))
        failed << QStringLiteral("%1: %2").arg(names.Csv, reason);
    if (why && !failed.isEmpty())
        *why = failed.join(QStringLiteral("; "));
    return failed.isEmpty();
}
