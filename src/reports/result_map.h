#pragma once
// The map: one self-contained HTML page (inline SVG, CSS and a little script, nothing fetched
// from anywhere) that draws the move orders into the key line as a graph with one column per
// halfmove, the key line's positions as its spine with small boards, the variations as paths
// as wide as their games and the departures as stubs coloured by the side that left. The
// page holds the JSON result it was drawn from, and every number it draws is one of its
// values.

#include <string>

#include "reports/analysis_model.h"

namespace korva {

// The page for the model; json is the model's ResultJsonText, held by the page byte for byte
// (with "</" written "<\/").
std::string ResultMapPage(const AnalysisModel& model, const std::string& json);

}  // namespace korva
