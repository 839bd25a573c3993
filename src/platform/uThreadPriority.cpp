#include "platform/uThreadPriority.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {
// From linux/ioprio.h, which not every system installs.
constexpr int IoPrioWhoProcess = 1;
constexpr int IoPrioClassBestEffort = 2;
constexpr int IoPrioClassShift = 13;
constexpr int IoPrioLowestLevel = 7;
} // namespace

void LowerCurrentThreadPriority()
{
    // On Linux a thread has a nice value of its own, addressed by its id.
    const auto tid = static_cast<id_t>(::syscall(SYS_gettid));
    ::setpriority(PRIO_PROCESS, tid, 19);
    // The lowest level of the ordinary class, not the idle class: under a
    // disk that is never idle the backup must still end.
    ::syscall(SYS_ioprio_set, IoPrioWhoProcess, static_cast<int>(tid),
              (IoPrioClassBestEffort << IoPrioClassShift) | IoPrioLowestLevel);
}
