/*
 * Turns the music's spectrum into sixteen bars that trail behind it. Each draw past the start time
 * reads the spectrum once, moves the stored levels and draws one quad per bar from the resulting
 * heights. The levels are the only state kept between frames, so how fast the bars move depends on
 * how often they are drawn, not on the show's clock.
 */
#include "show/spectrum_bars.h"

#include "engine/ortho_projection.h"
#include "sound/sound_system.h"

#include <GL/gl.h>

float spectrumLevels[kBarCount] = {};

void resetSpectrumLevels()
{
    for (float& level : spectrumLevels)
        level = 0.0f;
}

int barGain(int bar)
{
    // C++ division truncates toward zero, so bars 0 and 1 get 5 and bars 2
    // to 4 get 6.
    return 6 + (bar - 3) / 2;
}

void updateSpectrumLevels(const float* spectrum, float heights[kBarCount])
{
    for (int i = 0; i < kBarCount; ++i) {
        const float* band = spectrum + 4 * i;
        // With steady input the level settles at the plain sum: from 0 with a sum of 1 it goes
        // 0.2, 0.36, 0.488.
        const float level = (band[0] + band[1] + band[2] + band[3] + 4.0f * spectrumLevels[i]) * 0.2f;
        spectrumLevels[i] = level;
        float height = level * static_cast<float>(barGain(i));
        if (height > 16.0f)
            height = 16.0f;
        heights[i] = height;
    }
}

void drawSpectrumBars(int start, int now)
{
    if (now <= start)
        return;

    float heights[kBarCount];
    updateSpectrumLevels(soundSpectrum(), heights);

    pushOrtho(0, 16, 0, 16);
    glLoadIdentity();
    glDisable(GL_DEPTH_TEST);
    glBegin(GL_QUADS);
    for (int i = 0; i < kBarCount; ++i) {
        const float left = static_cast<float>(i);
        const float right = static_cast<float>(i + 1);
        glColor4f(0.0f, 1.0f, 0.0f, 1.0f);
        glVertex3f(left, 0.0f, 0.0f);
        glVertex3f(right, 0.0f, 0.0f);
        glColor4f(0.0f, 0.0f, 0.0f, 0.0f);
        glVertex3f(right, heights[i], 0.0f);
        glVertex3f(left, heights[i], 0.0f);
    }
    glEnd();
    popOrtho();
    glEnable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
}
