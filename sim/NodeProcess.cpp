#include "sim/NodeProcess.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

QString NodeProcess::Program()
{
    // Programs live in build/bin; test programs one folder over, in build/tests.
    const QString dir = QCoreApplication::applicationDirPath();
    const QString beside = dir + QStringLiteral("/veldrin-node");
    return QFileInfo::exists(beside) ? beside : dir + QStringLiteral("/../bin/veldrin-node");
}

QString NodeProcess::Start(QProcess& proc, const QStringList& args, int timeoutMs)
{
    proc.start(Program(), args);
    if (!proc.waitForStarted(timeoutMs))
        return {};
    QByteArray out;
    while (!out.contains('\n') && proc.waitForReadyRead(timeoutMs))
        out += proc.readAllStandardOutput();
    const QString line = QString::fromLocal8Bit(out.left(out.indexOf('\n')));
    const QString prefix = QStringLiteral("veldrin-node: ");
    return line.startsWith(prefix) ? line.mid(prefix.size()) : QString();
}

bool NodeProcess::Kill(QProcess& proc, int timeoutMs)
{
    if (proc.state() == QProcess::NotRunning)
        return true;
    proc.kill();
    const bool ended = proc.waitForFinished(timeoutMs);
    const QStringList args = proc.arguments();
    const qsizetype at = args.indexOf(QStringLiteral("--link"));
    if (at >= 0 && at + 1 < args.size())
        QFile::remove(args[at + 1]);
    return ended;
}
