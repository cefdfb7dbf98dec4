#include "show/intro.h"

#include "engine/application.h"
#include "show/picture_fade.h"
#include "show/show.h"
#include "show/smoothing.h"
#include "show/spectrum_bars.h"
#include "show/word_effects.h"

#include <GL/gl.h>

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <memory>

namespace {

// The intro's pictures and words stand only here: drawIntro draws them,
// introMoments lists when they begin, and the show makes their glyphs from
// the same tables before it starts.

struct Picture {
    int start;
    int hold;
    int fade;
    const char* name;
    const std::unique_ptr<Texture>* texture;
};

// The five pictures in the order they appear; the last, the band picture,
// covers only the top of the screen and ends the intro.
constexpr Picture kPictures[] = {
    {350, 200, 150, "PIC1", &pic1Texture},
    {1150, 200, 150, "PIC2", &pic2Texture},
    {1950, 200, 150, "PIC3", &pic3Texture},
    {2750, 200, 150, "PIC4", &pic4Texture},
    {3300, 850, 350, "PIC5", &pic5Texture},
};
constexpr int kBandPicture = static_cast<int>(std::size(kPictures)) - 1;

struct Phrase {
    int start;
    int hold;
    float fade;
    const char* text;
    float y;
    // The picture the phrase is drawn over, by its row in kPictures: the
    // one it leads into, and for the date and place the band picture they
    // follow.
    int over;
};

// The phrases in the order they appear: the lines that lead into each of
// the first four pictures, then date and place, one word every two seconds
// on the lower line.
constexpr Phrase kPhrases[] = {
    {100, 50, 200.0f, "Late this summer", 0.0f, 0},
    {850, 50, 200.0f, "The Ghetto bin", 2.5f, 1},
    {900, 50, 200.0f, "will burn again", -2.5f, 1},
    {1700, 50, 200.0f, "The Grill will", 2.5f, 2},
    {1750, 50, 200.0f, "be back!", -2.5f, 2},
    {2500, 50, 200.0f, "A new party,", 2.5f, 3},
    {2550, 50, 200.0f, "same cold barn", -2.5f, 3},
    {3700, 5, 100.0f, "22-24 September", -9.0f, kBandPicture},
    {3900, 5, 100.0f, "2006", -9.0f, kBandPicture},
    {4100, 5, 100.0f, "Horvalla", -9.0f, kBandPicture},
    {4300, 5, 100.0f, "Zad Izo", -9.0f, kBandPicture},
    {4500, 5, 100.0f, "Sweden", -9.0f, kBandPicture},
};

struct TitleWord {
    const char* text;
    float y;
    float x;
};

// Over the band picture from its start.
constexpr TitleWord kTitleWords[] = {
    {"DUSKA", 9.0f, -3.0f},
    {"TARNIK", 2.5f, 3.0f},
};

void drawPicture(const Picture& picture, int now)
{
    drawPictureFade(picture.start, picture.hold, picture.fade, **picture.texture, now);
}

// In the order they appear, so lines that cross blend as they always have.
void drawPhrasesOver(int picture, int now)
{
    for (const Phrase& phrase : kPhrases) {
        if (phrase.over == picture)
            drawZoomWord(phrase.start, phrase.hold, phrase.fade, phrase.text, now, phrase.y);
    }
}

}  // namespace

void drawIntro()
{
    const int now = theApplication->showTime;

    // The finale first, without smoothing: the band picture under the two
    // inverting title words, the bars rising from its start on.
    const Picture& band = kPictures[kBandPicture];
    drawPicture(band, now);
    for (const TitleWord& word : kTitleWords)
        drawTitleWord(band.start, 350.0f, 1300.0f, word.text, now, word.y, word.x, 0.001f);
    drawSpectrumBars(band.start, now);

    setSmoothing(true);

    drawPhrasesOver(kBandPicture, now);

    // Then back in time: each picture under the phrases that lead into it,
    // a later picture under the phrases of an earlier one.
    for (int picture = kBandPicture - 1; picture >= 0; --picture) {
        drawPicture(kPictures[picture], now);
        drawPhrasesOver(picture, now);
    }

    setSmoothing(false);
}

std::vector<IntroMoment> introMoments()
{
    std::vector<IntroMoment> moments;
    for (const Picture& picture : kPictures)
        moments.push_back({picture.start, picture.name});
    for (const Phrase& phrase : kPhrases)
        moments.push_back({phrase.start, phrase.text});
    std::stable_sort(moments.begin(), moments.end(),
                     [](const IntroMoment& a, const IntroMoment& b) { return a.at < b.at; });
    return moments;
}

std::string introPhrases()
{
    std::string texts;
    for (const Phrase& phrase : kPhrases)
        texts += phrase.text;
    return texts;
}

std::string introTitleWords()
{
    std::string texts;
    for (const TitleWord& word : kTitleWords)
        texts += word.text;
    return texts;
}
