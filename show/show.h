#pragma once

#include "media/text_object.h"
#include "media/texture.h"

#include <cstdint>
#include <memory>

// The show's side of the engine: the four callbacks the entry point installs.
void onInit();
void onUpdate();
void onDraw();
void onShutdown();

// Show time (hundredths of a second) at which the intro hands over to the
// page reader.
constexpr std::int32_t kReaderStart = 5000;

// The face sizes of the two text objects: one em in drawing units.
constexpr std::int32_t kRegularFaceSize = 5;
constexpr std::int32_t kBoldFaceSize = 7;

// What onInit makes and onShutdown destroys. Empty before onInit.
extern std::unique_ptr<TextObject> regularText;  // zoom words, page lines
extern std::unique_ptr<TextObject> boldText;     // title words
extern std::unique_ptr<Texture> pic1Texture;
extern std::unique_ptr<Texture> pic2Texture;
extern std::unique_ptr<Texture> pic3Texture;
extern std::unique_ptr<Texture> pic4Texture;
extern std::unique_ptr<Texture> pic5Texture;
extern std::unique_ptr<Texture> backdropTexture;

// The page reader's state; onUpdate and the reader share the two flags.
extern std::int32_t pageIndex;
extern std::int32_t pageStart;
extern std::int32_t leaveStart;
extern bool leaveRequested;
extern bool spaceArmed;

// Puts the reader back on page 1 as it stands before the first reader frame.
void resetReader();
