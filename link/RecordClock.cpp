#include "link/RecordClock.h"

using namespace std::chrono;

RecordClock::RecordClock()
    : EpochUs(duration_cast<microseconds>(system_clock::now().time_since_epoch()).count()),
      Start(steady_clock::now())
{
}

int64_t RecordClock::NowUs() const
{
    return ToEpochUs(steady_clock::now());
}

int64_t RecordClock::ToEpochUs(steady_clock::time_point at) const
{
    return EpochUs + duration_cast<microseconds>(at - Start).count();
}
