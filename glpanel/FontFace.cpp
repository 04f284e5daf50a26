// FontFace: fontconfig match, FreeType face, character codes to glyphs.
#include "glpanel/FontFace.h"

#include <fontconfig/fontconfig.h>

namespace {

constexpr int AnsiCharset = 0;
constexpr int DefaultCharset = 1;        // the default set, which for these codes is ANSI
constexpr int DefaultPixelHeight = 16;   // a TFont height of 0 asks for the default size

// Windows-1252 code points for 0x80..0x9F; the five unassigned codes stay as they are.
// clang-format off
constexpr uint16_t Cp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
// clang-format on

std::string FreeTypeError(const char* what, const std::string& file, FT_Error code)
{
    return std::string(what) + " failed for " + file + " (FreeType error " + std::to_string(code) + ")";
}

}   // namespace

std::string MatchFontFile(const TFont& font, int* faceIndex, std::string* error)
{
    // The name goes in as a family value, never through FcNameParse, so that
    // characters like ':' in it cannot add properties to the request.
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(font.Name.c_str()));
    FcPatternAddInteger(pattern, FC_WEIGHT, font.Bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, font.Italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);   // outlines are needed
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);

    std::string file;
    FcChar8* path = nullptr;
    if (match != nullptr && FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch) {
        file = reinterpret_cast<const char*>(path);
        if (FcPatternGetInteger(match, FC_INDEX, 0, faceIndex) != FcResultMatch) *faceIndex = 0;
    } else if (error != nullptr) {
        *error = "no installed font matches \"" + font.Name + "\"";
    }
    if (match != nullptr) FcPatternDestroy(match);
    return file;
}

uint32_t CharsetToUnicode(int charset, int64_t code)
{
    const bool ansi = charset == AnsiCharset || charset == DefaultCharset;
    if (ansi && code >= 0x80 && code <= 0x9F) return Cp1252High[code - 0x80];
    return code < 0 ? 0 : uint32_t(code);
}

FontFace::~FontFace()
{
    if (face_ != nullptr) FT_Done_Face(face_);
    if (library_ != nullptr) FT_Done_FreeType(library_);
}

bool FontFace::Open(const TFont& font, std::string* error)
{
    int index = 0;
    file_ = MatchFontFile(font, &index, error);
    if (file_.empty()) return false;
    charset_ = font.Charset;
    FT_Error code = FT_Init_FreeType(&library_);
    if (code != 0) {
        if (error != nullptr) *error = FreeTypeError("FT_Init_FreeType", file_, code);
        return false;
    }
    code = FT_New_Face(library_, file_.c_str(), index, &face_);
    if (code != 0) {
        face_ = nullptr;
        if (error != nullptr) *error = FreeTypeError("FT_New_Face", file_, code);
        return false;
    }
    if (!FT_IS_SCALABLE(face_)) {
        if (error != nullptr) *error = file_ + " has no outlines";
        return false;
    }
    return true;
}

bool FontFace::SetPixelHeight(int height, std::string* error)
{
    FT_Error code = 0;
    if (height < 0) {
        code = FT_Set_Pixel_Sizes(face_, 0, FT_UInt(-int64_t(height)));   // the em is -height pixels
    } else {
        // A positive height is the whole cell, ascender to descender.
        FT_Size_RequestRec request = {FT_SIZE_REQUEST_TYPE_REAL_DIM, 0, 0, 0, 0};
        request.height = FT_Long(height == 0 ? DefaultPixelHeight : height) * 64;
        code = FT_Request_Size(face_, &request);
    }
    if (code != 0 && error != nullptr) *error = FreeTypeError("setting the pixel height", file_, code);
    return code == 0;
}

FT_UInt FontFace::GlyphIndex(int64_t code) const
{
    const uint32_t unicode = CharsetToUnicode(charset_, code);
    FT_UInt glyph = FT_Get_Char_Index(face_, unicode);
    // Symbol fonts map their codes into the private area at 0xF000.
    if (glyph == 0 && face_->charmap != nullptr && face_->charmap->encoding == FT_ENCODING_MS_SYMBOL)
        glyph = FT_Get_Char_Index(face_, 0xF000 + (unicode & 0xFF));
    return glyph;
}
