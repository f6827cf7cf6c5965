#pragma once
// A recording being watched: a file given with --replay, or a demo that attract mode plays inside
// a live run. One session at a time. It holds where the frame loop stands in the journal, the
// watcher's pause and fast-forward, how far the world has been checked against the recorded
// checkpoints, and what the screen says once it has ended.
//
// The journal belongs to the caller and must outlive the session.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/window/InputJournal.h"

namespace wendry {

class ReplaySession {
public:
    // A replay the player asked for, or a journal played between two moments of a live run.
    enum class Kind : uint8_t { None, Replay, Interlude };
    // At the journal's end: quit (tests, benchmarks, verification) or hold the last frame.
    enum class End : uint8_t { Quit, Hold };

    void Begin(Kind kind, const InputJournal& journal, std::string_view path, End end);
    // Back to no session: a live run.
    void Clear();

    Kind kind() const { return kind_; }
    bool Active() const { return kind_ != Kind::None; }
    bool IsReplay() const { return kind_ == Kind::Replay; }
    bool IsInterlude() const { return kind_ == Kind::Interlude; }
    End endMode() const { return end_; }
    const InputJournal* journal() const { return journal_; }
    const std::string& path() const { return path_; }

    // Where the frame loop stands in the journal.
    InputJournal::Cursor cursor;
    // Set once the journal has played its last frame (or a close, or a divergence, ended it
    // early); the game's step then stops.
    bool ended = false;
    // Set while the watcher holds the replay still (P); no message and no clock reading is
    // consumed meanwhile.
    bool paused = false;
    // Set while fast-forward is held (for the screen).
    bool fastForward = false;

    // Whether the world's digest after a frame matches the checkpoint recorded for it: nullopt
    // when the journal holds none for that frame. A mismatch is noted once (DivergedAt), on
    // stderr with the journal's name, and on screen (EndText).
    std::optional<bool> CompareCheckpoint(uint64_t frame, uint64_t digest);
    std::optional<uint64_t> DivergedAt() const { return divergedAt_; }
    uint64_t CheckpointsMatched() const { return matched_; }
    uint64_t CheckpointCount() const { return journal_ ? journal_->checkpoints.size() : 0; }
    // The first checkpoint of the file the replay has not compared (gone past, or not reached
    // yet); none once every one has been.
    std::optional<uint64_t> UncomparedCheckpoint() const;

    // What the screen says once a replay has ended, and stdout when it has (the divergence
    // itself went to stderr).
    static constexpr char EndedText[] = "The replay ended. Escape closes the window.";
    std::string_view EndText() const;

private:
    Kind kind_ = Kind::None;
    End end_ = End::Quit;
    const InputJournal* journal_ = nullptr;
    std::string path_;
    InputJournal::CheckpointList::Iterator nextCheckpoint_;
    std::optional<uint64_t> passed_;
    uint64_t matched_ = 0;
    std::optional<uint64_t> divergedAt_;
    std::string divergedText_;
};

// The session the frame loop plays from; inactive in a live run.
extern ReplaySession CurrentReplay;

}  // namespace wendry
