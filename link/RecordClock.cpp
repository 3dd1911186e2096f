#include "link/RecordClock.h"

using namespace std::chrono;

namespace {
struct ProcessEpoch {
    int64_t EpochUs = duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
    steady_clock::time_point Start = steady_clock::now();
};
const ProcessEpoch& Epoch()
{
    static const ProcessEpoch epoch;
    return epoch;
}
} // namespace

RecordClock::RecordClock() : EpochUs(Epoch().EpochUs), Start(Epoch().Start) {}

int64_t RecordClock::NowUs() const
{
    return ToEpochUs(steady_clock::now());
}

int64_t RecordClock::ToEpochUs(ArrivalTime at) const
{
    return EpochUs + duration_cast<microseconds>(at - Start).count();
}
