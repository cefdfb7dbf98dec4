#pragma once

// Switches point, line and polygon smoothing on or off together, in that
// order.
void setSmoothing(bool on);
