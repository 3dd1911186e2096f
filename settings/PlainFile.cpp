#include "settings/PlainFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {
QString Shown(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

// True for a link the kernel's protected_symlinks would not follow for this user: one in a
// sticky, world-writable folder (/tmp) whose owner is neither the user nor the folder's owner.
// Such a link may have been planted by another user to turn a save into theirs.
bool PlantedLink(const QString& link)
{
#ifdef Q_OS_UNIX
    struct stat linkStat {};
    struct stat dirStat {};
    const QByteArray name = QFile::encodeName(link);
    const QByteArray dir = QFile::encodeName(QFileInfo(link).absolutePath());
    if (::lstat(name.constData(), &linkStat) != 0 || ::stat(dir.constData(), &dirStat) != 0)
        return false;
    const bool shared = (dirStat.st_mode & S_ISVTX) && (dirStat.st_mode & S_IWOTH);
    return shared && linkStat.st_uid != ::geteuid() && linkStat.st_uid != dirStat.st_uid;
#else
    Q_UNUSED(link);
    return false;
#endif
}

// Follows a chain of links to the name at its end, which need not exist yet; empty when a
// link on the way is one the kernel would not follow (its name in *planted).
QString LinkEnd(const QString& path, QString* planted)
{
    QFileInfo info(path);
    for (int hops = 0; info.isSymLink() && hops < 40; ++hops) {
        if (PlantedLink(info.absoluteFilePath())) {
            *planted = info.absoluteFilePath();
            return {};
        }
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
    QString planted;
    const QString target = LinkEnd(path, &planted);
    if (target.isEmpty()) {
        if (why)
            *why = tr("%1 是共享文件夹中他人的符号链接，未跟随保存").arg(Shown(planted));
        return {};
    }
    const QString notRegular = NotRegular(target);
    if (!notRegular.isEmpty()) {
        if (why)
            *why = notRegular;
        return {};
    }
    return target;
}
