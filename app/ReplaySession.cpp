/*
 * Follows one journal as it plays. Begin resets the session and points it at the journal and its
 * first checkpoint. CompareCheckpoint, given each frame's digest, then walks the checkpoints in
 * order, counting matches and stopping at the first divergence. UncomparedCheckpoint and EndText
 * report what happened.
 */
#include "app/ReplaySession.h"

#include <cinttypes>
#include <cstdio>

namespace wendry {

ReplaySession CurrentReplay;

void ReplaySession::Begin(Kind kind, const InputJournal& journal, std::string_view path, End end) {
    // Fast-forward is the watcher's key, held or not whatever is played.
    const bool held = fastForward;
    Clear();
    fastForward = held;
    kind_ = kind;
    end_ = end;
    journal_ = &journal;
    path_ = path;
    cursor = InputJournal::Cursor(journal);
    nextCheckpoint_ = journal.checkpoints.begin();
}

void ReplaySession::Clear() { *this = ReplaySession(); }

std::optional<bool> ReplaySession::CompareCheckpoint(uint64_t frame, uint64_t digest) {
    if (!journal_ || divergedAt_) return std::nullopt;
    const InputJournal::CheckpointList& checkpoints = journal_->checkpoints;
    // Checkpoints earlier than frame were skipped, and only the first one is kept in passed_. With
    // checkpoints at 100 and 200, a call for 150 skips 100 and returns nothing, and a call for 200
    // compares.
    for (; nextCheckpoint_ != checkpoints.end() && nextCheckpoint_->frame < frame; ++nextCheckpoint_)
        if (!passed_) passed_ = nextCheckpoint_->frame;
    if (nextCheckpoint_ == checkpoints.end() || nextCheckpoint_->frame != frame) return std::nullopt;
    const bool same = nextCheckpoint_->digest == digest;
    ++nextCheckpoint_;
    if (same) {
        ++matched_;
    } else {
        divergedAt_ = frame;
        divergedText_ = "The replay diverged at frame " + std::to_string(frame) + ". Escape closes the window.";
        std::fprintf(stderr, "%s: the replay diverged at frame %" PRIu64 "\n", path_.c_str(), frame);
        std::fflush(stderr);
    }
    return same;
}

std::optional<uint64_t> ReplaySession::UncomparedCheckpoint() const {
    if (!journal_) return std::nullopt;
    if (passed_) return passed_;
    if (nextCheckpoint_ != journal_->checkpoints.end()) return nextCheckpoint_->frame;
    return std::nullopt;
}

std::string_view ReplaySession::EndText() const {
    return divergedAt_ ? std::string_view(divergedText_) : std::string_view(EndedText);
}

}  // namespace wendry
