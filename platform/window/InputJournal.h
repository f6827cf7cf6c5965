#pragma once
// A recording of everything outside the program that a run of the frame loop consumed: the
// window messages in the order they were dispatched and every reading of the performance
// counter, interleaved as they happened. Replaying it through the application gives the same
// ElapsedMs, DeltaTime and key tables frame for frame, so a game can be re-run exactly in a
// test or a benchmark (with the random generator seeded the same way).
#include <cstdint>
#include <string>
#include <vector>

#include "platform/window/WindowMessage.h"

namespace wendry {

class InputJournal {
public:
    struct Entry {
        bool isCounter = false;
        WindowMessage message;  // when !isCounter
        int64_t counter = 0;    // when isCounter
    };

    int64_t frequency = 0;
    std::vector<Entry> entries;

    void AddMessage(const WindowMessage& message) { entries.push_back({false, message, 0}); }
    void AddCounter(int64_t value) { entries.push_back({true, {}, value}); }

    // Text form, one entry a line: "F <frequency>", "M <message> <wParam> <lParam>", "C <value>".
    void Save(const std::string& path) const;
    static InputJournal Load(const std::string& path);  // throws FileError naming the file
};

}  // namespace wendry
