#pragma once
// A recording of everything outside the program that a run of the frame loop consumed: the
// window messages in the order they were dispatched and every reading of the performance
// counter, interleaved as they happened. Replaying it through the application gives the same
// ElapsedMs, DeltaTime and key tables frame for frame, so a game can be re-run exactly in a
// test or a benchmark (with the random generator seeded the same way, which a recorded value
// can carry). The journal file (JournalWriter / JournalReader) holds the same content.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/window/InputRecorder.h"
#include "platform/window/WindowMessage.h"

namespace wendry {

class InputJournal : public InputRecorder {
public:
    struct Entry {
        bool isCounter = false;
        WindowMessage message;  // when !isCounter
        int64_t counter = 0;    // when isCounter
    };
    struct Value {
        uint32_t id = 0;
        uint64_t value = 0;
    };

    int64_t frequency = 0;
    std::vector<Entry> entries;
    std::vector<Value> values;

    void AddFrequency(int64_t countsPerSecond) override { frequency = countsPerSecond; }
    void AddMessage(const WindowMessage& message) override { entries.push_back({false, message, 0}); }
    void AddCounter(int64_t value) override { entries.push_back({true, {}, value}); }
    void AddValue(uint32_t id, uint64_t value) override { values.push_back({id, value}); }
    // The value last recorded under id, if any.
    std::optional<uint64_t> FindValue(uint32_t id) const;

    // Text form, one entry a line: "F <frequency>", "V <id> <value>", "M <message> <wParam> <lParam>", "C <value>".
    void Save(const std::string& path) const;
    static InputJournal Load(const std::string& path);  // throws FileError naming the file
};

}  // namespace wendry
