#pragma once
#include <QCoreApplication>
#include <QObject>
#include <QString>
#include <functional>

// Opens a file or folder in the program the desktop has for it, and says when that did not
// happen: on Linux xdg-open is run and its exit status read (a desktop without a browser fails
// there, where QDesktopServices only reports that xdg-open started).
class ReportOpener {
    Q_DECLARE_TR_FUNCTIONS(ReportOpener)
public:
    // done(true) once the program took it; done(false, why) when it cannot be opened.
    using Done = std::function<void(bool ok, const QString& why)>;
    using Launcher = std::function<void(const QString& path, QObject* context, Done done)>;

    static void Open(const QString& path, QObject* context, Done done);
    // Replaces the launcher (tests); an empty one restores it.
    static void SetLauncher(Launcher launcher);
};
