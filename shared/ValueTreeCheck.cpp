/*
 * Checks binary value-tree data in bounded work before it is read. Walk::tree reads a
 * zero-terminated type name, a count of properties, each property's name and value, then a count
 * of children, and recurses once per child; value checks each typed payload and, for an array,
 * calls elements with limit narrowed to the array's end. Counts are bounded by the bytes left and
 * nesting by maxValueTreeNesting, so loops and recursion stay small. The walk stops at the first
 * fault and records its offset; checkValueTreeData reports that, or the bytes the tree took.
 */
#include "shared/ValueTreeCheck.h"

#include "shared/Utf8.h"

#include <cstdint>
#include <cstring>

namespace qev::state
{
    namespace
    {
        // The fewest bytes an item can take, for bounding counts by the bytes left.
        constexpr std::size_t smallestProperty = 3; // a one-byte name, its zero, an empty value
        constexpr std::size_t smallestChild = 4;    // a one-byte type, its zero, two zero counts
        constexpr std::size_t smallestElement = 1;  // an empty value

        // The compressed integer at `bytes`, all of whose bytes are there, as
        // JUCE takes it: the four bytes as a signed int, negated when bit 7
        // of the size byte is set (-2^31 is left as it is). Sets `length` to
        // the bytes it takes.
        std::int64_t decodeCompressed (const unsigned char* bytes, std::size_t& length) noexcept
        {
            // Example: 01 05 is 5; 81 05 is -5; 02 00 01 is 256. The size byte's low bits must be
            // at most 4 with that many bytes present, which compressedInt checks and namedBefore
            // takes from earlier checks.
            const unsigned sizeByte = bytes[0];
            length = 1 + (sizeByte & 0x7fu);
            std::uint32_t magnitude = 0;

            for (std::size_t i = 1; i < length; ++i)
                magnitude |= (std::uint32_t) bytes[i] << (8 * (i - 1));

            // A magnitude above INT32_MAX wraps as a 32-bit int would: 04 ff ff ff ff gives -1.
            const auto asSigned = magnitude > (std::uint32_t) INT32_MAX
                    ? -(std::int64_t) ((std::uint64_t) UINT32_MAX + 1 - magnitude)
                    : (std::int64_t) magnitude;

            return (sizeByte & 0x80u) != 0 && asSigned != INT32_MIN ? -asSigned : asSigned;
        }

        enum Marker : unsigned char
        {
            markerInt = 1,
            markerTrue = 2,
            markerFalse = 3,
            markerDouble = 4,
            markerText = 5,
            markerInt64 = 6,
            markerArray = 7,
            markerBinary = 8
        };

        // One pass over the bytes. `limit` is the end of what the item being
        // read may use: the data's end, or the end of the array value it
        // lies in.
        class Walk
        {
        public:
            // limit starts as the whole data and is narrowed only while an array's elements are
            // read.
            Walk (const unsigned char* bytes, std::size_t size) noexcept : data (bytes), limit (size) {}

            // After a successful tree, position is the number of bytes the tree took.
            std::size_t position = 0;
            std::size_t faultOffset = 0;

            ValueTreeStatus tree (int level) noexcept
            {
                // Checked before anything is read, so recursion through children stops at
                // maxValueTreeNesting levels, the root being level 1.
                if (level > maxValueTreeNesting)
                    return fail (ValueTreeStatus::nestingTooDeep, position);

                const auto typeAt = position;
                bool empty = false;

                if (const auto s = name (empty); s != ValueTreeStatus::wellFormed)
                    return s;

                if (empty)
                    return fail (ValueTreeStatus::emptyTypeName, typeAt);

                const auto countAt = position;
                int properties = 0;

                // count has already bounded properties by the bytes left; maxValueTreeProperties
                // also bounds the quadratic repeat search below.
                if (const auto s = count (smallestProperty, properties); s != ValueTreeStatus::wellFormed)
                    return s;

                if (properties > maxValueTreeProperties)
                    return fail (ValueTreeStatus::countTooLarge, countAt);

                // Kept so namedBefore can walk back over the properties already read.
                const auto firstProperty = position;

                for (int i = 0; i < properties; ++i)
                {
                    const auto nameAt = position;

                    if (const auto s = name (empty); s != ValueTreeStatus::wellFormed)
                        return s;

                    if (empty)
                        return fail (ValueTreeStatus::emptyPropertyName, nameAt);

                    if (namedBefore (firstProperty, i, nameAt))
                        return fail (ValueTreeStatus::duplicatePropertyName, nameAt);

                    if (const auto s = value (level); s != ValueTreeStatus::wellFormed)
                        return s;
                }

                int children = 0;

                // A child takes at least smallestChild bytes, so a count above the bytes left
                // divided by 4 is refused before any recursion. Example: with 10 bytes left, 3
                // children is countTooLarge.
                if (const auto s = count (smallestChild, children); s != ValueTreeStatus::wellFormed)
                    return s;

                for (int i = 0; i < children; ++i)
                    if (const auto s = tree (level + 1); s != ValueTreeStatus::wellFormed)
                        return s;

                return ValueTreeStatus::wellFormed;
            }

        private:
            const unsigned char* data;
            std::size_t limit;
            int arraysOpen = 0;

            ValueTreeStatus fail (ValueTreeStatus status, std::size_t at) noexcept
            {
                faultOffset = at;
                return status;
            }

            // Running out of bytes: outside arrays the data is cut short;
            // inside one (whose byte count lies inside the data) its elements
            // overrun that count.
            ValueTreeStatus shortOfBytes (std::size_t at) noexcept
            {
                return fail (arraysOpen > 0 ? ValueTreeStatus::malformedValue : ValueTreeStatus::truncated, at);
            }

            std::size_t left() const noexcept { return limit - position; }

            ValueTreeStatus compressedInt (int& result) noexcept
            {
                if (left() < 1)
                    return shortOfBytes (position);

                const unsigned sizeByte = data[position];

                // More than four bytes cannot fit an int; refused before any of them is read.
                if ((sizeByte & 0x7fu) > 4)
                    return fail (ValueTreeStatus::badCompressedInt, position);

                // left() is at least 1 here, so the subtraction cannot wrap.
                if (left() - 1 < (sizeByte & 0x7fu))
                    return shortOfBytes (position);

                std::size_t length = 0;
                const auto value = decodeCompressed (data + position, length);

                // JUCE negates -2^31 (undefined behaviour).
                if ((sizeByte & 0x80u) != 0 && value == INT32_MIN)
                    return fail (ValueTreeStatus::badCompressedInt, position);

                result = (int) value;
                position += length;
                return ValueTreeStatus::wellFormed;
            }

            // A count of items that take at least smallestItem bytes each.
            ValueTreeStatus count (std::size_t smallestItem, int& result) noexcept
            {
                const auto at = position;

                if (const auto s = compressedInt (result); s != ValueTreeStatus::wellFormed)
                    return s;

                if (result < 0)
                    return fail (ValueTreeStatus::negativeCount, at);

                // Dividing instead of multiplying cannot overflow, and it keeps every later loop
                // no longer than the bytes can supply.
                if ((std::size_t) result > left() / smallestItem)
                    return fail (ValueTreeStatus::countTooLarge, at);

                return ValueTreeStatus::wellFormed;
            }

            ValueTreeStatus name (bool& empty) noexcept
            {
                if (left() < 1)
                    return shortOfBytes (position);

                const auto* start = data + position;
                // The zero must lie before limit, so a name never runs past the data.
                const auto* zero = static_cast<const unsigned char*> (std::memchr (start, 0, left()));

                if (zero == nullptr)
                    return shortOfBytes (position);

                const auto length = (std::size_t) (zero - start);

                if (! isUtf8 (start, length))
                    return fail (ValueTreeStatus::badText, position);

                empty = length == 0;
                position += length + 1;
                return ValueTreeStatus::wellFormed;
            }

            // True when one of the `earlier` properties from `first` on (all
            // checked already) has the name at nameAt, which ends at position.
            bool namedBefore (std::size_t first, int earlier, std::size_t nameAt) const noexcept
            {
                // Relies on the earlier properties having passed name and value: each earlier name
                // has its zero before nameAt, and each value is a compressed byte count followed
                // by that many bytes (none for a void), so skipping needs no checks. Lengths
                // include the zero byte, so "ab" and "abc" differ.
                const auto length = position - nameAt; // with its zero byte
                auto at = first;

                for (int k = 0; k < earlier; ++k)
                {
                    const auto* zero = static_cast<const unsigned char*> (std::memchr (data + at, 0, nameAt - at));
                    const auto earlierLength = (std::size_t) (zero - (data + at)) + 1;

                    if (earlierLength == length && std::memcmp (data + at, data + nameAt, length) == 0)
                        return true;

                    at += earlierLength;
                    std::size_t sizeLength = 0;
                    const auto byteCount = decodeCompressed (data + at, sizeLength);
                    at += sizeLength + (std::size_t) byteCount;
                }

                return false;
            }

            // A value inside a tree or array at `level`.
            ValueTreeStatus value (int level) noexcept
            {
                const auto at = position;
                int byteCount = 0;

                if (const auto s = compressedInt (byteCount); s != ValueTreeStatus::wellFormed)
                    return s;

                if (byteCount < 0)
                    return fail (ValueTreeStatus::negativeSize, at);

                // A byte count of 0 is a void value, with no marker byte.
                if (byteCount == 0)
                    return ValueTreeStatus::wellFormed; // void

                // Compared with the bytes left before limit, so a value inside an array cannot
                // reach past the array's end.
                if ((std::size_t) byteCount > left())
                    return shortOfBytes (at);

                const auto end = position + (std::size_t) byteCount;
                // The payload leaves out the marker byte; each fixed-size type must match its size
                // exactly.
                const auto payload = (std::size_t) byteCount - 1;
                bool sound = true;

                switch (data[position])
                {
                    case markerInt: sound = payload == 4; break;
                    case markerInt64:
                    case markerDouble: sound = payload == 8; break;
                    case markerTrue:
                    case markerFalse: sound = payload == 0; break;
                    case markerText:
                    {
                        // The text, then its only zero byte.
                        const auto* text = data + position + 1;

                        // The payload must hold at least its zero, and its first zero must be its
                        // last byte, so the text has no zero inside it. Example: byteCount 4 is
                        // the marker, "ab" and the zero.
                        if (payload == 0 || std::memchr (text, 0, payload) != text + payload - 1)
                            return fail (ValueTreeStatus::malformedValue, at);

                        if (! isUtf8 (text, payload - 1))
                            return fail (ValueTreeStatus::badText, at);

                        break;
                    }
                    case markerArray:
                    {
                        // An array counts as one level deeper, so arrays nested in arrays also
                        // stop at maxValueTreeNesting.
                        if (level + 1 > maxValueTreeNesting)
                            return fail (ValueTreeStatus::nestingTooDeep, at);

                        // The outer limit is kept in a local and put back before the result is
                        // looked at, so a failing array also leaves limit restored.
                        const auto outerLimit = limit;
                        limit = end;
                        ++arraysOpen;
                        ++position;
                        const auto s = elements (level + 1);
                        --arraysOpen;
                        limit = outerLimit;

                        if (s != ValueTreeStatus::wellFormed)
                            return s;

                        // The elements must fill the array's byte count exactly; bytes left over
                        // are malformedValue.
                        sound = position == end;
                        break;
                    }
                    // Binary payloads, like those of unknown markers, are taken at any length
                    // without looking inside.
                    case markerBinary: break;
                    default: break; // a marker JUCE skips, reading a void
                }

                if (! sound)
                    return fail (ValueTreeStatus::malformedValue, at);

                position = end;
                return ValueTreeStatus::wellFormed;
            }

            ValueTreeStatus elements (int level) noexcept
            {
                int n = 0;

                // Each element takes at least its one size byte, so the count is bounded by the
                // bytes left in the array.
                if (const auto s = count (smallestElement, n); s != ValueTreeStatus::wellFormed)
                    return s;

                for (int i = 0; i < n; ++i)
                    if (const auto s = value (level); s != ValueTreeStatus::wellFormed)
                        return s;

                return ValueTreeStatus::wellFormed;
            }
        };
    }

    ValueTreeCheck checkValueTreeData (const void* data, std::size_t size) noexcept
    {
        // Null data becomes no data, which fails as truncated at offset 0 when the type name is
        // read.
        if (data == nullptr)
            size = 0;

        Walk walk (static_cast<const unsigned char*> (data), size);
        const auto status = walk.tree (1);
        // Bytes after the root tree are not examined: on success the offset is where the tree
        // ended, otherwise where the fault lies.
        return { status, status == ValueTreeStatus::wellFormed ? walk.position : walk.faultOffset };
    }

    const char* toString (ValueTreeStatus status) noexcept
    {
        switch (status)
        {
            case ValueTreeStatus::wellFormed: return "wellFormed";
            case ValueTreeStatus::truncated: return "truncated";
            case ValueTreeStatus::badCompressedInt: return "badCompressedInt";
            case ValueTreeStatus::negativeCount: return "negativeCount";
            case ValueTreeStatus::negativeSize: return "negativeSize";
            case ValueTreeStatus::countTooLarge: return "countTooLarge";
            case ValueTreeStatus::nestingTooDeep: return "nestingTooDeep";
            case ValueTreeStatus::emptyTypeName: return "emptyTypeName";
            case ValueTreeStatus::emptyPropertyName: return "emptyPropertyName";
            case ValueTreeStatus::duplicatePropertyName: return "duplicatePropertyName";
            case ValueTreeStatus::malformedValue: return "malformedValue";
            case ValueTreeStatus::badText: return "badText";
        }

        // Reached only for a value that is none of the enumerators.
        return "unknown";
    }
}
