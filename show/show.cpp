#include "show/show.h"

#include "engine/application.h"
#include "media/music_player.h"
#include "platform/font_lookup.h"
#include "show/intro.h"
#include "show/page_texts.h"
#include "show/reader.h"
#include "show/spectrum_bars.h"

#include <GL/gl.h>

#include <algorithm>
#include <iterator>
#include <string>

std::unique_ptr<TextObject> regularText;
std::unique_ptr<TextObject> boldText;
std::unique_ptr<Texture> pic1Texture;
std::unique_ptr<Texture> pic2Texture;
std::unique_ptr<Texture> pic3Texture;
std::unique_ptr<Texture> pic4Texture;
std::unique_ptr<Texture> pic5Texture;
std::unique_ptr<Texture> backdropTexture;

std::int32_t pageIndex = 0;
std::int32_t pageStart = kReaderStart;
std::int32_t leaveStart = 0;
bool leaveRequested = false;
bool spaceArmed = false;

namespace {

constexpr int kSpace = 32;

// Makes the glyph of every character the show draws, each in the text
// object that draws it: the intro's phrases and the pages in the regular
// face, the title words in the bold one. Done before the clock starts, so
// that no frame of the show makes one.
void prepareGlyphs()
{
    std::string regularTexts = introPhrases();
    for (const std::string& page : pageTexts) {
        // Line feeds only end the reader's lines and are never drawn.
        std::remove_copy(page.begin(), page.end(), std::back_inserter(regularTexts), '\n');
    }
    regularText->prepareGlyphs(regularTexts);
    boldText->prepareGlyphs(introTitleWords());
}

}  // namespace

void resetReader()
{
    pageIndex = 0;
    pageStart = kReaderStart;
    leaveStart = 0;
    leaveRequested = false;
    spaceArmed = false;
}

void onInit()
{
    const FontFiles fonts = findShowFonts();

    regularText = std::make_unique<TextObject>(fonts.regular.c_str());
    regularText->setFaceSize(kRegularFaceSize);
    boldText = std::make_unique<TextObject>(fonts.bold.c_str());
    boldText->setFaceSize(kBoldFaceSize);
    prepareGlyphs();

    pic1Texture = std::make_unique<Texture>();
    pic2Texture = std::make_unique<Texture>();
    pic3Texture = std::make_unique<Texture>();
    pic4Texture = std::make_unique<Texture>();
    pic5Texture = std::make_unique<Texture>();
    backdropTexture = std::make_unique<Texture>();
    // A picture that does not load leaves its texture empty; the show runs on.
    pic1Texture->loadFromResource("PIC1");
    pic2Texture->loadFromResource("PIC2");
    pic3Texture->loadFromResource("PIC3");
    pic4Texture->loadFromResource("PIC4");
    pic5Texture->loadFromResource("PIC5");
    backdropTexture->loadFromResource("KIVO");

    glEnable(GL_BLEND);
    glHint(GL_POINT_SMOOTH_HINT, GL_NICEST);
    glHint(GL_LINE_SMOOTH_HINT, GL_NICEST);
    glHint(GL_POLYGON_SMOOTH_HINT, GL_NICEST);

    resetSpectrumLevels();

    // Without sound the show runs silent. Playing comes last: the clock
    // starts as soon as this returns, so show time 0 is the music's start.
    musicPlayer.init();
    musicPlayer.loadFromResource("OXMMUSIC");
    musicPlayer.play();
}

void onUpdate()
{
    if (spaceArmed && theApplication->keyTable[kSpace] != 0)
        leaveRequested = true;
}

void onDraw()
{
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();

    if (theApplication->showTime >= kReaderStart)
        drawReader();
    else
        drawIntro();

    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

void onShutdown()
{
    musicPlayer.stop();
    regularText.reset();
    boldText.reset();
    pic1Texture.reset();
    pic2Texture.reset();
    pic3Texture.reset();
    pic4Texture.reset();
    pic5Texture.reset();
    backdropTexture.reset();
}
