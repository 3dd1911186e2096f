#pragma once
#include <functional>

// A long run over the parameter rows, advanced one exchange (or the few that belong together)
// at a time: a window steps it from a timer, so its event loop never waits for the whole run,
// and the command line steps it to its end. Runs on the thread of the links.
class TRowRun {
public:
    virtual ~TRowRun() = default;

    // Does the next step. True while the run goes on (call again); false once it is over.
    virtual bool Step() = 0;
    // Steps done of the steps in all, for a progress bar.
    virtual int Done() const = 0;
    virtual int Total() const = 0;

    // done of total after each step; return false to stop before the next.
    using Progress = std::function<bool(int done, int total)>;
    // Steps to the end, telling progress after each step; false when progress stopped it.
    bool RunToEnd(const Progress& progress);
};
