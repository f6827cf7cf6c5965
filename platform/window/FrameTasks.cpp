// The tasks run before every frame (see FrameLoop.h), the same on every system.
#include <algorithm>
#include <vector>

#include "platform/window/FrameLoop.h"

namespace wendry {
namespace {
std::vector<FrameTask>& Tasks() {
    static std::vector<FrameTask> tasks;
    return tasks;
}
}  // namespace

void AddFrameTask(FrameTask task) {
    std::vector<FrameTask>& tasks = Tasks();
    if (task && std::find(tasks.begin(), tasks.end(), task) == tasks.end()) tasks.push_back(task);
}

void RunFrameTasks() {
    for (const FrameTask task : Tasks()) task();
}

}  // namespace wendry
