/*
 * Draws two kinds of animated word. For each, one function works out the look from the time alone
 * and another puts it on screen, so any moment can be computed without the ones before it. The
 * draw functions set text, spacing, colour and blending anew on each visible call, and do not put
 * back the blend function they choose.
 */
#include "show/word_effects.h"

#include "engine/ortho_projection.h"
#include "show/show.h"

#include <GL/gl.h>

namespace {

constexpr int kCentred = 1;

}  // namespace

ZoomWordLook zoomWordLook(int start, int hold, float fade, int now)
{
    ZoomWordLook look{false, 0.0f, 0.0f, 1.0f};
    if (now < start || static_cast<float>(now) > static_cast<float>(start + hold) + 2.0f * fade)
        return look;
    look.drawn = true;
    const float elapsed = static_cast<float>(now - start);
    // With hold 100 and fade 50, 25 after the start gives spacing 2.5 and alpha 0.5. Both end
    // their ramp at 50; alpha falls again from 150 and reaches 0 at 200, where the scale is 0.5.
    look.spacing = 5.0f * (1.0f - elapsed / fade);
    look.scale = 1.0f - 0.5f * elapsed / (static_cast<float>(hold) + 2.0f * fade);
    if (look.spacing < 0.0f) {
        look.spacing = 0.0f;
        look.alpha = 1.0f;
    } else {
        look.alpha = elapsed / fade;
    }
    if (elapsed > static_cast<float>(hold) + fade)
        look.alpha = 1.0f - (elapsed - (static_cast<float>(hold) + fade)) / fade;
    return look;
}

void drawZoomWord(int start, int hold, float fade, const std::string& text, int now, float y)
{
    // Whichever matrix is current: on the first effect of a frame that is
    // the freshly reset projection, later the modelview one.
    glLoadIdentity();
    const ZoomWordLook look = zoomWordLook(start, hold, fade, now);
    if (!look.drawn)
        return;

    glDisable(GL_DEPTH_TEST);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    pushOrtho(-20, 20, -15, 15);
    regularText->setText(text);
    glScalef(look.scale, look.scale, 1.0f);
    // Comes after the scale, so y shrinks too and the word closes in on the centre.
    glTranslatef(0.0f, y, 0.0f);
    glColor4f(1.0f, 1.0f, 1.0f, look.alpha);
    regularText->letterSpacing = look.spacing;
    regularText->render(kCentred);
    popOrtho();
    glEnable(GL_DEPTH_TEST);
}

TitleWordLook titleWordLook(int start, float ramp, float fallStart, float spacingRate, int now)
{
    TitleWordLook look{false, 0.0f, 0.0f};
    if (now < start || static_cast<float>(now) > static_cast<float>(start) + ramp + fallStart)
        return look;
    look.drawn = true;
    const float elapsed = static_cast<float>(now - start);
    // fallStart counts from start. With ramp 100 and fallStart 200 the colour nears 2 just before
    // 200, restarts from 1 there, passes 0 at 250 and ends at -1 at 300.
    if (elapsed < fallStart)
        look.colour = elapsed / ramp;
    else
        look.colour = 1.0f - 2.0f * (elapsed - fallStart) / ramp;
    look.spacing = elapsed * spacingRate;
    return look;
}

void drawTitleWord(int start, float ramp, float fallStart, const std::string& text, int now, float y,
                   float x, float spacingRate)
{
    glLoadIdentity();
    const TitleWordLook look = titleWordLook(start, ramp, fallStart, spacingRate, now);
    if (!look.drawn)
        return;

    glDisable(GL_DEPTH_TEST);
    pushOrtho(-20, 20, -15, 15);
    boldText->setText(text);
    glTranslatef(x, y, 0.0f);
    // Each pixel under the letters becomes the word's colour times one minus
    // what was there: at full colour the picture inverts.
    glBlendFunc(GL_ONE_MINUS_DST_COLOR, GL_ZERO);
    // Passed unclamped: above 1 draws as full inversion, below 0 as black.
    glColor4f(look.colour, look.colour, look.colour, 1.0f);
    boldText->letterSpacing = look.spacing;
    boldText->render(kCentred);
    popOrtho();
    glEnable(GL_DEPTH_TEST);
}
