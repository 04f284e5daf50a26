// Extensions: whether the current OpenGL context names an extension.
#pragma once

// True when name is one whole space-separated token of list. A prefix of a
// longer token, or a name holding a space, is never found; an empty name is
// found only where list holds an empty token (a leading space or two spaces in
// a row). False for a null list.
bool FindExtensionToken(const char* list, const char* name);

// FindExtensionToken over glGetString(GL_EXTENSIONS) of the context current on
// this thread; false when no context is current or it gives no list.
bool QueryOpenGLExtention(const char* name);   // spelled Extention on purpose: the panel's published name
