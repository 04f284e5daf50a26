// JsonText: text as a JSON string literal, for the commands' --json output.
#pragma once
#include <cstdio>
#include <string>

// "text" with quotes, backslashes and control characters escaped.
inline std::string JsonString(const std::string& text)
{
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') out += char('\\'), out += char(c);
        else if (c < 0x20) {
            char esc[8];
            std::snprintf(esc, sizeof esc, "\\u%04x", c);
            out += esc;
        } else out += char(c);
    }
    return out + "\"";
}
