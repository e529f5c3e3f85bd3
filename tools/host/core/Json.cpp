/*
 * JsonWriter builds JSON text in one string. It keeps a stack holding how many items each open
 * object or array has, plus an afterKey mark, so commas, newlines and two-space indents come out
 * right. JsonValue is the parsed tree, and its lookups return a shared empty value instead of
 * failing, so chained reads of absent members need no checks. JsonParser is a recursive-descent
 * reader over a referenced string, with a byte position, a 256-level depth limit and one error
 * message carrying the byte offset. JsonValue::parse resets its output and runs the parser over
 * the whole text.
 */
#include "Json.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace sonarith::host
{

    //==============================================================================
    JsonWriter::JsonWriter (bool prettyOutput) : pretty (prettyOutput) {}

    // In pretty mode each open container adds two spaces of indent; compact output gets no
    // whitespace at all.
    void JsonWriter::newline()
    {
        if (! pretty)
            return;

        out += '\n';
        out.append (stack.size() * 2, ' ');
    }

    // A value right after a key gets no comma or newline, since the key already placed them.
    // Inside a container the item count rises and a comma is written from the second item on. At
    // top level nothing is written, so consecutive top-level values run together.
    void JsonWriter::beforeValue()
    {
        if (afterKey)
        {
            afterKey = false;
            return;
        }

        if (! stack.empty())
        {
            if (stack.back()++ > 0)
                out += ',';

            newline();
        }
    }

    JsonWriter& JsonWriter::open (char bracket)
    {
        beforeValue();
        out += bracket;
        stack.push_back (0);
        return *this;
    }

    // Precondition: a matching open, since stack.back() is read unchecked. An empty container
    // closes on the same line, giving "[]". When the outermost one closes in pretty mode a final
    // newline is added. For example, beginObject, key("a"), value(1), endObject gives "{\n  \"a\":
    // 1\n}\n".
    JsonWriter& JsonWriter::close (char bracket)
    {
        const bool empty = stack.back() == 0;
        stack.pop_back();

        if (! empty)
            newline();

        out += bracket;

        if (stack.empty() && pretty)
            out += '\n';

        return *this;
    }

    // clang-format off
JsonWriter& JsonWriter::beginObject() { return open ('{'); }
JsonWriter& JsonWriter::endObject()   { return close ('}'); }
JsonWriter& JsonWriter::beginArray()  { return open ('['); }
JsonWriter& JsonWriter::endArray()    { return close (']'); }
    // clang-format on

    JsonWriter& JsonWriter::key (const std::string& name)
    {
        beforeValue();
        out += '"';
        out += jsonEscape (name);
        out += pretty ? "\": " : "\":";
        afterKey = true;
        return *this;
    }

    JsonWriter& JsonWriter::value (const std::string& s)
    {
        beforeValue();
        out += '"';
        out += jsonEscape (s);
        out += '"';
        return *this;
    }

    // A null pointer is written as JSON null rather than as a string.
    JsonWriter& JsonWriter::value (const char* s) { return s == nullptr ? null() : value (std::string (s)); }

    JsonWriter& JsonWriter::value (bool b)
    {
        beforeValue();
        out += b ? "true" : "false";
        return *this;
    }

    JsonWriter& JsonWriter::value (std::int64_t v)
    {
        beforeValue();
        out += std::to_string (v);
        return *this;
    }

    // JSON has no NaN or infinity, so non-finite numbers are written as null. %.*g with 17 digits
    // for double and 9 for float is enough to read the same value back.
    JsonWriter& JsonWriter::number (double v, int significantDigits)
    {
        if (! std::isfinite (v))
            return null();

        beforeValue();
        char buffer[40];
        std::snprintf (buffer, sizeof (buffer), "%.*g", significantDigits, v);
        out += buffer;
        return *this;
    }

    // clang-format off
JsonWriter& JsonWriter::value (double v)        { return number (v, 17); }
JsonWriter& JsonWriter::valueFloat (float v)    { return number ((double) v, 9); }
    // clang-format on

    JsonWriter& JsonWriter::null()
    {
        beforeValue();
        out += "null";
        return *this;
    }

    std::string jsonEscape (const std::string& s)
    {
        std::string r;
        r.reserve (s.size() + 2);

        for (const char c : s)
        {
            switch (c)
            {
                case '"': r += "\\\""; break;
                case '\\': r += "\\\\"; break;
                case '\n': r += "\\n"; break;
                case '\r': r += "\\r"; break;
                case '\t': r += "\\t"; break;
                default:
                    if ((unsigned char) c < 0x20)
                    {
                        char buffer[8];
                        std::snprintf (buffer, sizeof (buffer), "\\u%04x", (unsigned) (unsigned char) c);
                        r += buffer;
                    }
                    else
                    {
                        r += c;
                    }
            }
        }

        return r;
    }

    // clang-format off
//==============================================================================
bool JsonValue::asBool (bool fallback) const            { return kind == Type::boolean ? flag : fallback; }
double JsonValue::asNumber (double fallback) const      { return kind == Type::number ? number : fallback; }
std::string JsonValue::asString (const std::string& fallback) const { return kind == Type::string ? str : fallback; }
    // clang-format on

    std::int64_t JsonValue::asInt (std::int64_t fallback) const
    {
        // std::llround rounds halves away from zero: 2.5 gives 3 and -2.5 gives -3. A non-number
        // or a non-finite number gives the fallback.
        return kind == Type::number && std::isfinite (number) ? (std::int64_t) std::llround (number) : fallback;
    }

    // This is a linear search over the members in document order. With duplicate names it finds
    // the first, as operator[] does.
    bool JsonValue::has (const std::string& name) const
    {
        for (const auto& f : fields)
            if (f.first == name)
                return true;

        return false;
    }

    const JsonValue& JsonValue::operator[] (const std::string& name) const
    {
        // The shared empty value lives for the whole program, so the reference stays valid. Its
        // fields and elements are empty, so v["a"]["b"] with no "a" yields it again.
        static const JsonValue missing;

        for (const auto& f : fields)
            if (f.first == name)
                return f.second;

        return missing;
    }

    const JsonValue& JsonValue::operator[] (size_t index) const
    {
        static const JsonValue missing;
        return index < elements.size() ? elements[index] : missing;
    }

    // Scalars report 0, so size() alone cannot tell an empty container from a string or number.
    size_t JsonValue::size() const
    {
        return kind == Type::array ? elements.size() : (kind == Type::object ? fields.size() : 0);
    }

    //==============================================================================
    class JsonParser
    {
    public:
        explicit JsonParser (const std::string& t) : text (t) {}

        // The whole text must be one value with optional whitespace around it. Anything after it
        // fails.
        bool document (JsonValue& out, std::string& error)
        {
            skipSpace();

            if (! parseValue (out, 0))
            {
                error = message;
                return false;
            }

            skipSpace();

            if (pos != text.size())
            {
                // fail always returns false, so this records the trailing-text message with its
                // offset and then copies it into error.
                error = fail ("unexpected text after the document") ? "" : message;
                return false;
            }

            return true;
        }

    private:
        // The message names the byte offset where parsing stopped, counted from the start of the
        // text.
        bool fail (const std::string& what)
        {
            message = what + " at byte " + std::to_string (pos);
            return false;
        }

        void skipSpace()
        {
            while (pos < text.size()
                   && (text[pos] == ' ' || text[pos] == '\t' || text[pos] == '\n' || text[pos] == '\r'))
                ++pos;
        }

        // The kind is set before the word is checked. On failure the value is half set, but the
        // whole parse returns false.
        bool literal (const char* word)
        {
            const std::string w (word);

            if (text.compare (pos, w.size(), w) != 0)
                return fail ("invalid literal");

            pos += w.size();
            return true;
        }

        bool parseValue (JsonValue& v, int depth)
        {
            // Each nested object or array adds one level, so input nested deeper than 256 fails
            // instead of deepening recursion without limit.
            if (depth > 256)
                return fail ("nesting too deep");

            if (pos >= text.size())
                return fail ("unexpected end of text");

            const char c = text[pos];

            switch (c)
            {
                case '{': return parseObject (v, depth);
                case '[': return parseArray (v, depth);
                case '"': v.kind = JsonValue::Type::string; return parseString (v.str);
                case 't':
                    v.kind = JsonValue::Type::boolean;
                    v.flag = true;
                    return literal ("true");
                case 'f':
                    v.kind = JsonValue::Type::boolean;
                    v.flag = false;
                    return literal ("false");
                case 'n': v.kind = JsonValue::Type::null; return literal ("null");
                // Any character that starts no other value comes here, and one that is not a digit
                // or '-' fails with "invalid value".
                default: return parseNumber (v);
            }
        }

        // This checks the JSON number grammar before converting. "-1.5e3" gives -1500, "1." and
        // "1e" fail, and "01" stops after the 0, leaving "1" for the caller to reject. strtod then
        // converts only the checked slice, so "1e999" becomes infinity.
        bool parseNumber (JsonValue& v)
        {
            const size_t start = pos;
            auto digits = [this]
            {
                const size_t s = pos;

                while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9')
                    ++pos;

                return pos > s;
            };

            if (pos < text.size() && text[pos] == '-')
                ++pos;

            if (pos < text.size() && text[pos] == '0')
                ++pos;
            else if (! digits())
                return fail ("invalid value");

            if (pos < text.size() && text[pos] == '.')
            {
                ++pos;

                if (! digits())
                    return fail ("invalid number");
            }

            if (pos < text.size() && (text[pos] == 'e' || text[pos] == 'E'))
            {
                ++pos;

                if (pos < text.size() && (text[pos] == '+' || text[pos] == '-'))
                    ++pos;

                if (! digits())
                    return fail ("invalid number");
            }

            v.kind = JsonValue::Type::number;
            v.number = std::strtod (text.substr (start, pos - start).c_str(), nullptr);
            return true;
        }

        // This reads exactly four hex digits, either case, into out, for example "00e9" gives
        // 0xE9. Fewer than four remaining bytes fail before any is read.
        bool hex4 (std::uint32_t& out)
        {
            if (pos + 4 > text.size())
                return fail ("truncated \\u escape");

            out = 0;

            for (int i = 0; i < 4; ++i)
            {
                const char c = text[pos++];
                out <<= 4;

                if (c >= '0' && c <= '9')
                    out |= (std::uint32_t) (c - '0');
                else if (c >= 'a' && c <= 'f')
                    out |= (std::uint32_t) (c - 'a' + 10);
                else if (c >= 'A' && c <= 'F')
                    out |= (std::uint32_t) (c - 'A' + 10);
                else
                    return fail ("invalid \\u escape");
            }

            return true;
        }

        // A code point is encoded as one to four UTF-8 bytes by range. For example, 0xE9 gives
        // 0xC3 0xA9, and the largest value a surrogate pair can produce, 0x10FFFF, takes four
        // bytes.
        static void appendUtf8 (std::string& s, std::uint32_t cp)
        {
            if (cp < 0x80)
                s += (char) cp;
            else if (cp < 0x800)
            {
                s += (char) (0xc0 | (cp >> 6));
                s += (char) (0x80 | (cp & 0x3f));
            }
            else if (cp < 0x10000)
            {
                s += (char) (0xe0 | (cp >> 12));
                s += (char) (0x80 | ((cp >> 6) & 0x3f));
                s += (char) (0x80 | (cp & 0x3f));
            }
            else
            {
                s += (char) (0xf0 | (cp >> 18));
                s += (char) (0x80 | ((cp >> 12) & 0x3f));
                s += (char) (0x80 | ((cp >> 6) & 0x3f));
                s += (char) (0x80 | (cp & 0x3f));
            }
        }

        // Raw control bytes are refused, as JSON requires. All other bytes, non-ASCII included,
        // are copied unchanged.
        bool parseString (std::string& s)
        {
            ++pos; // opening quote
            s.clear();

            for (;;)
            {
                if (pos >= text.size())
                    return fail ("unterminated string");

                const char c = text[pos++];

                if (c == '"')
                    return true;

                if ((unsigned char) c < 0x20)
                    return fail ("control character in string");

                if (c != '\\')
                {
                    s += c;
                    continue;
                }

                if (pos >= text.size())
                    return fail ("unterminated escape");

                const char e = text[pos++];

                switch (e)
                {
                        // clang-format off
                case '"':  s += '"'; break;
                case '\\': s += '\\'; break;
                case '/':  s += '/'; break;
                case 'b':  s += '\b'; break;
                case 'f':  s += '\f'; break;
                case 'n':  s += '\n'; break;
                case 'r':  s += '\r'; break;
                case 't':  s += '\t'; break;
                case 'u':
                {
                        // clang-format on
                        std::uint32_t cp = 0;

                        if (! hex4 (cp))
                            return false;

                        if (cp >= 0xd800 && cp < 0xdc00)
                        {
                            std::uint32_t low = 0;

                            if (text.compare (pos, 2, "\\u") != 0)
                                return fail ("lone surrogate");

                            pos += 2;

                            if (! hex4 (low) || low < 0xdc00 || low >= 0xe000)
                                return fail ("invalid surrogate pair");

                            cp = 0x10000 + ((cp - 0xd800) << 10) + (low - 0xdc00);
                        }
                        else if (cp >= 0xdc00 && cp < 0xe000)
                        {
                            return fail ("lone surrogate");
                        }

                        appendUtf8 (s, cp);
                        break;
                    }
                    default: return fail ("invalid escape");
                }
            }
        }

        // An element is appended before it is parsed, so on failure the array keeps a partial last
        // element. A trailing comma as in "[1,]" fails at ']' with "invalid value".
        bool parseArray (JsonValue& v, int depth)
        {
            v.kind = JsonValue::Type::array;
            ++pos;
            skipSpace();

            if (pos < text.size() && text[pos] == ']')
            {
                ++pos;
                return true;
            }

            for (;;)
            {
                skipSpace();
                v.elements.emplace_back();

                if (! parseValue (v.elements.back(), depth + 1))
                    return false;

                skipSpace();

                if (pos < text.size() && text[pos] == ',')
                {
                    ++pos;
                    continue;
                }

                if (pos < text.size() && text[pos] == ']')
                {
                    ++pos;
                    return true;
                }

                return fail ("expected ',' or ']'");
            }
        }

        // Members are kept in document order with duplicates. Each name must be a quoted string
        // followed by ':', and a trailing comma fails with "expected a member name".
        bool parseObject (JsonValue& v, int depth)
        {
            v.kind = JsonValue::Type::object;
            ++pos;
            skipSpace();

            if (pos < text.size() && text[pos] == '}')
            {
                ++pos;
                return true;
            }

            for (;;)
            {
                skipSpace();

                if (pos >= text.size() || text[pos] != '"')
                    return fail ("expected a member name");

                std::string name;

                if (! parseString (name))
                    return false;

                skipSpace();

                if (pos >= text.size() || text[pos] != ':')
                    return fail ("expected ':'");

                ++pos;
                skipSpace();
                v.fields.emplace_back (std::move (name), JsonValue {});

                if (! parseValue (v.fields.back().second, depth + 1))
                    return false;

                skipSpace();

                if (pos < text.size() && text[pos] == ',')
                {
                    ++pos;
                    continue;
                }

                if (pos < text.size() && text[pos] == '}')
                {
                    ++pos;
                    return true;
                }

                return fail ("expected ',' or '}'");
            }
        }

        // Only a reference is held, so the parser must not outlive the string. JsonValue::parse
        // uses it entirely within the call.
        const std::string& text;
        size_t pos = 0;
        std::string message;
    };

    bool JsonValue::parse (const std::string& text, JsonValue& out, std::string& error)
    {
        // out is reset first, so after a failure it holds only what was parsed before the error,
        // never values from an earlier document.
        out = JsonValue {};
        JsonParser parser (text);
        return parser.document (out, error);
    }

} // namespace sonarith::host
