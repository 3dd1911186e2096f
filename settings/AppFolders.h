#pragma once
#include <QString>

// Where the programs keep their files. An installed program (under /usr) never writes beside
// itself, not even as root, whose writes there would be files no package owns; its settings and
// data are the user's own, under one folder name for both.
namespace AppFolders {
// The folder name under the user's config and data folders.
QString Name();
// True for a folder of the system's programs (/usr/..., /bin, /sbin).
bool IsSystemProgramDir(const QString& dir);
// dataRoot/VeldrinE; a history kept under the earlier name dataRoot/Veldrin is moved there first
// (and used where it stays when it cannot be moved).
QString DataFolderIn(const QString& dataRoot);
// The user's data folder (~/.local/share/VeldrinE): results, spool, reports, logs.
QString DataFolder();
} // namespace AppFolders
