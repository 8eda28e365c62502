#include "console/prompts.h"

// Placeholder until the field editor is built: the value is accepted as presented.
namespace korva {

void EditField(std::string_view, std::string&) {}

bool FilePrompt(std::string_view, std::string& name, bool& changed) {
    changed = false;
    if (name.empty()) name = "*";
    return true;
}

}  // namespace korva
