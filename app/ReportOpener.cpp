#include "app/ReportOpener.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace {
ReportOpener::Launcher& Custom()
{
    static ReportOpener::Launcher launcher;
    return launcher;
}

// xdg-open's exit status, in words.
QString XdgWhy(int code)
{
    switch (code) {
    case 2: return ReportOpener::tr("文件不存在");
    case 3: return ReportOpener::tr("本机没有打开它的程序（如浏览器）");
    default: return ReportOpener::tr("打开它的程序报告失败");
    }
}

void Launch(const QString& path, QObject* context, const ReportOpener::Done& done)
{
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    const QString xdgOpen = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (xdgOpen.isEmpty()) {
        done(false, ReportOpener::tr("本机没有 xdg-open，无法交给其他程序打开"));
        return;
    }
    // Owned by the application: the window may close before the program has answered.
    auto* process = new QProcess(QCoreApplication::instance());
    QObject::connect(process, &QProcess::finished, context, [process, done](int code, QProcess::ExitStatus status) {
        process->deleteLater();
        if (status == QProcess::NormalExit && code == 0)
            done(true, {});
        else
            done(false, XdgWhy(code));
    });
    QObject::connect(process, &QProcess::errorOccurred, context, [process, done](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return;
        process->deleteLater();
        done(false, ReportOpener::tr("xdg-open 无法启动"));
    });
    process->start(xdgOpen, {path});
#else
    Q_UNUSED(context);
    if (QDesktopServices::openUrl(QUrl::fromLocalFile(path)))
        done(true, {});
    else
        done(false, ReportOpener::tr("本机没有打开它的程序"));
#endif
}
}

void ReportOpener::Open(const QString& path, QObject* context, Done done)
{
    if (!QFileInfo::exists(path)) {
        done(false, ReportOpener::tr("文件不存在"));
        return;
    }
    if (Custom())
        Custom()(path, context, std::move(done));
    else
        Launch(path, context, done);
}

void ReportOpener::SetLauncher(Launcher launcher)
{
    Custom() = std::move(launcher);
}
