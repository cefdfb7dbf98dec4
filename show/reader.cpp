/*
 * Draws the text pages over a backdrop that fades in and stays, and steps from one page to the
 * next. A page is drawn standing until onUpdate sets leaveRequested; from then on drawPage sinks
 * it a little further each frame and returns false once it is gone, which starts the next page's
 * clock. leaveStart carries the start of the sinking between frames, with 0 meaning it has not
 * begun.
 */
#include "show/reader.h"

#include "engine/application.h"
#include "engine/ortho_projection.h"
#include "show/page_texts.h"
#include "show/picture_fade.h"
#include "show/show.h"
#include "show/smoothing.h"
#include "show/spectrum_bars.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kPageCount = 4;
constexpr int kBackdropFade = 300;
constexpr float kLineHeight = 7.0f;
constexpr float kPageHeight = 225.0f;
constexpr int kLeftAligned = 0;

}  // namespace

float lineOffset(int t, int k)
{
    if (t <= 15 * k)
        return -250.0f;
    const float time = static_cast<float>(t);
    const float line = static_cast<float>(k);
    const float sway = 5.0f * std::sin(0.01f * (10.5f * line + time));
    const float slide = std::min(0.0f, (time - 250.0f) - 15.0f * (line + 0.455f));
    return sway + 0.9090909f * slide;
}

float leavingDrop(int e)
{
    const float elapsed = static_cast<float>(e);
    // The sine outweighs the steady fall at times, so the page bobs back up on its way down; it
    // first passes 225 after about 256 hundredths.
    const float f = 5.0f * std::sin(0.1f * elapsed) + 0.2857143f * elapsed;
    return 3.0f * f;
}

bool drawPage(int pageStartTime, int now, const std::string& pageText, bool leaving)
{
    const int t = now - pageStartTime;
    pushOrtho(0, 300, 0, 225);
    glTranslatef(10.0f, 210.0f, 0.0f);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    glDisable(GL_DEPTH_TEST);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    regularText->letterSpacing = 0.0f;

    if (leaving) {
        // Counted from the page's start, like t, not in show time.
        if (leaveStart == 0)
            leaveStart = t;
        const float drop = leavingDrop(t - leaveStart);
        glTranslatef(0.0f, -drop, 0.0f);
        if (drop > kPageHeight) {
            leaveStart = 0;
            popOrtho();
            return false;
        }
    }

    setSmoothing(true);
    int k = 0;
    std::size_t lineBegin = 0;
    for (std::size_t at = pageText.find('\n'); at != std::string::npos; at = pageText.find('\n', lineBegin)) {
        glPushMatrix();
        glTranslatef(lineOffset(t, k), 0.0f, 0.0f);
        glTranslatef(0.0f, -kLineHeight, 0.0f);
        regularText->setText(pageText.substr(lineBegin, at - lineBegin));
        regularText->render(kLeftAligned);
        glPopMatrix();
        // The pop undid the line's own shift, so this step down is the one the next line inherits.
        glTranslatef(0.0f, -kLineHeight, 0.0f);
        ++k;
        lineBegin = at + 1;
    }
    setSmoothing(false);
    popOrtho();
    return true;
}

void drawReader()
{
    const int now = theApplication->showTime;
    drawPictureFade(kReaderStart, -1, kBackdropFade, *backdropTexture, now);
    drawSpectrumBars(kReaderStart, now);
    // Hands the backdrop and the bars to the renderer now: a software
    // renderer then fills them in on its own threads while the page's many
    // small glyph triangles are still being set up. Nothing on the screen
    // changes.
    glFlush();

    if (!leaveRequested) {
        spaceArmed = true;
        drawPage(pageStart, now, pageTexts[pageIndex], false);
        return;
    }
    // Disarmed while the page sinks, so a held space cannot request another leave before the next
    // page has had a frame.
    spaceArmed = false;
    if (!drawPage(pageStart, now, pageTexts[pageIndex], true)) {
        leaveRequested = false;
        pageStart = now;
        ++pageIndex;
        if (pageIndex > kPageCount - 1)
            pageIndex = 0;
    }
}
