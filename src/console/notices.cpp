#include "console/notices.h"

#include "console/console.h"
#include "console/prompts.h"

namespace korva {

void ConsoleNotices::show(const Notice& notice) {
    Console& console = CurrentConsole();
    if (notice.progress && !console.interaction().phaseLines) return;
    if (notice.beep) Beep();
    for (const std::string& line : notice.lines) console.writeLine(line);
    if (notice.waitForEnter) PressEnterToContinue();
}

}  // namespace korva
