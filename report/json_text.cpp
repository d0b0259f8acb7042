/*
 * Reads and writes JSON text for the Json type. parseJsonText checks that the whole text is UTF-8,
 * then Reader walks it once with a single byte position, building values recursively and throwing
 * JsonTextError with a one-based byte position at the first fault. writeJsonText emits compact
 * text with no spaces, escaping strings itself and repairing invalid UTF-8 on the way out. Both
 * sides share MaxJsonDepth and plainRun, the fast scan for bytes that need no escaping.
 */
#include "json_text.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <unordered_map>

#include "utf16.h"

namespace cw {
namespace {

// Length of the run starting at text[i] of bytes that stand for themselves inside a JSON string
// (anything but a quote, a backslash or a control character), checked eight bytes at a time.
std::size_t plainRun(std::string_view text, std::size_t i) {
    constexpr std::uint64_t Ones = 0x0101010101010101ull, Highs = 0x8080808080808080ull;
    // The result is non-zero exactly when some byte of v is zero; XOR with a repeated byte turns
    // the bytes equal to it into zeros. Only whether a match exists is used, so byte order does
    // not matter.
    const auto hasZeroByte = [](std::uint64_t v) { return (v - Ones) & ~v & Highs; };
    const std::size_t start = i;
    for (; i + 8 <= text.size(); i += 8) {
        std::uint64_t word;
        std::memcpy(&word, text.data() + i, 8);
        // Bytes from 0x80 up have their top bit set, so ~word clears it and they never count as
        // control bytes.
        const std::uint64_t control = (word - Ones * 0x20) & ~word & Highs;  // a byte below 0x20
        // On any hit the word is not skipped; the byte loop below finds the exact stop and also
        // covers the last fewer than eight bytes.
        if (control | hasZeroByte(word ^ (Ones * '"')) | hasZeroByte(word ^ (Ones * '\\'))) break;
    }
    while (i < text.size() && text[i] != '"' && text[i] != '\\' && static_cast<unsigned char>(text[i]) >= 0x20)
        ++i;
    return i - start;
}

// Whether a well-formed JSON number lies below 1 in size: the decimal exponent of its first
// non-zero digit is negative.
bool magnitudeBelowOne(std::string_view number) {
    const std::size_t e = number.find_first_of("eE");
    const std::string_view mantissa = number.substr(0, e);
    const std::size_t point = std::min(mantissa.find('.'), mantissa.size());
    const std::size_t nonZero = mantissa.find_first_of("123456789");
    if (nonZero == std::string_view::npos) return true;  // zero
    // the decimal exponent of the first non-zero digit, before the written exponent
    const long long lead = nonZero < point ? static_cast<long long>(point - nonZero) - 1
                                           : -static_cast<long long>(nonZero - point);
    // For "0.05e1" the point is at 1 and the digit 5 at 3, so lead is -2 and the exponent brings
    // it to -1: below one. For "12e-1" lead is 1, then 0: not below.
    if (e == std::string_view::npos) return lead < 0;
    // A written exponent too long for long long is far beyond any mantissa length.
    std::string_view exponent = number.substr(e + 1);
    const bool negative = exponent.front() == '-';
    if (exponent.front() == '+' || exponent.front() == '-') exponent.remove_prefix(1);
    long long written = 0;
    if (std::from_chars(exponent.data(), exponent.data() + exponent.size(), written).ec != std::errc{})
        return negative;
    return (negative ? lead - written : lead + written) < 0;
}

// A hand-written reader: the general parser takes about four times as long on a report whose
// logo is at its longest, and it searches every object's keys for each new key, which a text of
// a million keys turns into a hang.
class Reader {
public:
    explicit Reader(std::string_view text) : text(text) {}

    Json document() {
        // The top value starts at depth 0, so the first object or array is at depth 1.
        Json value = parseValue(0);
        skipSpace();
        // Only white space may follow the one value.
        if (at < text.size()) fail();
        return value;
    }

private:
    [[noreturn]] void fail(const char* what = "syntax error") const {
        // The position is reported counting from 1 and never past the end of the text.
        throw JsonTextError(std::string("is not JSON (") + what + " at byte " +
                            std::to_string(std::min(at, text.size()) + 1) + ")");
    }

    void skipSpace() {
        while (at < text.size() && (text[at] == ' ' || text[at] == '\t' || text[at] == '\n' || text[at] == '\r'))
            ++at;
    }

    char peek() const { return at < text.size() ? text[at] : '\0'; }

    void expect(std::string_view word) {
        if (text.substr(at, word.size()) != word) fail();
        at += word.size();
    }

    Json parseValue(std::size_t depth) {
        skipSpace();
        switch (peek()) {
            case '{': return parseObject(depth + 1);
            case '[': return parseArray(depth + 1);
            case '"': return parseString();
            case 't': expect("true"); return true;
            case 'f': expect("false"); return false;
            case 'n': expect("null"); return nullptr;
            // Any other character, including the '\0' that peek gives at the end, is tried as a
            // number and fails there when no digits follow.
            default: return parseNumber();
        }
    }

    static void checkDepth(std::size_t depth) {
        // The first object or array is depth 1, so exactly MaxJsonDepth levels of nesting are
        // accepted.
        if (depth > MaxJsonDepth)
            throw JsonTextError("nests deeper than " + std::to_string(MaxJsonDepth) + " levels");
    }

    Json parseArray(std::size_t depth) {
        checkDepth(depth);
        ++at;
        Json array = Json::array();
        skipSpace();
        if (peek() == ']') {
            ++at;
            return array;
        }
        for (;;) {
            array.push_back(parseValue(depth));
            skipSpace();
            if (peek() == ']') break;
            // A trailing comma fails too: the next parseValue meets ']' and parseNumber rejects
            // it.
            if (peek() != ',') fail();
            ++at;
        }
        ++at;
        return array;
    }

    Json parseObject(std::size_t depth) {
        checkDepth(depth);
        ++at;
        Json object = Json::object();
        // Members are appended straight into the object's storage, treated as a vector of key and
        // value pairs in insertion order, so no sorted insertion runs per key.
        auto& members = static_cast<std::vector<std::pair<const std::string, Json>>&>(
            object.get_ref<Json::object_t&>());
        // Small objects look keys up by walking them; large ones through an index.
        constexpr std::size_t IndexFrom = 16;
        std::unordered_map<std::string, std::size_t> index;  // owns its keys: members may move
        // A lookup runs only before the next append, so the pointer it returns is not left
        // dangling by a reallocation.
        const auto find = [&](const std::string& key) -> Json* {
            if (members.size() < IndexFrom) {
                for (auto& [name, value] : members)
                    if (name == key) return &value;
                return nullptr;
            }
            // The index is built once, the first time a lookup meets 16 members, and each later
            // append keeps it in step.
            if (index.empty())
                for (std::size_t i = 0; i < members.size(); ++i) index.emplace(members[i].first, i);
            const auto found = index.find(key);
            return found == index.end() ? nullptr : &members[found->second].second;
        };

        skipSpace();
        if (peek() == '}') {
            ++at;
            return object;
        }
        for (;;) {
            skipSpace();
            if (peek() != '"') fail();
            std::string key = parseString();
            skipSpace();
            if (peek() != ':') fail();
            ++at;
            Json value = parseValue(depth);
            // A repeated key keeps its first position and takes the last value:
            // {"a":1,"b":2,"a":3} reads as a = 3, then b = 2.
            if (Json* existing = find(key)) {
                *existing = std::move(value);
            } else {
                members.emplace_back(std::move(key), std::move(value));
                if (!index.empty()) index.emplace(members.back().first, members.size() - 1);
            }
            skipSpace();
            if (peek() == '}') break;
            if (peek() != ',') fail();
            ++at;
        }
        ++at;
        return object;
    }

    unsigned hex4() {
        unsigned value = 0;
        for (int i = 0; i < 4; ++i, ++at) {
            const char c = peek();
            value <<= 4;
            // Each hex digit is shifted in from the right, so "00e9" gives 0xE9; at ends just past
            // the last digit.
            if (c >= '0' && c <= '9') value |= c - '0';
            else if (c >= 'a' && c <= 'f') value |= c - 'a' + 10;
            else if (c >= 'A' && c <= 'F') value |= c - 'A' + 10;
            else fail("invalid escape");
        }
        return value;
    }

    static void appendUtf8(std::string& out, char32_t c) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }

    // The text is known to be UTF-8, so only quotes, escapes and control characters matter.
    std::string parseString() {
        ++at;
        std::string out;
        for (;;) {
            const std::size_t start = at;
            at += plainRun(text, at);
            out.append(text.substr(start, at - start));
            if (at == text.size()) fail("unterminated string");
            if (text[at] == '"') {
                ++at;
                return out;
            }
            // plainRun stopped on a byte that is neither a quote nor a backslash, so it is a raw
            // control character.
            if (text[at] != '\\') fail("control character in string");
            ++at;
            const char escape = peek();
            // Advancing even at the end leaves at one past it; the default case steps back so the
            // error names the escape's position.
            ++at;
            switch (escape) {
                case '"': out += '"'; break;
                case '\\': out += '\\'; break;
                case '/': out += '/'; break;
                case 'b': out += '\b'; break;
                case 'f': out += '\f'; break;
                case 'n': out += '\n'; break;
                case 'r': out += '\r'; break;
                case 't': out += '\t'; break;
                case 'u': {
                    char32_t c = hex4();
                    if (c >= 0xDC00 && c <= 0xDFFF) fail("lone surrogate");
                    if (c >= 0xD800 && c <= 0xDBFF) {
                        if (text.substr(at, 2) != "\\u") fail("lone surrogate");
                        at += 2;
                        const char32_t low = hex4();
                        if (low < 0xDC00 || low > 0xDFFF) fail("lone surrogate");
                        c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                    }
                    appendUtf8(out, c);
                    break;
                }
                default: --at; fail("invalid escape");
            }
        }
    }

    // -? (0 | [1-9][0-9]*) (. [0-9]+)? ([eE] [+-]? [0-9]+)?
    Json parseNumber() {
        const std::size_t start = at;
        const auto digits = [&] {
            const std::size_t first = at;
            while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at;
            return at - first;
        };
        if (peek() == '-') ++at;
        // A leading 0 takes no more digits, so "01" reads as 0 and the caller then fails on the 1.
        if (peek() == '0') ++at;
        else if (digits() == 0) fail();
        bool integer = true;
        if (peek() == '.') {
            ++at;
            integer = false;
            if (digits() == 0) fail();
        }
        if (peek() == 'e' || peek() == 'E') {
            ++at;
            integer = false;
            if (peek() == '+' || peek() == '-') ++at;
            if (digits() == 0) fail();
        }
        const char* first = text.data() + start;
        const char* last = text.data() + at;
        // Integers keep exact values, negative ones as int64 and others as uint64; one too large
        // for either, such as 2^64, falls through and is read as a double.
        if (integer) {
            if (*first == '-') {
                std::int64_t value = 0;
                if (std::from_chars(first, last, value).ec == std::errc{}) return value;
            } else {
                std::uint64_t value = 0;
                if (std::from_chars(first, last, value).ec == std::errc{}) return value;
            }
        }
        double value = 0;
        const auto [end, error] = std::from_chars(first, last, value);
        if (error == std::errc::result_out_of_range) {
            // from_chars reports both overflow and underflow as out of range; the magnitude tells
            // them apart, so 1e-400 reads as zero while 1e400 fails.
            if (magnitudeBelowOne(std::string_view(first, last - first)))
                return *first == '-' ? -0.0 : 0.0;  // below the smallest double: zero
            // Moving back makes the error point at the number's first byte.
            at = start;
            fail("number out of range");
        }
        if (error != std::errc{}) fail();
        return value;
    }

    std::string_view text;
    std::size_t at = 0;
};

void writeString(std::string& out, std::string_view text) {
    constexpr char Hex[] = "0123456789abcdef";
    // Invalid UTF-8 is repaired into a copy; valid text is used in place without one.
    const std::string repaired = isValidUtf8(text) ? std::string() : validUtf8(text);
    if (!repaired.empty()) text = repaired;
    out += '"';
    std::size_t start = 0;
    // i jumps from one byte that needs escaping to the next, and the plain bytes between it and
    // start are appended in one piece.
    for (std::size_t i = plainRun(text, 0); i < text.size(); i += 1 + plainRun(text, i + 1)) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        out.append(text.substr(start, i - start));
        start = i + 1;
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                out += "\\u00";
                out += Hex[c >> 4];
                out += Hex[c & 0xF];
        }
    }
    out.append(text.substr(start));
    out += '"';
}

void writeValue(std::string& out, const Json& value, std::size_t depth) {
    switch (value.type()) {
        case Json::value_t::object: {
            // The writer starts at depth 0 and checks before adding a level, so it allows exactly
            // the nesting Reader accepts and what it writes can be read back.
            if (depth >= MaxJsonDepth)
                throw JsonTextError("nests deeper than " + std::to_string(MaxJsonDepth) + " levels");
            out += '{';
            bool first = true;
            for (const auto& [key, member] : value.items()) {
                if (!first) out += ',';
                first = false;
                writeString(out, key);
                out += ':';
                writeValue(out, member, depth + 1);
            }
            out += '}';
            break;
        }
        case Json::value_t::array: {
            if (depth >= MaxJsonDepth)
                throw JsonTextError("nests deeper than " + std::to_string(MaxJsonDepth) + " levels");
            out += '[';
            bool first = true;
            for (const Json& element : value) {
                if (!first) out += ',';
                first = false;
                writeValue(out, element, depth + 1);
            }
            out += ']';
            break;
        }
        case Json::value_t::string:
            writeString(out, value.get_ref<const std::string&>());
            break;
        default:
            // Values other than containers and strings use the library's own compact dump.
            out += value.dump();  // numbers, booleans, null
    }
}

}  // namespace

Json parseJsonText(std::string_view text) {
    // Checking the whole text first lets parseString copy bytes from 0x80 up without decoding
    // them.
    if (!isValidUtf8(text)) throw JsonTextError("is not valid UTF-8");
    return Reader(text).document();
}

std::string writeJsonText(const Json& value) {
    std::string out;
    writeValue(out, value, 0);
    return out;
}

}  // namespace cw
