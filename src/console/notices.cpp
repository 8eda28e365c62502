/*
 * Shows a notice in a fixed order: bell, lines, wait for Enter. With phase lines off, a progress
 * notice is dropped whole, its bell and wait included.
 */
#include "console/notices.h"

#include "console/console.h"
#include "console/program_end.h"
#include "console/prompts.h"
#include "console/text_util.h"

namespace korva {

void ConsoleNotices::show(const Notice& notice) {
    Console& console = console_ != nullptr ? *console_ : CurrentConsole();
    if (notice.progress && !console.interaction().phaseLines) return;
    if (notice.beep) Beep(console);
    for (const std::string& line : notice.lines) console.writeLine(Printable(line));
    if (notice.waitForEnter) PressEnterToContinue(console, kExitFailedRun);
}

}  // namespace korva
