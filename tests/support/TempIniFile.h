#pragma once
#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

// A settings file named VeldrinE.INI in a folder of its own that goes away with the test.
class TempIniFile {
public:
    QString Path() const { return Dir.filePath(QStringLiteral("VeldrinE.INI")); }
    // Writes the bytes as the whole file; false when it could not be written.
    bool Put(const QByteArray& bytes) const;
    // The whole file, or empty when there is none.
    QByteArray Get() const;
    QString DirPath() const { return Dir.path(); }
    QString FilePath(const QString& name) const { return Dir.filePath(name); }

private:
    QTemporaryDir Dir;
};
