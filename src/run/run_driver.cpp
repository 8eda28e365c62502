/*
 * Runs the program on a given console and turns the way it ends into an exit code. RunProgram
 * binds the console before anything else, since the banner and the closing prompts get theirs
 * through CurrentConsole. An ending travels as a ProgramEnd exception, which unwinds to RunProgram
 * from however deep it was raised.
 */
#include "run/run_driver.h"

#include "console/console.h"
#include "console/program_end.h"
#include "console/prompts.h"
#include "console/text_util.h"
#include "settings/settings.h"
#include "settings/settings_menu.h"

namespace korva {

namespace {

const std::string kMargin(11, ' ');

}  // namespace

void ShowBanner() {
    Console& console = CurrentConsole();
    console.writeLine();
    console.writeLine(kMargin + "                 " + "KORVA");
    console.writeLine(kMargin + "              Version " + "1.5.1");
    console.writeLine(kMargin + "           Repertoire Analyis");
    console.writeLine();
    console.writeLine(kMargin + std::string(42, '_'));
}

void TerminateRun(const RunErrors& errors) {
    Console& console = CurrentConsole();
    console.writeLine();
    console.writeLine(" " + errors.errorText);
    if (!errors.errorDetail.empty()) console.writeLine(" " + errors.errorDetail);
    console.writeLine();
    console.write(" Program Terminating. Press Enter... ");
    console.flush();
    // The answer is discarded: the read keeps the message on screen until Enter is pressed. The
    // exit code goes along so that the failure is still reported if the program ends inside the
    // read.
    ReadAnswer(kMaxText, kExitFailedRun);
    EndProgram(kExitFailedRun, WindowEnd::Closed);
}

void RunAnalysis() {
    Console& console = CurrentConsole();
    SetUpConsole();
    ShowBanner();

    Settings settings;
    LoadOrBuildSettings(settings);

    RunErrors errors;

    // The phases of the run follow here.

    console.writeLine();
    console.write(" Done... ");
    console.flush();
    ReadAnswer(kMaxText, kExitNormal);
    QuitProgram();
}

int RunProgram(Console& console) {
    ConsoleBinding binding(console);
    try {
        RunAnalysis();
    } catch (const ProgramEnd& end) {
        // Output still waiting goes out before the window's state changes.
        console.flush();
        if (end.window == WindowEnd::Closed) {
            console.restoreTitle();
        } else {
            console.markInactive();
        }
        return end.exitCode;
    }
    return kExitNormal;
}

}  // namespace korva
