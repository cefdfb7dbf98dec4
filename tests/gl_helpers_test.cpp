/*
 * Draws a few primitives and reads GL state back to check that pushOrtho stretches a given
 * rectangle over the whole window, that popOrtho brings back the projection it replaced, and that
 * Application::initGL sets its state before it runs the init callback.
 */
#include "engine/application.h"
#include "engine/ortho_projection.h"
#include "tests/support/gl_test.h"

#include <GL/gl.h>

#include <array>

namespace {

std::array<float, 16> matrix(GLenum which)
{
    std::array<float, 16> m{};
    glGetFloatv(which, m.data());
    return m;
}

GLint matrixMode()
{
    GLint mode = 0;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    return mode;
}

}  // namespace

using OrthoTest = GlTest;

TEST_F(OrthoTest, CornersLandInTheWindowCorners)
{
    // One unit is one pixel here, so a half is a pixel's centre: 1023.5, 767.5 falls inside pixel
    // 1023, 767 and not on an edge.
    pushOrtho(0, 1024, 0, 768);
    glPointSize(1);
    glBegin(GL_POINTS);
    glVertex2f(0.5f, 0.5f);
    glVertex2f(1023.5f, 767.5f);
    glEnd();
    popOrtho();
    EXPECT_EQ(pixelAt(0, 0)[0], 255);
    EXPECT_EQ(pixelAt(1023, 767)[0], 255);
    EXPECT_EQ(pixelAt(512, 384)[0], 0);

    // A rectangle of another size maps onto the same window.
    glClear(GL_COLOR_BUFFER_BIT);
    // 40 by 30 units on 1024 by 768 pixels make 25.6 pixels a unit. The origin lands at 512, 384,
    // and the quad fills the quarter beyond it: 520, 390 is lit and 500, 380 is not.
    pushOrtho(-20, 20, -15, 15);
    glBegin(GL_QUADS);
    glVertex2f(0, 0);
    glVertex2f(20, 0);
    glVertex2f(20, 15);
    glVertex2f(0, 15);
    glEnd();
    popOrtho();
    EXPECT_EQ(pixelAt(1000, 700)[0], 255);
    EXPECT_EQ(pixelAt(500, 380)[0], 0);
    EXPECT_EQ(pixelAt(520, 390)[0], 255);
}

TEST_F(OrthoTest, PopRestoresTheProjectionAndSelectsModelview)
{
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // Not the identity, so that a pop which merely reset the matrix would fail the comparison.
    glScalef(2, 3, 4);
    const auto before = matrix(GL_PROJECTION_MATRIX);
    glMatrixMode(GL_TEXTURE);  // whatever mode is current on entry
    pushOrtho(0, 300, 0, 225);
    EXPECT_EQ(matrixMode(), GL_MODELVIEW);
    EXPECT_NE(matrix(GL_PROJECTION_MATRIX), before);
    // Moved away again, so that popOrtho has to select the projection stack itself.
    glMatrixMode(GL_TEXTURE);
    popOrtho();
    EXPECT_EQ(matrixMode(), GL_MODELVIEW);
    EXPECT_EQ(matrix(GL_PROJECTION_MATRIX), before);
}

namespace {
GLboolean depthTestDuringInit = GL_FALSE;
int initCalls = 0;
}  // namespace

TEST_F(OrthoTest, InitGlSetsTheStateBeforeTheInitCallback)
{
    Application& app = *theApplication;
    app.onInit = [] {
        ++initCalls;
        // Sampled inside the callback, because a reading after initGL could not tell which came
        // first.
        depthTestDuringInit = glIsEnabled(GL_DEPTH_TEST);
    };
    EXPECT_TRUE(app.initGL());
    app.onInit = nullptr;
    EXPECT_EQ(initCalls, 1);
    EXPECT_EQ(depthTestDuringInit, GL_TRUE);
    GLint depthFunc = 0, shadeModel = 0;
    glGetIntegerv(GL_DEPTH_FUNC, &depthFunc);
    glGetIntegerv(GL_SHADE_MODEL, &shadeModel);
    EXPECT_EQ(depthFunc, GL_LEQUAL);
    EXPECT_EQ(shadeModel, GL_SMOOTH);
    std::array<float, 4> clear{};
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear.data());
    EXPECT_EQ(clear, (std::array<float, 4>{0, 0, 0, 0.5f}));
    // With an empty init slot it only sets the state.
    EXPECT_TRUE(app.initGL());
    EXPECT_EQ(initCalls, 1);
}
