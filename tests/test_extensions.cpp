// The extension query: the whole-token scan on its own, then on a real
// (headless) OpenGL context and with none current.
#include "offscreen/HeadlessGLContext.h"
#include "glpanel/Extensions.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <string>

namespace {

TEST(FindExtensionToken, MatchesWholeTokensOnly)
{
    // clang-format off
    struct Case { const char* list; const char* name; bool found; };
    const Case cases[] = {
        {"GL_ARB_multitexture GL_EXT_abgr", "GL_EXT_abgr", true},            // last token
        {"GL_ARB_multitexture GL_EXT_abgr", "GL_ARB_multitexture", true},    // first token
        {"GL_ARB_multitexture GL_EXT_abgr", "GL_ARB_multi", false},          // prefix of a token
        {"GL_ARB_multitexture GL_EXT_abgr", "texture", false},               // end of a token
        {"GL_ARB_multitexture GL_EXT_abgr", "GL_ARB_multitexture GL_EXT_abgr", false},   // holds a space
        {"GL_ARB_multitexture GL_EXT_abgr ", "GL_EXT_abgr", true},           // trailing space
        {"GL_ARB_multitexture GL_EXT_abgr", "", false},
        {"GL_ARB_multitexture GL_EXT_abgr ", "", false},                     // a trailing space ends the list
        {" GL_ARB_multitexture", "", true},                                  // leading space: empty token
        {"GL_ARB_multitexture  GL_EXT_abgr", "", true},                      // two spaces: empty token
        {"", "", false},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("list \"") + c.list + "\", name \"" + c.name + "\"");
        EXPECT_EQ(FindExtensionToken(c.list, c.name), c.found);
    }
    EXPECT_FALSE(FindExtensionToken(nullptr, "GL_EXT_abgr"));
}

TEST(QueryOpenGLExtention, AnswersFromTheCurrentContext)
{
    EXPECT_FALSE(QueryOpenGLExtention("GL_ARB_multitexture")) << "no context is current yet";
    HeadlessGLContext gl;
    std::string error;
    ASSERT_TRUE(gl.Create(64, 64, &error)) << error;
    const std::string list = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    const std::string first = list.substr(0, list.find(' '));
    ASSERT_GT(first.size(), 3u);
    EXPECT_TRUE(QueryOpenGLExtention(first.c_str()));
    EXPECT_TRUE(QueryOpenGLExtention("GL_ARB_multitexture"));                        // every Mesa compat context has it
    EXPECT_FALSE(QueryOpenGLExtention(first.substr(0, first.size() - 1).c_str()));   // a prefix
    EXPECT_FALSE(QueryOpenGLExtention((first + " ").c_str()));                       // with a space
    EXPECT_FALSE(QueryOpenGLExtention(""));                                          // Mesa's list holds no empty token
    EXPECT_FALSE(QueryOpenGLExtention("GL_PELVARO_no_such_extension"));
    gl.ReleaseCurrent();
    EXPECT_FALSE(QueryOpenGLExtention(first.c_str())) << "the context was released";
}

}   // namespace
