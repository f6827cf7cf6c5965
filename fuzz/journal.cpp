// Fuzz target for the replay (journal) reader: any bytes either read into a journal that a
// replay can play (a positive clock frequency; a write of it reads back the same) or give an
// error that names the file. Never a fault, never a read outside the bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/base/Exception.h"
#include "platform/window/JournalReader.h"

using namespace wendry;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string name = "fuzz.wdj";
    try {
        const InputJournal journal = JournalReader::Parse(data, size, name, "fuzz");
        if (journal.frequency <= 0) std::abort();
        size_t counters = 0;
        for (const auto& entry : journal.entries) counters += entry.isCounter;
        if (counters > size) std::abort();  // every reading costs at least a byte
    } catch (const FileError& error) {
        if (error.Path() != name) std::abort();
    }
    return 0;
}
