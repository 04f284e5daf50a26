// Extensions: the whole-token scan over the current context's extension list.
#include "glpanel/Extensions.h"

#include <GL/gl.h>

#include <cstring>

bool FindExtensionToken(const char* list, const char* name)
{
    if (list == nullptr) return false;
    if (name == nullptr) name = "";
    const size_t n = std::strlen(name);
    const size_t total = std::strlen(list);
    for (size_t pos = 0; pos < total;) {
        const char* space = std::strchr(list + pos, ' ');
        const size_t len = space ? size_t(space - (list + pos)) : total - pos;
        if (len == n && std::memcmp(list + pos, name, n) == 0) return true;
        pos += len + 1;   // past the space
    }
    return false;
}

bool QueryOpenGLExtention(const char* name)
{
    // With no current context the dispatch gives null (and a core-profile
    // context gives null too, with GL_INVALID_ENUM).
    const GLubyte* list = glGetString(GL_EXTENSIONS);
    return FindExtensionToken(reinterpret_cast<const char*>(list), name);
}
