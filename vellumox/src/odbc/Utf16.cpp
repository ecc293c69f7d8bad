/*
 * Converts between UTF-8 and UTF-16, putting U+FFFD in place of malformed input rather than
 * failing. Both directions decode one code point into a char32_t and then encode it for the other
 * side. The overloads that return a string wrap those that fill the caller's, and no state is kept
 * between calls.
 */
#include "odbc/Utf16.h"

namespace vellumox::odbc {

namespace {
constexpr char32_t kReplacement = 0xFFFD;
}

std::u16string ToUtf16(std::string_view text) {
    std::u16string out;
    ToUtf16(text, out);
    return out;
}

void ToUtf16(std::string_view text, std::u16string& out) {
    out.clear();
    // Enough for any input: one to three bytes give one unit, four give two, and a rejected byte
    // gives one.
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        char32_t code = kReplacement;
        std::size_t length = 1;
        if (lead < 0x80) {
            code = lead;
        } else if ((lead & 0xE0) == 0xC0) {
            length = 2;
            code = lead & 0x1F;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3;
            code = lead & 0x0F;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4;
            code = lead & 0x07;
        } else {
            length = 0;
        }
        // Length 0 marks a byte that cannot start a sequence. The bounds test comes first, so a
        // sequence cut off at the end is never read past.
        bool valid = length > 0 && i + length <= text.size();
        for (std::size_t k = 1; valid && k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80)
                valid = false;
            else
                code = (code << 6) | (next & 0x3F);
        }
        // Smallest code point allowed per length, which rejects overlong forms: C0 80 decodes to
        // 0, below 0x80.
        static const char32_t minimum[] = {0, 0, 0x80, 0x800, 0x10000};
        if (!valid || code < minimum[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
            code = kReplacement;
            // Skips only the bad lead byte, so decoding resumes right after it: E2 82 41 gives
            // U+FFFD twice, then 'A'.
            length = 1;
        }
        if (code >= 0x10000) {
            // U+1F600 leaves 0xF600, split into D83D and DE00.
            code -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(code));
        }
        i += length;
    }
}

std::string ToUtf8(std::u16string_view text) {
    std::string out;
    ToUtf8(text, out);
    return out;
}

void ToUtf8(std::u16string_view text, std::string& out) {
    // Most texts are ASCII: copied in one pass, without growing the string a byte at a time.
    std::size_t ascii = 0;
    while (ascii < text.size() && text[ascii] < 0x80)
        ++ascii;
    // Also drops any longer text left in a reused `out`, which the early return below relies on.
    out.resize(ascii);
    for (std::size_t i = 0; i < ascii; ++i)
        out[i] = static_cast<char>(text[i]);
    if (ascii == text.size())
        return;
    // At most three bytes per remaining unit; a surrogate pair needs four for its two.
    out.reserve(text.size() + (text.size() - ascii) * 2);
    for (std::size_t i = ascii; i < text.size(); ++i) {
        char32_t code = text[i];
        if (code >= 0xD800 && code <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            code = 0x10000 + ((code - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (code >= 0xD800 && code <= 0xDFFF) {
            // A surrogate without its partner has no valid UTF-8 form.
            code = kReplacement;
        }
        if (code < 0x80) {
            out.push_back(static_cast<char>(code));
        } else if (code < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (code >> 6)));
            out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        } else if (code < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (code >> 12)));
            out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (code >> 18)));
            out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        }
    }
}

} // namespace vellumox::odbc
