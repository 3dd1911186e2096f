#pragma once
#include "app/TMainForm.h"
#include "app/TRecForm.h"
#include "tests/support/LinkKinds.h"

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

// The real main window, its record window taking every frame, against the veldrin-node
// program: on a pseudo-terminal (RS485, and both links through the adapter card) or on a
// virtual CAN bus of its own.
class NodeWindowRig {
public:
    NodeWindowRig() = default;
    ~NodeWindowRig();
    NodeWindowRig(const NodeWindowRig&) = delete;
    NodeWindowRig& operator=(const NodeWindowRig&) = delete;

    // Starts the node with these arguments; what its first line names after "veldrin-node: ",
    // empty when it did not come up.
    QString StartNode(const QStringList& args);
    // Starts the node on the link with extra arguments; the [Set] keys that reach it, empty
    // when it did not come up (NodeErrors says why).
    QByteArray StartNodeOn(const LinkKind& link, const QStringList& extra = {});
    // Writes the settings file (one node at 01, 115200 and 500k, standard frames) with these
    // keys added, then opens the window with the record window attached.
    void OpenWindow(const QByteArray& setKeys);
    std::string NodeErrors();
    // Closes the windows and ends the node, so the rig can start again.
    void Close();

    QTemporaryDir Dir;
    QProcess Node;
    std::unique_ptr<TMainForm> Form;
    TRecForm* Rec = nullptr; // the window's
};
