#pragma once
// A veldrin-node unit on a line of its own for a veldrin-cli test run: a pseudo-terminal for
// RS485, a virtualcan bus of its own for CAN.
#include "tests/cli/CliPrograms.h"
#include "tests/support/FreeTcpPort.h"
#include "tests/support/LinkKinds.h"

// Starts the node with nodeArgs on the link and puts the link's options into *cli; what the
// node's first line named, empty when it did not come up.
inline QString StartUnitOn(const LinkKind& link, NodeProgram& node, QStringList nodeArgs, QStringList* cli)
{
    if (link.IsCan) {
        const QString dev = "virtualcan:" + VirtualCanInterface();
        nodeArgs << "--can" << dev;
        *cli << "--can" << "--can-device" << dev << "--can-baud" << "250k";
    } else {
        nodeArgs << "--pty";
    }
    const QString named = node.Start(nodeArgs);
    if (!link.IsCan && !named.isEmpty())
        *cli << "--rs485" << "--baud" << "115200" << "--port" << named;
    return named;
}
