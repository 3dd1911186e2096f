#include "tests/support/NodeWindowRig.h"

#include "sim/NodeProcess.h"
#include "tests/support/FreeTcpPort.h"

#include <QFile>
#include <gtest/gtest.h>

NodeWindowRig::~NodeWindowRig()
{
    Close();
}

void NodeWindowRig::Close()
{
    Rec = nullptr;
    Form.reset();
    if (Node.state() != QProcess::NotRunning) {
        Node.terminate();
        Node.waitForFinished(10000);
    }
}

QString NodeWindowRig::StartNode(const QStringList& args)
{
    return NodeProcess::Start(Node, args);
}

QByteArray NodeWindowRig::StartNodeOn(const LinkKind& link, const QStringList& extra)
{
    if (link.IsCan && !link.IsCard) {
        const QString iface = VirtualCanInterface();
        if (StartNode(QStringList{"--can", "virtualcan:" + iface} + extra) != "virtualcan:" + iface)
            return {};
        return "IsCAN=1\nIsCard=0\nCanPlugin=virtualcan\nCanInterface=" + iface.toLatin1() + "\n";
    }
    QStringList args{"--pty"};
    if (link.IsCard)
        args << "--card";
    const QString pty = StartNode(args + extra);
    if (!pty.startsWith("/dev/"))
        return {};
    return QStringLiteral("IsCAN=%1\nIsCard=%2\nPortName=%3\n")
        .arg(int(link.IsCan))
        .arg(int(link.IsCard))
        .arg(pty)
        .toLatin1();
}

void NodeWindowRig::OpenWindow(const QByteArray& setKeys)
{
    const QString ini = Dir.filePath(QStringLiteral("VeldrinE.INI"));
    QFile f(ini);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[Set]\nPortNo=1\nSerialBaud=115200\nCANBaud=500000\nNodeAddr=1\nIsExt=0\n" + setKeys);
    f.close();
    Form = std::make_unique<TMainForm>(ini);
    Rec = Form->GetRecForm();
}

std::string NodeWindowRig::NodeErrors()
{
    return Node.readAllStandardError().toStdString();
}
