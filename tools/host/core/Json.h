// Minimal JSON writing (the host's machine-readable output) and reading (the
// bundle tests parse that output). Keys keep their insertion order.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace sonarith::host
{

    class JsonWriter
    {
    public:
        explicit JsonWriter (bool pretty = true);

        JsonWriter& beginObject();
        JsonWriter& endObject();
        JsonWriter& beginArray();
        JsonWriter& endArray();
        JsonWriter& key (const std::string& name);

        // clang-format off
    JsonWriter& value (const std::string& s);
    JsonWriter& value (const char* s);         // nullptr writes null
    JsonWriter& value (bool b);
    JsonWriter& value (int v)                  { return value ((std::int64_t) v); }
    JsonWriter& value (std::int64_t v);
    JsonWriter& value (std::uint32_t v)        { return value ((std::int64_t) v); }
    JsonWriter& value (double v);              // 17 significant digits; non-finite writes null
    JsonWriter& valueFloat (float v);          // 9 significant digits (exact for floats)
    JsonWriter& null();
        // clang-format on

        // Complete text; all containers must be closed.
        const std::string& text() const { return out; }

    private:
        void beforeValue();
        void newline();
        JsonWriter& open (char bracket);
        JsonWriter& close (char bracket);
        JsonWriter& number (double v, int significantDigits);

        std::vector<int> stack; // values written so far in each open container
        std::string out;
        bool pretty;
        bool afterKey = false;
    };

    std::string jsonEscape (const std::string& s);

    class JsonValue
    {
    public:
        enum class Type
        {
            null,
            boolean,
            number,
            string,
            array,
            object
        };

        JsonValue() = default;

        // clang-format off
    Type type() const { return kind; }
    bool isNull() const   { return kind == Type::null; }
    bool isBool() const   { return kind == Type::boolean; }
    bool isNumber() const { return kind == Type::number; }
    bool isString() const { return kind == Type::string; }
    bool isArray() const  { return kind == Type::array; }
    bool isObject() const { return kind == Type::object; }
        // clang-format on

        // Typed reads; a value of another type reads as the fallback.
        bool asBool (bool fallback = false) const;
        double asNumber (double fallback = 0.0) const;
        std::int64_t asInt (std::int64_t fallback = 0) const;
        std::string asString (const std::string& fallback = {}) const;

        // Object member or array element; a missing one reads as null.
        bool has (const std::string& name) const;
        const JsonValue& operator[] (const std::string& name) const;
        const JsonValue& operator[] (size_t index) const;
        size_t size() const; // elements or members; 0 otherwise

        const std::vector<JsonValue>& items() const { return elements; }
        const std::vector<std::pair<std::string, JsonValue>>& members() const { return fields; }

        // Strict parse of one complete document. On failure returns false and
        // describes the first problem with its byte offset.
        static bool parse (const std::string& text, JsonValue& out, std::string& error);

    private:
        friend class JsonParser;

        Type kind = Type::null;
        bool flag = false;
        double number = 0.0;
        std::string str;
        std::vector<JsonValue> elements;
        std::vector<std::pair<std::string, JsonValue>> fields;
    };

} // namespace sonarith::host
