#include "link/TClock.h"

#include <chrono>
#include <thread>

namespace {

class SteadyClock : public TClock {
public:
    int64_t NowUs() const override
    {
        using namespace std::chrono;
        return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
    }
    void SleepUntilUs(int64_t untilUs) override
    {
        std::this_thread::sleep_until(std::chrono::steady_clock::time_point(std::chrono::microseconds(untilUs)));
    }
};

} // namespace

TClock& TClock::Steady()
{
    static SteadyClock clock;
    return clock;
}
