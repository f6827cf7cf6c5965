// replay_info: what a recording holds, for bug reports and for the tests.
//
//   replay_info FILE    the build that recorded it, its game-logic version, the clock, how many
//                       frames, messages and checkpoints, and whether it is complete or where it
//                       was cut short, and how often each of the game's actions was pressed.
//                       Exit status 1, with the reason, when it cannot be read.
//   replay_info --clock one reading of the clock the game records (counts, counts per second), so
//                       a script can say how far a recording got compared with "now"
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <exception>

#include "game/GameLogicVersion.h"
#include "platform/window/InputBindings.h"
#include "platform/window/JournalReader.h"
#include "platform/window/PerfCounter.h"

using namespace wendry;

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: replay_info FILE | replay_info --clock\n");
        return 2;
    }
    if (!std::strcmp(argv[1], "--clock")) {
        std::printf("%" PRId64 " %" PRId64 "\n", PerfCounter::Now(), PerfCounter::Frequency());
        return 0;
    }
    try {
        const InputJournal journal = JournalReader::Read(argv[1], GameLogicVersion);
        int64_t first = 0, last = 0;
        uint64_t readings = 0, messages = 0;
        uint64_t presses[ActionCount] = {};
        for (InputJournal::Cursor cursor(journal); !cursor.AtEnd(); cursor.Advance()) {
            const InputJournal::Entry& entry = cursor.Peek();
            if (!entry.isCounter) {
                ++messages;
                const WindowMessage& m = entry.message;
                const bool repeat = (m.lParam >> 30) & 1;
                for (int a = 0; a < ActionCount; ++a)
                    presses[a] += m.message == WM_KEYDOWN && !repeat && m.wParam == ActionCode(Action(a));
                continue;
            }
            if (readings++ == 0) first = entry.counter;
            last = entry.counter;
        }
        std::printf("recorded by: %s\n", journal.buildId.c_str());
        std::printf("game logic: %u\n", static_cast<unsigned>(GameLogicVersion));
        std::printf("clock: %" PRId64 " counts a second\n", journal.frequency);
        std::printf("first reading: %" PRId64 "\n", first);
        std::printf("last reading: %" PRId64 "\n", last);
        std::printf("length: %.3f s\n", static_cast<double>(last - first) / static_cast<double>(journal.frequency));
        std::printf("clock readings: %" PRIu64 "\n", readings);
        std::printf("messages: %" PRIu64 "\n", messages);
        std::printf("checkpoints: %zu\n", journal.checkpoints.size());
        for (int a = 0; a < ActionCount; ++a) {
            const std::string_view name = ActionName(Action(a));
            std::printf("%.*s presses: %" PRIu64 "\n", static_cast<int>(name.size()), name.data(), presses[a]);
        }
        std::printf("state: %s\n", journal.cutShort.empty() ? "complete" : journal.cutShort.c_str());
    } catch (const std::exception& error) {
        std::fprintf(stderr, "replay_info: %s\n", error.what());
        return 1;
    }
    return 0;
}
