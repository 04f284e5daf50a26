// RenderFrames: the frames before a picture, the picture drawn, read back and
// encoded.
#include "measure/RenderFrames.h"

#include "offscreen/ImageScale.h"
#include "offscreen/PngWriter.h"

uint32_t DrawFrameAfter(AppModel& model, int before, DrawSubmission submission)
{
    model.Start();
    for (int i = 0; i < before; i++) model.RunFrame(nullptr);        // rendered, never drawn
    HeadlessFrameTarget target(submission, FrameCompletion::None);   // reading the pixels back completes it
    return model.RunFrame(&target).Faces;
}

bool EncodePicture(const HeadlessGLContext& context, int size, std::vector<uint8_t>* png, int* width, int* height,
                   std::string* error)
{
    *width = context.Width();
    *height = context.Height();
    std::vector<uint8_t> rgb = context.ReadPixelsRGB();
    if (size != 0) {
        std::vector<uint8_t> scaled;
        if (!ScaleRGBToFit(*width, *height, rgb, size, width, height, &scaled, error)) return false;
        rgb.swap(scaled);
    }
    return EncodeRGBToPNG(*width, *height, rgb, png, error);
}
