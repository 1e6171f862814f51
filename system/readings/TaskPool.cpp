/*
 * Hands the texts of three kernel files to taskPercent, whose result the cgroup limits can only
 * lower.
 */
#include "system/readings/TaskPool.h"

#include "core/ProcParsers.h"

#include <utility>

namespace kelvo {

TaskPool::TaskPool(std::string loadavgPath, std::string threadsMaxPath, std::string pidMaxPath,
                   CgroupOptions cgroups)
    : loadavg_(std::move(loadavgPath)), threadsMax_(std::move(threadsMaxPath)),
      pidMax_(std::move(pidMaxPath)), cgroups_(CgroupLimits::Resource::Tasks, std::move(cgroups))
{}

int TaskPool::percent()
{
    // Each of these files is one short line.
    char loadavg[128];
    char threadsMax[32];
    char pidMax[32];
    // The three views are parsed together and each points into its own buffer; a shared one would
    // be overwritten, in an order the language leaves open.
    return cgroups_.bound(taskPercent(loadavg_.read(loadavg, sizeof loadavg),
                                      threadsMax_.read(threadsMax, sizeof threadsMax),
                                      pidMax_.read(pidMax, sizeof pidMax)));
}

} // namespace kelvo
