// The in-memory journal's entry stream, in the journal file's own record encoding.
#include "platform/window/InputJournal.h"

#include "platform/window/JournalFormat.h"

namespace wendry {

void InputJournal::AddMessage(const WindowMessage& message) {
    uint8_t record[journal::MaxRecordSize];
    uint8_t* out = record;
    *out++ = journal::TagMessage;
    out = journal::PutUnsigned(out, message.message);
    out = journal::PutUnsigned(out, message.wParam);
    out = journal::PutSigned(out, message.lParam);
    stream_.insert(stream_.end(), record, out);
    ++entryCount_;
}

void InputJournal::AddCounter(int64_t value) {
    uint8_t record[journal::MaxRecordSize];
    uint8_t* out = record;
    *out++ = journal::TagCounter;
    // Wrapping difference: any two readings give a difference that adds back exactly.
    out = journal::PutSigned(out, static_cast<int64_t>(static_cast<uint64_t>(value) - static_cast<uint64_t>(lastCounter_)));
    lastCounter_ = value;
    stream_.insert(stream_.end(), record, out);
    ++entryCount_;
}

void InputJournal::Cursor::Decode() {
    valid_ = false;
    if (!journal_ || position_ >= journal_->stream_.size()) return;
    const uint8_t* begin = journal_->stream_.data();
    journal::Decoder in(begin + position_, begin + journal_->stream_.size());
    // The stream holds only what AddCounter and AddMessage encoded; a record that does not
    // decode ends the walk rather than being guessed at.
    uint8_t tag = 0;
    if (!in.Byte(tag)) return;
    if (tag == journal::TagCounter) {
        int64_t delta = 0;
        if (!in.Signed(delta)) return;
        counter_ = static_cast<int64_t>(static_cast<uint64_t>(counter_) + static_cast<uint64_t>(delta));
        entry_ = {true, {}, counter_};
    } else if (tag == journal::TagMessage) {
        uint64_t message = 0;
        WindowMessage m;
        if (!in.Unsigned(message) || !in.Unsigned(m.wParam) || !in.Signed(m.lParam)) return;
        m.message = static_cast<uint32_t>(message);
        entry_ = {false, m, 0};
    } else {
        return;
    }
    position_ = static_cast<size_t>(in.Position() - begin);
    valid_ = true;
}

void InputJournal::CheckpointList::Add(uint64_t frame, uint64_t digest) {
    uint8_t record[2 * journal::MaxVarint];
    // Wrapping difference: frames in any order decode exactly; increasing ones stay short.
    uint8_t* out = journal::PutUnsigned(record, frame - lastFrame_);
    out = journal::PutUnsigned(out, digest);
    bytes_.insert(bytes_.end(), record, out);
    lastFrame_ = frame;
    ++count_;
}

std::vector<InputJournal::Checkpoint> InputJournal::CheckpointList::Decoded() const {
    std::vector<Checkpoint> all;
    all.reserve(count_);
    for (const Checkpoint& c : *this) all.push_back(c);
    return all;
}

InputJournal::CheckpointList::Iterator::Iterator(const std::vector<uint8_t>& bytes, size_t position, uint64_t frameBefore)
    : bytes_(&bytes), position_(position) {
    if (AtEnd()) return;
    journal::Decoder in(bytes.data() + position, bytes.data() + bytes.size());
    uint64_t step = 0;
    // Only Add wrote these bytes; should they not decode all the same, the walk ends there.
    if (!in.Unsigned(step) || !in.Unsigned(current_.digest)) {
        position_ = bytes.size();
        return;
    }
    current_.frame = frameBefore + step;
    next_ = static_cast<size_t>(in.Position() - bytes.data());
}

InputJournal::CheckpointList::Iterator& InputJournal::CheckpointList::Iterator::operator++() {
    if (!AtEnd()) *this = Iterator(*bytes_, next_, current_.frame);
    return *this;
}

std::vector<InputJournal::Entry> InputJournal::Entries() const {
    std::vector<Entry> entries;
    entries.reserve(entryCount_);
    for (Cursor cursor(*this); !cursor.AtEnd(); cursor.Advance()) entries.push_back(cursor.Peek());
    return entries;
}

std::optional<uint64_t> InputJournal::FindValue(uint32_t id) const {
    for (auto it = values.rbegin(); it != values.rend(); ++it)
        if (it->id == id) return it->value;
    return std::nullopt;
}

}  // namespace wendry
