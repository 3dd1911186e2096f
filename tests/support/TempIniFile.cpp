#include "tests/support/TempIniFile.h"

#include <QFile>

bool TempIniFile::Put(const QByteArray& bytes) const
{
    QFile f(Path());
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

QByteArray TempIniFile::Get() const
{
    QFile f(Path());
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
