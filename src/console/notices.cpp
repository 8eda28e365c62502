/*
 * Plays a notice in order: bell, lines, then an optional wait, where end of input ends the
 * program.
 */
#include "console/notices.h"

#include "console/console.h"
#include "console/prompts.h"

namespace korva {

void ConsoleNotices::show(const Notice& notice) {
    if (notice.beep) Beep();
    Console& console = CurrentConsole();
    for (const std::string& line : notice.lines) console.writeLine(line);
    if (notice.waitForEnter) PressEnterToContinue();
}

}  // namespace korva
