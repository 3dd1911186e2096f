#include "settings/AppFolders.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

QString AppFolders::Name()
{
    return QStringLiteral("VeldrinE");
}

bool AppFolders::IsSystemProgramDir(const QString& dir)
{
    // A link such as /bin -> /usr/bin counts as its target.
    const QString canonical = QFileInfo(dir).canonicalFilePath();
    const QString path = QDir::cleanPath(canonical.isEmpty() ? dir : canonical);
    for (const char* root : {"/usr", "/bin", "/sbin"}) {
        const QString r = QString::fromLatin1(root);
        if (path == r || path.startsWith(r + u'/'))
            return true;
    }
    return false;
}

QString AppFolders::DataFolderIn(const QString& dataRoot)
{
    const QDir root(dataRoot);
    const QString folder = root.filePath(Name());
    const QString earlier = root.filePath(QStringLiteral("Veldrin"));
    if (!QFileInfo::exists(folder) && QFileInfo(earlier).isDir() && !QDir().rename(earlier, folder))
        return earlier;
    return folder;
}

QString AppFolders::DataFolder()
{
    return DataFolderIn(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
}
