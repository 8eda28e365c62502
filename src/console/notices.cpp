#include "console/notices.h"

#include "console/console.h"
#include "console/program_end.h"
#include "console/prompts.h"
#include "console/text_util.h"

namespace korva {

void ConsoleNotices::show(const Notice& notice) {
    Console& console = CurrentConsole();
    if (notice.progress && !console.interaction().phaseLines) return;
    if (notice.beep) Beep();
    for (const std::string& line : notice.lines) console.writeLine(Printable(line));
    if (notice.waitForEnter) PressEnterToContinue(kExitFailedRun);
}

}  // namespace korva
