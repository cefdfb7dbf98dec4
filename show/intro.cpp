#include "show/intro.h"

#include "engine/application.h"
#include "show/picture_fade.h"
#include "show/show.h"
#include "show/smoothing.h"
#include "show/spectrum_bars.h"
#include "show/word_effects.h"

#include <GL/gl.h>

#include <cstddef>

namespace {

// The intro's words stand only here: drawIntro draws them, and the show
// makes their glyphs from the same tables before it starts.

struct Phrase {
    int start;
    int hold;
    float fade;
    const char* text;
    float y;
};

struct TitleWord {
    const char* text;
    float y;
    float x;
};

constexpr TitleWord kTitleWords[] = {
    {"DUSKA", 9.0f, -3.0f},
    {"TARNIK", 2.5f, 3.0f},
};

// Date and place, one word every two seconds on the lower line.
constexpr Phrase kDateAndPlace[] = {
    {3700, 5, 100.0f, "22-24 September", -9.0f},
    {3900, 5, 100.0f, "2006", -9.0f},
    {4100, 5, 100.0f, "Horvalla", -9.0f},
    {4300, 5, 100.0f, "Zad Izo", -9.0f},
    {4500, 5, 100.0f, "Sweden", -9.0f},
};

// The phrases that lead into each picture, drawn over it.
constexpr Phrase kIntoPic4[] = {
    {2500, 50, 200.0f, "A new party,", 2.5f},
    {2550, 50, 200.0f, "same cold barn", -2.5f},
};
constexpr Phrase kIntoPic3[] = {
    {1700, 50, 200.0f, "The Grill will", 2.5f},
    {1750, 50, 200.0f, "be back!", -2.5f},
};
constexpr Phrase kIntoPic2[] = {
    {850, 50, 200.0f, "The Ghetto bin", 2.5f},
    {900, 50, 200.0f, "will burn again", -2.5f},
};
constexpr Phrase kIntoPic1[] = {
    {100, 50, 200.0f, "Late this summer", 0.0f},
};

template <std::size_t count>
void drawPhrases(const Phrase (&phrases)[count], int now)
{
    for (const Phrase& phrase : phrases)
        drawZoomWord(phrase.start, phrase.hold, phrase.fade, phrase.text, now, phrase.y);
}

template <std::size_t count>
void addPhrases(std::string& texts, const Phrase (&phrases)[count])
{
    for (const Phrase& phrase : phrases)
        texts += phrase.text;
}

}  // namespace

void drawIntro()
{
    const int now = theApplication->showTime;

    // The finale: the band picture under the two inverting title words, the
    // bars rising from 33 seconds on.
    drawPictureFade(3300, 850, 350, *pic5Texture, now);
    for (const TitleWord& word : kTitleWords)
        drawTitleWord(3300, 350.0f, 1300.0f, word.text, now, word.y, word.x, 0.001f);
    drawSpectrumBars(3300, now);

    setSmoothing(true);

    drawPhrases(kDateAndPlace, now);

    // The four pictures, each drawn before the phrases that lead into it.
    drawPictureFade(2750, 200, 150, *pic4Texture, now);
    drawPhrases(kIntoPic4, now);

    drawPictureFade(1950, 200, 150, *pic3Texture, now);
    drawPhrases(kIntoPic3, now);

    drawPictureFade(1150, 200, 150, *pic2Texture, now);
    drawPhrases(kIntoPic2, now);

    drawPictureFade(350, 200, 150, *pic1Texture, now);
    drawPhrases(kIntoPic1, now);

    setSmoothing(false);
}

std::string introPhrases()
{
    std::string texts;
    addPhrases(texts, kDateAndPlace);
    addPhrases(texts, kIntoPic4);
    addPhrases(texts, kIntoPic3);
    addPhrases(texts, kIntoPic2);
    addPhrases(texts, kIntoPic1);
    return texts;
}

std::string introTitleWords()
{
    std::string texts;
    for (const TitleWord& word : kTitleWords)
        texts += word.text;
    return texts;
}
