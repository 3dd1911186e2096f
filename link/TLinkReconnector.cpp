#include "link/TLinkReconnector.h"

#include "link/LinkLog.h"
#include "link/TCanLink.h"
#include "link/TLinkOpener.h"
#include "link/TSerialMod.h"

TLinkReconnector::TLinkReconnector(TLinkOpener& opener, TSerialMod& serial, TCanLink& can,
                                   QObject* parent)
    : QObject(parent), Opener(opener)
{
    RetryTimer.setInterval(RetryMs);
    connect(&RetryTimer, &QTimer::timeout, this, [this] {
        if (LostOnCan)
            qCDebug(LinkCan) << "reconnect attempt:" << LinkText;
        else
            qCDebug(LinkSerial) << "reconnect attempt:" << LinkText;
        Reopen(true);
    });
    connect(&serial, &TSerialMod::LinkLost, this, [this](const QString& reason) {
        if (Watching && !Down)
            LostOnCan = false;
        LinkFailed(reason);
    });
    connect(&can, &TCanLink::LinkLost, this, [this](const QString& reason) {
        if (Watching && !Down)
            LostOnCan = true;
        LinkFailed(reason);
    });
}

TLinkOpener::Result TLinkReconnector::Reopen(bool afterDialog)
{
    const bool wasDown = Down;
    RetryTimer.stop();
    // Opening closes what is left of the old port or device first: its errors now belong
    // to this attempt, not to a new loss.
    Watching = false;
    const TLinkOpener::Result r = Opener.OpenLink(afterDialog);
    if (r.Ok) {
        Down = false;
        Watching = true;
        LinkText = r.State;
        DownReason.clear();
        if (wasDown)
            emit Reconnected(r.State);
    } else if (wasDown) {
        Watching = true;
        emit RetryFailed(r.State);
        if (Retrying)
            RetryTimer.start();
    }
    return r;
}

void TLinkReconnector::Suspend()
{
    RetryTimer.stop();
    Watching = false;
}

TLinkOpener::Result TLinkReconnector::Restore()
{
    const TLinkOpener::Result r = Reopen(true);
    if (!r.Ok && !Down) {
        Watching = true;
        LinkFailed(r.State);
    }
    return r;
}

void TLinkReconnector::LinkFailed(const QString& reason)
{
    // A port closed on the way to another link, or a second report of the same loss.
    if (!Watching || Down)
        return;
    Down = true;
    DownReason = reason;
    emit Lost(LinkText, reason);
    if (Retrying)
        RetryTimer.start();
}
