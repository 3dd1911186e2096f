#include "settings/CommSettings.h"

#include "settings/BaudTables.h"

std::vector<int32_t> CommSettings::LinkRates() const
{
    if (IsCAN)
        return {CanBauds, CanBauds + CanBaudCount};
    return {SerialBauds, SerialBauds + SerialBaudCount};
}

bool CommSettings::LinkUnset() const
{
    const bool serialUnset = (!IsCAN || IsCard) && !IsTcp
                             && (BaudToIndex(SerialBaud) < 0 || (PortName.isEmpty() && PortNo == 0));
    const bool canUnset = IsCAN && BaudToIndex(CANBaud) < 0;
    return serialUnset || canUnset;
}

void CommSettings::FillForSimulation(uint8_t simulatedNode)
{
    if (BaudToIndex(SerialBaud) < 0)
        SerialBaud = SerialIndexToBaud(-1);
    if (BaudToIndex(CANBaud) < 0)
        CANBaud = CanIndexToBaud(-1);
    if (NodeAddr == 0)
        NodeAddr = simulatedNode;
}

QString CommSettings::TcpAddress() const
{
    if (TcpHost.isEmpty() || TcpPort == 0)
        return {};
    const QString host = TcpHost.contains(u':') ? u'[' + TcpHost + u']' : TcpHost;
    return host + u':' + QString::number(TcpPort);
}

QString CommSettings::CleanHost(const QString& text)
{
    QString host = text.trimmed();
    if (host.startsWith(u'[') && host.endsWith(u']'))
        host = host.mid(1, host.size() - 2);
    // Names and addresses, IPv6 ones too; anything else would only fail later, less clearly.
    for (const QChar c : host)
        if (!(c.isLetterOrNumber() || c == u'.' || c == u'-' || c == u'_' || c == u':')
            || c.unicode() > 0x7F)
            return {};
    return host.size() <= 253 ? host : QString();
}

bool CommSettings::ParseTcpAddress(const QString& text, QString* host, uint16_t* port)
{
    const QString t = text.trimmed();
    const qsizetype colon = t.lastIndexOf(u':');
    if (colon <= 0)
        return false;
    const QString h = CleanHost(t.left(colon));
    bool ok = false;
    const uint n = t.mid(colon + 1).toUInt(&ok);
    if (h.isEmpty() || !ok || n < 1 || n > 65535)
        return false;
    if (host)
        *host = h;
    if (port)
        *port = uint16_t(n);
    return true;
}
