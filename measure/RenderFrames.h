// RenderFrames: one picture of the test application's Start loop, drawn
// headless. The frames before it are rendered and never drawn; the one asked
// for is drawn into the current context, then read back right side up,
// scaled and encoded as PNG. pelvaro-cli render draws its --text between the
// two steps.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/FaceSubmission.h"
#include "measure/Scene.h"
#include "offscreen/HeadlessGLContext.h"

// Starts the model, runs `before` frames rendered and never drawn, and draws
// the next one with submission into the current context. Its face count.
uint32_t DrawFrameAfter(AppModel& model, int before, DrawSubmission submission);

// The context's picture as PNG, scaled down to fit size x size pixels (its
// shape kept; 0: as drawn), and its size. False with the reason in *error.
bool EncodePicture(const HeadlessGLContext& context, int size, std::vector<uint8_t>* png, int* width, int* height,
                   std::string* error);
