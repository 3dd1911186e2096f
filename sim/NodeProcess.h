#pragma once
#include <QString>
#include <QStringList>

class QProcess;

// Starts the veldrin-node program for tests, benches and demos.
class NodeProcess {
public:
    // The program built beside the running one (build/bin/veldrin-node).
    static QString Program();
    // Starts it with the arguments and returns what its first output line names after
    // "veldrin-node: " (a pseudo-terminal path or plugin:interface), or empty when it did not
    // come up within the time.
    static QString Start(QProcess& proc, const QStringList& args, int timeoutMs = 10000);
    // Ends it at once, as a node that loses power, and takes its --link away as an unplugged
    // adapter's device goes: a link left behind would lead a reopen to whatever pseudo-terminal
    // the system hands out next under that name. False when it did not end within the time.
    static bool Kill(QProcess& proc, int timeoutMs = 10000);
};
