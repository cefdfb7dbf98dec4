/*
 * Turns a start, a hold and a fade length into an opacity for the current show time and draws a
 * picture with it. fadeOpacity does not clamp, so its result stays within 0 to 1 only inside the
 * window; drawPictureFade therefore asks fadeWindowContains first.
 */
#include "show/picture_fade.h"

#include "engine/ortho_projection.h"

#include <GL/gl.h>

float fadeOpacity(int start, int hold, int fade, int now)
{
    const float elapsed = static_cast<float>(now - start);
    if (elapsed < fade)
        return elapsed / fade;
    if (elapsed < hold + fade || hold < 0)
        return 1.0f;
    // With start 350, hold 200 and fade 150, time 775 is 75 past the end of the hold, giving 1 -
    // 75 / 150 = 0.5.
    return 1.0f - (elapsed - (hold + fade)) / fade;
}

bool fadeWindowContains(int start, int hold, int fade, int now)
{
    if (now < start)
        return false;
    if (hold < 0)
        return true;
    // The same numbers end the window at 850, exactly where the opacity reaches 0.
    return static_cast<float>(now) <= static_cast<float>(start + hold) + 2.0f * fade;
}

void drawPictureFade(int start, int hold, int fade, Texture& texture, int now)
{
    glEnable(GL_TEXTURE_2D);
    if (fadeWindowContains(start, hold, fade, now)) {
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        const float alpha = fadeOpacity(start, hold, fade, now);
        pushOrtho(0, 1024, 0, 768);
        glColor4f(1.0f, 1.0f, 1.0f, alpha);
        glDepthMask(GL_FALSE);

        const float w = static_cast<float>(texture.width);
        const float h = static_cast<float>(texture.height);
        const float sShare = texture.texCoords[2];
        const float tShare = texture.texCoords[3];
        texture.bind();
        // The texture's first row is the picture's top row, so t = 0 goes on
        // the top edge of the screen.
        glBegin(GL_QUADS);
        glTexCoord2f(0.0f, tShare);
        glVertex2f(0.0f, 768.0f - h);
        glTexCoord2f(sShare, tShare);
        glVertex2f(w, 768.0f - h);
        glTexCoord2f(sShare, 0.0f);
        glVertex2f(w, 768.0f);
        glTexCoord2f(0.0f, 0.0f);
        glVertex2f(0.0f, 768.0f);
        glEnd();

        glDepthMask(GL_TRUE);
        popOrtho();
    }
    glDisable(GL_TEXTURE_2D);
}
