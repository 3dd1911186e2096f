#include "sim/NodeProcess.h"

#include <QCoreApplication>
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
