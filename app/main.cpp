// Program entry: read the command line, find the game's files (or verify a replay without a
// window, and stop there), make sure there is a display to show the game on, seed the random
// generator, read the settings, record the run into last.wdj and list attract mode's demos (or
// play back the file given with --replay), run the application window until it closes (its
// frames driven by the platform's frame loop), free it (which releases every resource and writes
// the high score and the settings back). An error that reaches this level, or one collected
// during shutdown, is shown in a message box and on stderr; the exit status is then 1. A bad
// command line prints the usage line and exits with status 2, without a window.
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "app/AttractMode.h"
#include "app/CommandLine.h"
#include "app/GameJournal.h"
#include "app/GamePaths.h"
#include "app/MainProgram.h"
#include "app/PageStatus.h"
#include "app/ReplayVerifier.h"
#include "app/Settings.h"
#include "game/Game.h"
#include "platform/base/FileStream.h"
#include "platform/base/FileSystem.h"
#include "platform/base/ProgramStart.h"
#include "platform/base/Random.h"
#include "platform/gpu/D3D9.h"
#include "platform/window/ErrorReport.h"
#include "platform/window/FrameLoop.h"
#include "platform/window/PageEvents.h"
#include "platform/window/Window.h"

namespace {

int ExitStatus = 0;

bool StepProgram() { return wendry::App->Step(); }

// The page was hidden: it may be closed next, and the game never hears of that.
void PageHidden() {
    std::string errors;
    wendry::KeepPlayerFiles(errors);
    if (!errors.empty()) std::fprintf(stderr, "%s\n", errors.c_str());
}

// What follows the last frame: the application object's destruction releases every resource and
// writes the high score and the settings back.
void EndProgram() {
    using namespace wendry;
    App->Finish();
    delete App;
    App = nullptr;
    FinishRecording();
    // Reported only now: a file that could not be written at shutdown cost nothing else.
    if (!ShutdownErrors.empty()) {
        ErrorReport::Show(ShutdownErrors);
        ExitStatus = 1;
    }
}

}  // namespace

int main(int argc, char** argv) {
    using namespace wendry;
    ConnectStandardOutput();
    FailWritesBeyondTheFileSizeLimit();
    const std::vector<std::string> arguments = ProgramArguments(argc, argv);
    std::vector<const char*> argumentTexts;
    for (const std::string& argument : arguments) argumentTexts.push_back(argument.c_str());
    CommandLine commandLine;
    try {
        commandLine = ParseCommandLine(int(argumentTexts.size()), argumentTexts.data());
    } catch (const UsageError& error) {
        std::fprintf(stderr, "wendry: %s\n%s\n", error.what(), UsageLine());
        return 2;
    }
    if (commandLine.ShowHelp) {
        std::fputs(HelpText().c_str(), stdout);
        return 0;
    }
    if (commandLine.ShowVersion) {
        std::printf("%s\n", VersionText().c_str());
        return 0;
    }
    try {
        const GamePaths paths = LocateGamePaths(CurrentPathEnvironment());
        SetGameFolder(Utf8Path(paths.GameFolder));
        if (commandLine.VerifyFile) return VerifyReplay(*commandLine.VerifyFile);
        // Before anything is written (the settings made from the installed default, the run's
        // lock, the recordings, the high score): a start with nowhere to show the game fails here.
        Window::StartVideo();
        PrepareGameFiles(paths);
        SettingsFileName = Utf8Path(paths.ConfigFile);
        if (!paths.Portable) DefaultSettingsFileName = Utf8Path(paths.DefaultConfig);
        HighScoreFileName = Utf8Path(paths.ScoreFile);
        // Only a cache: a replay uses it as well, and a start without it just compiles again.
        SetWendryProgramCacheFile(Utf8Path(paths.ProgramCache).c_str());

        Randomize();
        LoadSettings(SettingsFileName);
        App = new TTirraApp(AppCreate, AppProcess, AppDestroy);
        App->SetStepCallback(HandleHotkeys);  // the frames a fast-forward steps unseen
        if (commandLine.ReplayFile) {
            StartReplay(*App, *commandLine.ReplayFile);
        } else {
            // Before this run saves anything; a replay saves nothing and leaves the folder alone.
            RemoveInterruptedSaves(paths);
            StartRecording(*App, paths.ScoreFile.parent_path());
            FindDemos(paths.GameFolder / "data" / "demos");
        }
        SetPageHandlers(PageHidden, PageStatusText);
        App->Start(WindowWidth, WindowHeight);
        // Natively the loop returns once the program has ended; in a browser it returns at once
        // and the page's animation frames run the game, EndProgram after the last one.
        RunFrameLoop(StepProgram, EndProgram);
        return ExitStatus;
    } catch (const std::exception& error) {
        // The application object is not freed: its shutdown would run on half-made resources.
        ErrorReport::Show(error.what());
    } catch (...) {
        ErrorReport::Show("An unknown error ended the program.");
    }
    return 1;
}
