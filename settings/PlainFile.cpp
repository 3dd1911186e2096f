#include "settings/PlainFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {
QString Shown(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

// Follows a chain of links to the name at its end, which need not exist yet.
QString LinkEnd(const QString& path)
{
    QFileInfo info(path);
    for (int hops = 0; info.isSymLink() && hops < 40; ++hops) {
        QString target = info.symLinkTarget();
        if (target.isEmpty())
            break;
        info = QFileInfo(target);
    }
    return info.absoluteFilePath();
}
} // namespace

QString PlainFile::NotRegular(const QString& path)
{
    const QFileInfo info(path); // follows links
    if (!info.exists() || info.isFile())
        return {};
    if (info.isDir())
        return tr("%1 是文件夹，不是普通文件").arg(Shown(path));
    return tr("%1 不是普通文件（是设备或管道）").arg(Shown(path));
}

std::optional<QByteArray> PlainFile::ReadAll(const QString& path, qint64 maxBytes, QString* why)
{
    auto fail = [&](const QString& reason) -> std::optional<QByteArray> {
        if (why)
            *why = reason;
        return std::nullopt;
    };
    if (const QString notRegular = NotRegular(path); !notRegular.isEmpty())
        return fail(notRegular);
    const auto tooLarge = [&] {
        return fail(tr("%1 大于 %2 MiB，不是本工具的文件")
                        .arg(Shown(path))
                        .arg(maxBytes / (1024 * 1024)));
    };
    if (maxBytes >= 0 && QFileInfo(path).size() > maxBytes)
        return tooLarge();
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return fail(tr("无法读取 %1：%2").arg(Shown(path), f.errorString()));
    // Opened after the check: it may have been swapped or grown since, so read no more than
    // the limit allows and re-check what was opened.
    if (f.isSequential())
        return fail(tr("%1 不是普通文件（是设备或管道）").arg(Shown(path)));
    QByteArray data = maxBytes >= 0 ? f.read(maxBytes + 1) : f.readAll();
    if (f.error() != QFileDevice::NoError)
        return fail(tr("无法读取 %1：%2").arg(Shown(path), f.errorString()));
    if (maxBytes >= 0 && data.size() > maxBytes)
        return tooLarge();
    return data;
}

QString PlainFile::SaveTarget(const QString& path, QString* why)
{
    const QString target = LinkEnd(path);
    const QString notRegular = NotRegular(target);
    if (!notRegular.isEmpty()) {
        if (why)
            *why = notRegular;
        return {};
    }
    return target;
}
