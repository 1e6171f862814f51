/*
 * Lowers a machine-wide free percentage to that of the tightest cgroup the process sits in, for
 * either tasks or memory. At intervals bound() looks up the process's groups and their limits
 * again; between those checks it reads only the usage of the groups that have a limit. The levels
 * found by locate() carry the state: readLimits() fills in their limits, and percent() measures
 * the usage against them. What was found is logged only when it changes.
 */
#include "system/readings/CgroupLimits.h"

#include "core/FreePercent.h"
#include "core/Log.h"
#include "core/ProcParsers.h"

#include <algorithm>
#include <fcntl.h>
#include <unistd.h>
#include <utility>

namespace kelvo {

namespace {

constexpr std::string_view systemCgroupRoot = "/sys/fs/cgroup";

/// All of a file that may be longer than one read gives (the mount table), up
/// to 1 MiB; empty when it cannot be read.
std::string wholeFile(const std::string& path)
{
    const FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    std::string text;
    if (!file.valid())
        return text;
    char buffer[16384];
    // The size is checked before each read, so after short reads the text can end up to one buffer
    // above the bound.
    while (text.size() < (std::size_t{1} << 20)) {
        const ssize_t length = ::read(file.get(), buffer, sizeof buffer);
        // An error part way discards what was read, so a cut-off table is never parsed.
        if (length < 0)
            return {};
        if (length == 0)
            break;
        text.append(buffer, static_cast<std::size_t>(length));
    }
    return text;
}

// On v2 memory has two limits, and readLimits() keeps the smaller one. The task limit has the same
// file name in both versions.
std::vector<const char*> limitFiles(CgroupLimits::Resource resource, CgroupVersion version)
{
    if (resource == CgroupLimits::Resource::Tasks)
        return {"pids.max"};
    if (version == CgroupVersion::V1)
        return {"memory.limit_in_bytes"};
    return {"memory.max", "memory.high"};
}

} // namespace

CgroupLimits::CgroupLimits(Resource resource, CgroupOptions options)
    : resource_(resource), options_(std::move(options)), cgroups_(options_.proc + "/self/cgroup")
{}

// Returns the smallest of the machine's share and the shares of the limited groups. With 40 for
// the machine and groups at 55 and 25 the result is 25. A group whose usage cannot be read is
// passed over.
int CgroupLimits::bound(int machine)
{
    const auto now = std::chrono::steady_clock::now();
    if (!checked_ || now - *checked_ >= options_.recheck) {
        checked_ = now;
        recheck();
    }
    int smallest = machine;
    const Level* by = nullptr;
    for (Level& level : levels_) {
        if (!level.limit)
            continue;
        const auto share = percent(level, smallest);
        // Strictly smaller: on a tie the machine, or the group met first, stays the one named in
        // the log.
        if (share && *share < smallest) {
            smallest = *share;
            by = &level;
        }
    }
    // An empty name stands for the machine. It cannot be mistaken for the root group, which
    // locate() names "/".
    if ((by ? by->name : std::string_view()) != boundBy_) {
        boundBy_ = by ? by->name : std::string();
        if (by)
            tell("begrenzt durch die Gruppe " + by->name + " (Grenze " +
                 std::to_string(*by->limit) + ")");
        else
            tell(resource_ == Resource::Tasks ? "begrenzt durch die Tasktabelle des Kernels"
                                              : "begrenzt durch den Arbeitsspeicher des Rechners");
    }
    return smallest;
}

void CgroupLimits::recheck()
{
    // Some lines, one a hierarchy; paths of a few hundred bytes at most.
    char buffer[8192];
    const std::string_view cgroups = cgroups_.read(buffer, sizeof buffer);
    // Without levels the search is repeated at every recheck, so a hierarchy mounted later is
    // still found. If the file becomes unreadable, the text turns empty and the old levels are
    // dropped.
    if (cgroups != cgroupsText_ || levels_.empty()) {
        cgroupsText_ = cgroups;
        locate(cgroups);
    }
    // Limits can change while the process stays in its group, so they are read even when nothing
    // was located anew.
    readLimits();
}

void CgroupLimits::locate(std::string_view cgroups)
{
    levels_.clear();
    const char* controller = resource_ == Resource::Tasks ? "pids" : "memory";
    const auto place =
        cgroups.empty()
            ? std::nullopt
            : cgroupPlace(cgroups, wholeFile(options_.proc + "/self/mountinfo"), controller);
    std::string found;
    if (place) {
        // Has to be set before the loop, because usageFile() picks the memory file name by
        // version.
        version_ = place->version;
        const std::string mount = mapped(place->mountPoint);
        for (const std::string& name : cgroupLevels(place->group)) {
            const std::string directory = mount + name;
            // The usage and memory.stat files stay with the level, so their descriptors can be
            // reused from one reading to the next. The limit stays empty until readLimits() runs.
            levels_.push_back({name.empty() ? "/" : name, directory, std::nullopt,
                               ProcFile(directory + '/' + usageFile()),
                               ProcFile(directory + "/memory.stat")});
        }
        found = std::string("Cgroup-Hierarchie mit ") + controller + ": " + mount +
                (version_ == CgroupVersion::V1 ? " (v1)" : " (v2)") + ", eigene Gruppe " +
                levels_.front().name;
    } else {
        found = (cgroups.empty()
                     ? options_.proc + "/self/cgroup ist nicht lesbar"
                     : std::string("keine Cgroup-Hierarchie mit ") + controller + " eingehängt") +
                (resource_ == Resource::Tasks ? "; es zählt nur die Tasktabelle des Kernels"
                                              : "; es zählt nur der Arbeitsspeicher des Rechners");
    }
    if (found != place_) {
        place_ = found;
        tell(found);
    }
}

// Moves a mount point under the configured root. With "/tmp/cg" as root, "/sys/fs/cgroup/memory"
// becomes "/tmp/cg/memory". "/sys/fs/cgroup2" only shares the leading characters, has no slash
// after them and is returned unchanged.
std::string CgroupLimits::mapped(const std::string& mountPoint) const
{
    const std::string_view top = std::string_view(mountPoint).substr(0, systemCgroupRoot.size());
    if (top != systemCgroupRoot ||
        (mountPoint.size() > top.size() && mountPoint[top.size()] != '/'))
        return mountPoint;
    return options_.cgroupRoot + mountPoint.substr(top.size());
}

const char* CgroupLimits::usageFile() const
{
    if (resource_ == Resource::Tasks)
        return "pids.current";
    return version_ == CgroupVersion::V1 ? "memory.usage_in_bytes" : "memory.current";
}

void CgroupLimits::readLimits()
{
    std::string limits;
    for (Level& level : levels_) {
        // The old limit goes first; otherwise one that was raised or lifted would live on through
        // the comparison below.
        level.limit.reset();
        for (const char* name : limitFiles(resource_, version_)) {
            char buffer[32];
            const auto limit =
                cgroupLimit(ProcFile(level.directory + '/' + name).read(buffer, sizeof buffer));
            // With 800 MiB in memory.max and 600 MiB in memory.high the level gets 600 MiB.
            if (limit && (!level.limit || *limit < *level.limit))
                level.limit = limit;
        }
        if (level.limit)
            limits += " " + level.name + " " + std::to_string(*level.limit);
    }
    if (limits != limits_) {
        limits_ = limits;
        tell(limits.empty() ? std::string("keine Grenze in den Cgroups")
                            : "Grenzen in den Cgroups:" + limits);
    }
}

// Needs level.limit to be set, which bound() checks beforehand. `smallest` is the share to beat:
// at 40, a memory share of 55 without page cache is returned as it is, while one of 25 is worked
// out again with the inactive file pages.
std::optional<int> CgroupLimits::percent(Level& level, int smallest)
{
    char text[32];
    const auto usage = wholeNumber(level.usage.read(text, sizeof text));
    std::optional<int> share;
    if (usage && resource_ == Resource::Tasks) {
        share = freePercent(*usage, *level.limit);
    } else if (usage) {
        share = cgroupMemoryPercent(*usage, 0, *level.limit);
        // Page cache only raises the share, so memory.stat, which costs the
        // kernel several times the other reads, is read only when it may
        // decide. The inactive file pages stand early in it on v2; v1 gives the
        // group's own and then the totals of its subtree, near the end.
        if (*share < smallest) {
            char stat[4096];
            const auto inactive =
                statValue(level.stat.read(stat, sizeof stat),
                          version_ == CgroupVersion::V1 ? "total_inactive_file" : "inactive_file");
            // Without the figure no page cache counts as free: the share errs low.
            share = cgroupMemoryPercent(*usage, inactive.value_or(0), *level.limit);
        }
    }
    // Logs a failing usage file once; a later success clears the mark silently, so the next
    // failure is told again.
    if (!share != level.unreadable) {
        level.unreadable = !share;
        if (level.unreadable)
            tell("der Verbrauch der Gruppe " + level.name + " ist nicht lesbar; sie zählt nicht");
    }
    return share;
}

void CgroupLimits::tell(const std::string& text) const
{
    // The prefix tells task messages from memory messages, which share one log area.
    if (logDebugWanted(LogArea::Readings))
        logDebug(LogArea::Readings,
                 (resource_ == Resource::Tasks ? "Benutzerwert: " : "Systemwert: ") + text);
}

} // namespace kelvo
