#include "plan/TJUnitWriter.h"

#include "plan/TResultFiles.h"

#include <QSysInfo>
#include <QXmlStreamWriter>

QByteArray TJUnitWriter::ToXml(const RunResult& run)
{
    int failures = 0, errors = 0, skipped = 0;
    double seconds = 0;
    for (const StepResult& s : run.Steps) {
        // An attempt tried again is kept, as skipped: only the last attempt judges.
        failures += s.Counted() == Verdict::Fail;
        errors += s.Counted() == Verdict::Error;
        skipped += s.Counted() == Verdict::Skipped;
        seconds += s.DurationS;
    }
    QByteArray out;
    QXmlStreamWriter x(&out);
    x.setAutoFormatting(true);
    x.writeStartDocument();
    x.writeStartElement(QStringLiteral("testsuites"));
    x.writeStartElement(QStringLiteral("testsuite"));
    x.writeAttribute(QStringLiteral("name"), run.PlanName);
    x.writeAttribute(QStringLiteral("tests"), QString::number(run.Steps.size()));
    x.writeAttribute(QStringLiteral("failures"), QString::number(failures));
    x.writeAttribute(QStringLiteral("errors"), QString::number(errors));
    x.writeAttribute(QStringLiteral("skipped"), QString::number(skipped));
    x.writeAttribute(QStringLiteral("time"), QString::number(seconds, 'f', 3));
    // The same moment as the reports show, with its UTC offset.
    x.writeAttribute(QStringLiteral("timestamp"), VerdictText::Time(run.Started));
    // Written where the run was made, so this machine's name stands in for a run without one.
    QString host = run.Host.isEmpty() ? QSysInfo::machineHostName() : run.Host;
    x.writeAttribute(QStringLiteral("hostname"), host.isEmpty() ? QStringLiteral("localhost") : host);
    x.writeStartElement(QStringLiteral("properties"));
    const QList<QPair<QString, QString>> props = {
        {"uuid", run.Uuid}, {"label", run.Label}, {"operator", run.Operator}, {"bench", run.Bench},
        {"started", VerdictText::Time(run.Started)}, {"finished", VerdictText::Time(run.Finished)},
        {"plan", run.PlanFile}, {"plan_hash", run.PlanHash},
        {"plan_version", run.PlanVersion}, {"node", run.Node},
        {"node_version", run.NodeVersion}, {"tool_version", run.ToolVersion},
        {"verdict", VerdictText::Key(run.Result)}};
    for (const auto& p : props) {
        x.writeStartElement(QStringLiteral("property"));
        x.writeAttribute(QStringLiteral("name"), p.first);
        x.writeAttribute(QStringLiteral("value"), p.second);
        x.writeEndElement();
    }
    x.writeEndElement();
    for (const StepResult& s : run.Steps) {
        x.writeStartElement(QStringLiteral("testcase"));
        x.writeAttribute(QStringLiteral("name"), QStringLiteral("%1 %2").arg(s.Index, 2, 10, QLatin1Char('0')).arg(s.ShownName()));
        x.writeAttribute(QStringLiteral("classname"), run.PlanName + u'.' + s.Kind);
        x.writeAttribute(QStringLiteral("time"), QString::number(s.DurationS, 'f', 3));
        QStringList checks;
        QString first;
        // Every measured value with its verdict, or said to have no limit.
        for (const MeasureResult& m : s.Measures) {
            const QString line = TResultFiles::MeasureLine(m);
            checks << line;
            if (first.isEmpty() && (m.Result == Verdict::Fail || m.Result == Verdict::Error))
                first = line;
        }
        if (s.Counted() == Verdict::Fail || s.Counted() == Verdict::Error) {
            x.writeStartElement(s.Result == Verdict::Fail ? QStringLiteral("failure") : QStringLiteral("error"));
            x.writeAttribute(QStringLiteral("message"), first.isEmpty() ? s.Message : first);
            x.writeAttribute(QStringLiteral("type"), VerdictText::Key(s.Result));
            x.writeCharacters((s.Message.isEmpty() ? QString() : s.Message + u'\n') + checks.join(u'\n'));
            x.writeEndElement();
        } else if (s.Counted() == Verdict::Skipped) {
            x.writeStartElement(QStringLiteral("skipped"));
            x.writeAttribute(QStringLiteral("message"), s.Message);
            x.writeEndElement();
        }
        if (!checks.isEmpty() && (s.Result == Verdict::Pass || !s.Judges))
            x.writeTextElement(QStringLiteral("system-out"), checks.join(u'\n'));
        x.writeEndElement();
    }
    x.writeEndElement();
    x.writeEndElement();
    x.writeEndDocument();
    return out;
}

bool TJUnitWriter::Save(const QString& path, const RunResult& run, QString* why)
{
    return TResultFiles::Write(path, ToXml(run), why);
}
