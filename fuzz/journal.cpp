// Fuzz target for the replay (journal) reader: any bytes either give an error that names the
// file, or a journal that survives a round trip: written out again by the game's own writer,
// it reads back with the same frequency, values, checkpoints and entries, complete this time.
// Never a fault, never a read outside the bytes.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/base/Exception.h"
#include "platform/window/JournalReader.h"
#include "platform/window/JournalWriter.h"

using namespace wendry;

namespace {

constexpr uint16_t Logic = 1;

bool SameEntries(const std::vector<InputJournal::Entry>& a, const std::vector<InputJournal::Entry>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i].isCounter != b[i].isCounter) return false;
        if (a[i].isCounter ? a[i].counter != b[i].counter
                           : (a[i].message.message != b[i].message.message || a[i].message.wParam != b[i].message.wParam ||
                              a[i].message.lParam != b[i].message.lParam))
            return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string name = "fuzz.wdj";
    static const std::string copy = "/tmp/wendry-fuzz-journal-" + std::to_string(getpid()) + ".wdj";
    InputJournal journal;
    try {
        journal = JournalReader::Parse(data, size, name, Logic);
    } catch (const FileError& error) {
        if (error.Path() != name) std::abort();
        return 0;
    }
    const std::vector<InputJournal::Entry> entries = journal.Entries();
    if (entries.size() != journal.EntryCount()) std::abort();  // the encoded stream walks to its end

    JournalWriter writer;
    if (!writer.Open(copy, Logic, journal.buildId)) return 0;
    writer.AddFrequency(journal.frequency);
    for (const auto& v : journal.values) writer.AddValue(v.id, v.value);
    for (const auto& e : entries) e.isCounter ? writer.AddCounter(e.counter) : writer.AddMessage(e.message);
    for (const auto& c : journal.checkpoints) writer.AddCheckpoint(c.frame, c.digest);
    writer.Finish();
    if (writer.Failed()) return 0;  // a full /tmp is no finding
    const InputJournal again = JournalReader::Read(copy, Logic);
    std::remove(copy.c_str());
    if (again.frequency != journal.frequency || again.buildId != journal.buildId || !again.cutShort.empty()) std::abort();
    if (again.values.size() != journal.values.size() || again.checkpoints.size() != journal.checkpoints.size()) std::abort();
    for (size_t i = 0; i < journal.values.size(); ++i)
        if (again.values[i].id != journal.values[i].id || again.values[i].value != journal.values[i].value) std::abort();
    const auto checkpoints = journal.checkpoints.Decoded(), checkpointsAgain = again.checkpoints.Decoded();
    for (size_t i = 0; i < checkpoints.size(); ++i)
        if (checkpointsAgain[i].frame != checkpoints[i].frame || checkpointsAgain[i].digest != checkpoints[i].digest)
            std::abort();
    if (!SameEntries(again.Entries(), entries)) std::abort();
    return 0;
}
