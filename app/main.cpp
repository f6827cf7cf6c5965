// Program entry: seed the random generator, read the settings, run the application window until
// it closes, free it (which releases every resource and writes the high score and the settings
// back). An error that reaches this level, or one collected during shutdown, is shown in a
// message box and on stderr; the exit status is then 1.
#include <exception>

#include "app/MainProgram.h"
#include "app/Settings.h"
#include "platform/base/Random.h"
#include "platform/window/ErrorReport.h"

int main() {
    using namespace wendry;
    try {
        Randomize();
        LoadSettings("config.ini");
        App = new TTirraApp(AppCreate, AppProcess, AppDestroy);
        App->Run(WindowWidth, WindowHeight);
        delete App;
        App = nullptr;
        // Reported only now: a file that could not be written at shutdown cost nothing else.
        if (!ShutdownErrors.empty()) {
            ErrorReport::Show(ShutdownErrors);
            return 1;
        }
        return 0;
    } catch (const std::exception& error) {
        // The application object is not freed: its shutdown would run on half-made resources.
        ErrorReport::Show(error.what());
    } catch (...) {
        ErrorReport::Show("An unknown error ended the program.");
    }
    return 1;
}
