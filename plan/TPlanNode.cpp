#include "plan/TPlanNode.h"

#include <chrono>

int64_t TPlanNode::NowUs()
{
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}
