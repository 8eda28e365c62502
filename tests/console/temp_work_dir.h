#pragma once
// The temporary working folder now lives with the other shared test helpers.
#include "support/temp_work_dir.h"
