#pragma once
#include <QByteArray>
#include <QCoreApplication>
#include <QString>
#include <optional>

// The checks every file the tool reads whole or saves goes through, so that a name that leads
// to a device, a pipe or a huge file neither hangs a read nor turns a device into a file.
// Thread-safe: it keeps no state. Reasons are one line, naming the file.
class PlainFile {
    Q_DECLARE_TR_FUNCTIONS(PlainFile)
public:
    // Larger than any settings or backup file can be; a larger one is not one of ours.
    static constexpr qint64 SmallFileLimit = 4 * 1024 * 1024;
    static constexpr qint64 NoLimit = -1;

    // The whole file, when it is a regular file (or a link to one) of at most maxBytes
    // (NoLimit: any size); else nullopt with the reason in *why. The size is checked before
    // reading and again while reading, so a file that grows meanwhile is refused too.
    static std::optional<QByteArray> ReadAll(const QString& path, qint64 maxBytes, QString* why);

    // The path a save should write to: the final target of a symbolic link (so the link
    // stays and the file it names is replaced), else the path itself. Empty with the reason in
    // *why when that target exists and is no regular file (a device, a pipe, a folder), which
    // a save must leave alone, or when a link on the way lies in a sticky, world-writable folder
    // (/tmp) and belongs neither to the user nor to the folder's owner: the kernel would not
    // follow it (protected_symlinks), and a save resolving links itself must not either.
    static QString SaveTarget(const QString& path, QString* why);

    // Empty when path is absent or a regular file (or a link to one); else why it is not.
    static QString NotRegular(const QString& path);
};
