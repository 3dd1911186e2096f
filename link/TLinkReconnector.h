#pragma once
#include "link/TLinkOpener.h"

#include <QObject>
#include <QString>
#include <QTimer>

class TSerialMod;
class TCanLink;

// Watches the open link and brings it back after it failed: the port or device that went
// away is opened again from the same settings once a second until it answers. Shared by the
// window and the command line; what to resume afterwards (reports) is theirs to decide.
class TLinkReconnector : public QObject {
    Q_OBJECT
public:
    TLinkReconnector(TLinkOpener& opener, TSerialMod& serial, TCanLink& can,
                     QObject* parent = nullptr);

    // Opens the link the settings select (see TLinkOpener::OpenLink) and watches it: a
    // failure from then on is a loss. Called while the link is down, it is a retry: Reconnected
    // follows a success, and after a failure the retries go on.
    TLinkOpener::Result Reopen(bool afterDialog);
    // The link is given up for a while (another link uses its line): no retry, and its
    // closing is no loss.
    void Suspend();
    // Opens it again after Suspend; a failure is a loss, retried as one.
    TLinkOpener::Result Restore();
    // Without retries a loss is only reported (the default is on).
    void SetRetrying(bool on) { Retrying = on; }

    // True from a loss until the link is open again.
    bool IsDown() const { return Down; }
    QString Link() const { return LinkText; }
    QString Reason() const { return DownReason; }
    static constexpr int RetryMs = 1000;

signals:
    // The open link failed; reason as the port or device gave it.
    void Lost(const QString& link, const QString& reason);
    // A retry failed; why, for a progress line.
    void RetryFailed(const QString& why);
    // The link is open again after a loss.
    void Reconnected(const QString& link);

private:
    void LinkFailed(const QString& reason);

    TLinkOpener& Opener;
    QTimer RetryTimer;
    bool Retrying = true;
    bool Down = false;
    bool Watching = false;
    QString LinkText;
    QString DownReason;
    bool LostOnCan = false; // which link's log the retries go to
};
