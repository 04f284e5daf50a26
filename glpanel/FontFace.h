// FontFace: the face a TFont asks for, found with fontconfig and opened with
// FreeType, and the mapping from the font's character codes to glyphs.
#pragma once
#include <ft2build.h>
#include FT_FREETYPE_H

#include <string>

#include "glpanel/FontLists.h"

// The file and face index fontconfig picks for font. Empty with the reason in
// *error when nothing matches.
std::string MatchFontFile(const TFont& font, int* faceIndex, std::string* error);

// Unicode code point of character code code in the given character set: the
// ANSI set (0) and the default set (1) map 0x80..0x9F through Windows-1252,
// every other set is Latin-1.
uint32_t CharsetToUnicode(int charset, int64_t code);

class FontFace {
public:
    FontFace() = default;
    ~FontFace();
    FontFace(const FontFace&) = delete;
    FontFace& operator=(const FontFace&) = delete;

    // Finds and opens the face; false with the file and reason in *error.
    bool Open(const TFont& font, std::string* error);
    // Scales the face for bitmaps to the TFont height (see TFont::Height).
    bool SetPixelHeight(int height, std::string* error);
    // Glyph of character code code (0 when the face has none: its missing-glyph box).
    FT_UInt GlyphIndex(int64_t code) const;
    FT_Face Face() const { return face_; }
    const std::string& File() const { return file_; }

private:
    FT_Library library_ = nullptr;
    FT_Face face_ = nullptr;
    int charset_ = 0;
    std::string file_;
};
