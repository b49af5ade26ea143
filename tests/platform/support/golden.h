#pragma once

// Comparing a screenshot with its golden picture in tests/data/golden/, pixel for pixel (alpha
// aside). When a change of the drawing is intended, regenerate the pictures (in the build
// folder):
//     MARVENTO_UPDATE_GOLDEN=1 ctest -R <test>
// and look at them before they are committed. A failing comparison leaves what was drawn in
// the build's test data as <name>.actual.png.

#include "platform/gdi/surface.h"

#include <string>

// Adds a test failure when the shot differs from the golden picture `name`; writes the golden
// picture instead under MARVENTO_UPDATE_GOLDEN=1.
void expect_golden(const platform::Surface& shot, const std::string& name);
