#include "core/system/BackgroundWork.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

namespace platform {
namespace {

// Ten steps nicer, not the lowest: when the interface waits for the work, or other programs keep
// every core busy, it still gets a fair share.
constexpr int kNicer = 10;

void lowerThisThreadsPriority()
{
    // Linux keeps a nice value per thread; the thread id names it.
    const auto thread = static_cast<id_t>(gettid());
    errno = 0;
    const int current = getpriority(PRIO_PROCESS, thread);
    if (errno == 0) {
        static_cast<void>(setpriority(PRIO_PROCESS, thread, std::min(current + kNicer, 19)));
    }
}

} // namespace

std::future<void> runInBackground(const std::function<void()>& work)
{
    try {
        return std::async(std::launch::async, [work] {
            lowerThisThreadsPriority();
            work();
        });
    } catch (const std::system_error&) {
        work();
        std::promise<void> done;
        done.set_value();
        return done.get_future();
    }
}

} // namespace platform
