/*
 * Holds the current console in one global pointer, which nested bindings must restore in reverse
 * order.
 */
#include "console/console.h"

#include "console/terminal_console.h"

namespace korva {

namespace {
Console* g_current = nullptr;
}

Console& CurrentConsole() {
    if (g_current == nullptr) {
        // Built only when first asked for with nothing bound.
        static TerminalConsole fallback;
        return fallback;
    }
    return *g_current;
}

ConsoleBinding::ConsoleBinding(Console& console) : previous_(g_current) {
    g_current = &console;
}

ConsoleBinding::~ConsoleBinding() {
    g_current = previous_;
}

}  // namespace korva
