#pragma once
#include <QString>

struct CommSettings;

// The INI file beside the executable: the executable's path with ".INI" for its extension.
QString DefaultIniFileName();

// Reads the eleven keys (and the extension keys) from settings.IniFileName into the fields;
// missing files, sections, keys and non-numbers keep the current values. Always true.
bool LoadSettingsFile(CommSettings& settings);
// Writes the eleven keys (and any extension keys that are set) to settings.IniFileName,
// keeping every other line of the file, through a new file renamed over the old one.
// False with the platform-style message naming the file in *error.
bool SaveSettingsFile(const CommSettings& settings, QString* error);
