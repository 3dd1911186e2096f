#include "node/TRowRun.h"

bool TRowRun::RunToEnd(const Progress& progress)
{
    while (Step()) {
        if (progress && !progress(Done(), Total()))
            return false;
    }
    // A run that had nothing to do (a refused restore) has no end to show.
    if (progress && Total() > 0)
        progress(Done(), Total());
    return true;
}
