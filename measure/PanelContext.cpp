// PanelContext: the headless context with the panel's initial state.
#include "measure/PanelContext.h"

#include <GL/gl.h>

#include <algorithm>

#include "app/AppModel.h"

namespace {

// Its vendor, renderer and version stay empty; DescribePanelContext reads them afresh into a copy.
ContextDescription PanelContext;   // platform, device and target of the last panel context made

std::string GLString(GLenum name)
{
    // glGetString returns null on an error, and a std::string must not be built from null.
    const GLubyte* text = glGetString(name);
    return text != nullptr ? reinterpret_cast<const char*>(text) : "unknown";
}

}   // namespace

bool CreatePanelContext(HeadlessGLContext* context, const ContextOptions& options, std::string* error)
{
    HeadlessGLRequest request;
    request.Device = options.device;
    if (!options.platform.empty()) ParseEglPlatform(options.platform, &request.Platform);
    std::string tried;
    if (!context->Create(640, 480, request, &tried)) {
        *error = "tried";   // one indented line per platform
        for (size_t start = 0; start < tried.size();) {
            // The last line may lack a newline: find then returns npos, which min cuts to the end
            // of the text. A closing newline adds no blank line, as start then equals the size.
            const size_t end = std::min(tried.find('\n', start), tried.size());
            *error += "\n  " + tried.substr(start, end - start);
            start = end + 1;
        }
        return false;
    }
    // Stored only once Create has succeeded, so a failed attempt leaves the former description in
    // place.
    PanelContext = ContextDescription{context->Platform(), context->Device(), context->Target(), "", "", ""};
    AppModel::InitGL(640, 480);
    return true;
}

ContextDescription DescribePanelContext()
{
    ContextDescription d = PanelContext;
    d.vendor = GLString(GL_VENDOR);
    d.renderer = GLString(GL_RENDERER);
    d.version = GLString(GL_VERSION);
    return d;
}
