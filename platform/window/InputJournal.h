#pragma once
// A recording of everything outside the program that a run of the frame loop consumed: the
// window messages in the order they were dispatched and every reading of the performance
// counter, interleaved as they happened. Replaying it through the application gives the same
// ElapsedMs, DeltaTime and key tables frame for frame, so a game can be re-run exactly in a
// test or a benchmark (with the random generator seeded the same way, which a recorded value
// can carry). The journal file (JournalWriter / JournalReader) holds the same content.
//
// The entries and the checkpoints are kept in the file's own compact encoding, not as one
// structure each: a journal read from a file takes about the file's size in memory, whatever the
// file holds, and a Cursor (an Iterator for the checkpoints) decodes them one at a time as a
// replay consumes them.
#include <cstddef>
#include <cstdint>
#include <iterator>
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
    struct Checkpoint {
        uint64_t frame = 0;
        uint64_t digest = 0;
    };

    // Walks the entries in order.
    class Cursor {
    public:
        Cursor() = default;
        explicit Cursor(const InputJournal& journal) : journal_(&journal) { Decode(); }
        bool AtEnd() const { return !valid_; }
        const Entry& Peek() const { return entry_; }  // only when !AtEnd()
        void Advance() { Decode(); }
        void SkipToEnd() { valid_ = false; }

    private:
        void Decode();
        const InputJournal* journal_ = nullptr;
        size_t position_ = 0;
        int64_t counter_ = 0;
        bool valid_ = false;
        Entry entry_;
    };

    // The checkpoints in the order added (a file's in increasing frames), each kept as two
    // varints: the difference from the frame before and the digest. A structure each would take
    // 16 bytes for a record that can be 4 bytes long in a file.
    class CheckpointList {
    public:
        class Iterator {
        public:
            using iterator_category = std::forward_iterator_tag;
            using value_type = Checkpoint;
            using difference_type = std::ptrdiff_t;
            using pointer = const Checkpoint*;
            using reference = const Checkpoint&;

            Iterator() = default;
            const Checkpoint& operator*() const { return current_; }
            const Checkpoint* operator->() const { return &current_; }
            Iterator& operator++();
            Iterator operator++(int) {
                Iterator before = *this;
                ++*this;
                return before;
            }
            // Iterators of one list compare by position; a default one is the end of any list.
            bool operator==(const Iterator& other) const { return AtEnd() == other.AtEnd() && (AtEnd() || position_ == other.position_); }

        private:
            friend class CheckpointList;
            Iterator(const std::vector<uint8_t>& bytes, size_t position, uint64_t frameBefore);
            bool AtEnd() const { return !bytes_ || position_ >= bytes_->size(); }
            const std::vector<uint8_t>* bytes_ = nullptr;
            size_t position_ = 0;
            size_t next_ = 0;
            Checkpoint current_;
        };

        void Add(uint64_t frame, uint64_t digest);
        size_t size() const { return count_; }
        bool empty() const { return count_ == 0; }
        uint64_t LastFrame() const { return lastFrame_; }  // only when !empty()
        Iterator begin() const { return Iterator(bytes_, 0, 0); }
        Iterator end() const { return Iterator(); }
        // Every checkpoint decoded at once, for tests and tools.
        std::vector<Checkpoint> Decoded() const;

    private:
        std::vector<uint8_t> bytes_;
        size_t count_ = 0;
        uint64_t lastFrame_ = 0;
    };

    int64_t frequency = 0;
    std::vector<Value> values;
    CheckpointList checkpoints;
    // For a journal read from a file: the program that wrote it, and, when the file was cut short
    // (its writer never finished), one line saying where; empty for a complete file.
    std::string buildId;
    std::string cutShort;

    void AddFrequency(int64_t countsPerSecond) override { frequency = countsPerSecond; }
    void AddMessage(const WindowMessage& message) override;
    void AddCounter(int64_t value) override;
    void AddValue(uint32_t id, uint64_t value) override { values.push_back({id, value}); }
    void AddCheckpoint(uint64_t frame, uint64_t digest) override { checkpoints.Add(frame, digest); }
    // The value last recorded under id, if any.
    std::optional<uint64_t> FindValue(uint32_t id) const;

    size_t EntryCount() const { return entryCount_; }
    // The entries' bytes in the file's record encoding, without the file's framing around them.
    size_t EncodedSize() const { return stream_.size(); }
    // Every entry decoded at once, for tests and tools.
    std::vector<Entry> Entries() const;

private:
    std::vector<uint8_t> stream_;  // counter and message records, encoded as in the file
    int64_t lastCounter_ = 0;
    size_t entryCount_ = 0;
};

}  // namespace wendry
