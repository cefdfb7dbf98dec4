#pragma once

constexpr int kBarCount = 16;

// Each bar's smoothed level, before its gain. Carried from frame to frame and
// from the intro into the page reader.
extern float spectrumLevels[kBarCount];

void resetSpectrumLevels();

// The gain of bar i: the higher bands are weaker, so they get more.
int barGain(int bar);

// Moves every level a fifth of the way toward the sum of its four spectrum
// values (spectrum must hold at least 64) and gives the bars' heights in
// screen sixteenths, clamped to the screen. The stored levels are not clamped.
void updateSpectrumLevels(const float* spectrum, float heights[kBarCount]);

// Sixteen bars across the screen, green at the bottom fading to nothing,
// from the music's spectrum. Nothing at all happens until now > start. Sets
// no blend function of its own: the bars blend with whatever is in force.
void drawSpectrumBars(int start, int now);
