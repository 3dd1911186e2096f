#pragma once
#include "sim/SimNode.h"

#include <QTimer>
#include <algorithm>
#include <mutex>

// Arms the timer for a time on the node clock, or stops it for -1.
inline void ArmAt(QTimer& timer, int64_t next)
{
    if (next < 0) {
        timer.stop();
        return;
    }
    const int64_t wait = std::max<int64_t>(0, next - SimNode::NowMs());
    timer.start(static_cast<int>(std::min<int64_t>(wait, 1 << 30)));
}

// The earlier of two due times, -1 standing for none.
inline int64_t EarlierDue(int64_t a, int64_t b)
{
    return a < 0 ? b : (b < 0 ? a : std::min(a, b));
}

// The peer's next due reply or report, under the node's lock.
template <class Peer>
int64_t NextDueOf(SimNode& node, const Peer& peer)
{
    std::lock_guard lock(node.Lock);
    return peer.NextDueMs();
}

// Arms the timer for the peer's next due reply or report, or stops it when none is due.
template <class Peer>
void ArmForNextDue(QTimer& timer, SimNode& node, const Peer& peer)
{
    ArmAt(timer, NextDueOf(node, peer));
}
