#include "show/intro.h"

#include "engine/application.h"
#include "show/picture_fade.h"
#include "show/show.h"
#include "show/smoothing.h"
#include "show/spectrum_bars.h"
#include "show/word_effects.h"

#include <GL/gl.h>

void drawIntro()
{
    const int now = theApplication->showTime;

    // The finale: the band picture under the two inverting title words, the
    // bars rising from 33 seconds on.
    drawPictureFade(3300, 850, 350, *pic5Texture, now);
    drawTitleWord(3300, 350.0f, 1300.0f, "DUSKA", now, 9.0f, -3.0f, 0.001f);
    drawTitleWord(3300, 350.0f, 1300.0f, "TARNIK", now, 2.5f, 3.0f, 0.001f);
    drawSpectrumBars(3300, now);

    setSmoothing(true);

    // Date and place, one word every two seconds on the lower line.
    drawZoomWord(3700, 5, 100.0f, "22-24 September", now, -9.0f);
    drawZoomWord(3900, 5, 100.0f, "2006", now, -9.0f);
    drawZoomWord(4100, 5, 100.0f, "Horvalla", now, -9.0f);
    drawZoomWord(4300, 5, 100.0f, "Zad Izo", now, -9.0f);
    drawZoomWord(4500, 5, 100.0f, "Sweden", now, -9.0f);

    // The four pictures, each drawn before the phrases that lead into it.
    drawPictureFade(2750, 200, 150, *pic4Texture, now);
    drawZoomWord(2500, 50, 200.0f, "A new party,", now, 2.5f);
    drawZoomWord(2550, 50, 200.0f, "same cold barn", now, -2.5f);

    drawPictureFade(1950, 200, 150, *pic3Texture, now);
    drawZoomWord(1700, 50, 200.0f, "The Grill will", now, 2.5f);
    drawZoomWord(1750, 50, 200.0f, "be back!", now, -2.5f);

    drawPictureFade(1150, 200, 150, *pic2Texture, now);
    drawZoomWord(850, 50, 200.0f, "The Ghetto bin", now, 2.5f);
    drawZoomWord(900, 50, 200.0f, "will burn again", now, -2.5f);

    drawPictureFade(350, 200, 150, *pic1Texture, now);
    drawZoomWord(100, 50, 200.0f, "Late this summer", now, 0.0f);

    setSmoothing(false);
}
