#pragma once
#include "sim/SimNode.h"

#include <QTimer>
#include <algorithm>
#include <mutex>

// Arms the timer for the peer's next due reply or report, or stops it when none is due.
template <class Peer>
void ArmForNextDue(QTimer& timer, SimNode& node, const Peer& peer)
{
    int64_t next;
    {
        std::lock_guard lock(node.Lock);
        next = peer.NextDueMs();
    }
    if (next < 0) {
        timer.stop();
        return;
    }
    const int64_t wait = std::max<int64_t>(0, next - SimNode::NowMs());
    timer.start(static_cast<int>(std::min<int64_t>(wait, 1 << 30)));
}
