#include "theory/content/UntrustedValueTree.h"

#include "theory/content/Utf8Text.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace Quorel::Core::Data
{
namespace
{

// The markers of juce::var's binary format.
enum VarMarker : std::uint8_t
{
    intMarker = 1,
    boolTrueMarker = 2,
    boolFalseMarker = 3,
    doubleMarker = 4,
    stringMarker = 5,
    int64Marker = 6,
    arrayMarker = 7,
    binaryMarker = 8
};

/** Walks the bytes as the framework's reader would, refusing anything it would read differently from
    what a writer wrote, or that claims more than the bytes hold. Names and string values that are not
    well-formed UTF-8 are noted, to be mended before the framework reads them. */
class Walker
{
public:
    struct Span
    {
        size_t offset;
        size_t size;
    };

    Walker (const std::uint8_t* bytes, size_t size) : start (bytes), data (bytes), left (size) {}

    const std::vector<Span>& getBrokenText() const noexcept { return brokenText; }

    bool tree (int depth)
    {
        if (depth > UntrustedValueTree::maxDepth || !countItem())
            return false;

        if (!nonEmptyString())
            return false;

        std::int64_t numProperties = 0;
        if (!count (numProperties) || numProperties > UntrustedValueTree::maxPropertiesPerTree)
            return false;

        std::vector<std::string> names;
        names.reserve (static_cast<size_t> (numProperties));

        for (std::int64_t i = 0; i < numProperties; ++i)
        {
            const auto* name = reinterpret_cast<const char*> (data);
            if (!nonEmptyString())
                return false;

            names.push_back (Utf8Text::mended (name));

            if (!value (depth + 1))
                return false;
        }

        if (hasRepeatedName (names))
            return false;

        std::int64_t numChildren = 0;
        if (!count (numChildren))
            return false;

        for (std::int64_t i = 0; i < numChildren; ++i)
            if (!tree (depth + 1))
                return false;

        return true;
    }

private:
    bool countItem() { return ++items <= UntrustedValueTree::maxItems; }

    /** The framework's writer never repeats a property name in a tree; its reader compares each
        repeated value with the one before, which for two empty binary values is a memcmp of null.
        Names are compared as mended, since that is how the framework meets them. */
    static bool hasRepeatedName (std::vector<std::string>& names)
    {
        std::sort (names.begin(), names.end());
        return std::adjacent_find (names.begin(), names.end()) != names.end();
    }

    void checkText (size_t numBytes)
    {
        if (!Utf8Text::isValid (data, numBytes))
            brokenText.push_back ({static_cast<size_t> (data - start), numBytes});
    }

    bool take (size_t numBytes)
    {
        if (numBytes > left)
            return false;

        data += numBytes;
        left -= numBytes;
        return true;
    }

    /** A zero-terminated string; the framework allows an empty one only as a sign of corrupt data. */
    bool nonEmptyString()
    {
        const auto* end = static_cast<const std::uint8_t*> (std::memchr (data, 0, left));
        if (end == nullptr || end == data)
            return false;

        checkText (static_cast<size_t> (end - data));
        return take (static_cast<size_t> (end - data) + 1);
    }

    /** A compressed int that is neither negative nor more than the bytes left: every counted item
        takes at least one byte. */
    bool count (std::int64_t& result)
    {
        if (left == 0)
            return false;

        const auto sizeByte = *data;
        take (1);

        const int numBytes = sizeByte & 0x7f;
        if ((sizeByte & 0x80) != 0 || numBytes > 4 || static_cast<size_t> (numBytes) > left)
            return false;

        std::uint32_t value = 0;
        for (int i = 0; i < numBytes; ++i)
            value |= static_cast<std::uint32_t> (data[i]) << (8 * i);

        take (static_cast<size_t> (numBytes));

        if (value > static_cast<std::uint32_t> (std::numeric_limits<int>::max()) || value > left)
            return false;

        result = static_cast<std::int64_t> (value);
        return true;
    }

    bool value (int depth)
    {
        if (depth > UntrustedValueTree::maxDepth)
            return false;

        std::int64_t numBytes = 0;
        if (!count (numBytes))
            return false;

        // A void value is its size alone.
        if (numBytes == 0)
            return true;

        const auto marker = *data;
        take (1);
        const auto payload = static_cast<size_t> (numBytes - 1);

        // The framework reads fixed-size values by their type, not by the size written before them,
        // so the two must agree.
        switch (marker)
        {
            case intMarker:
                return payload == 4 && take (4);
            case int64Marker:
            case doubleMarker:
                return payload == 8 && take (8);
            case boolTrueMarker:
            case boolFalseMarker:
                return payload == 0;
            case arrayMarker:
            {
                if (payload > left)
                    return false;

                const auto end = left - payload;

                std::int64_t numElements = 0;
                if (!count (numElements))
                    return false;

                for (std::int64_t i = 0; i < numElements; ++i)
                    if (!countItem() || !value (depth + 1))
                        return false;

                // The framework reads the elements, not the size; they must fill it exactly.
                return left == end;
            }
            case stringMarker:
                if (payload > left)
                    return false;

                checkText (payload);
                return take (payload);
            case binaryMarker:
            default:
                // Binary blocks are read by their size; unknown markers are skipped by it.
                return take (payload);
        }
    }

    const std::uint8_t* const start;
    const std::uint8_t* data;
    size_t left;
    int items = 0;
    std::vector<Span> brokenText;
};

void removeNonFiniteElements (juce::Array<juce::var>& array)
{
    for (int i = array.size(); --i >= 0;)
    {
        auto& element = array.getReference (i);

        if (element.isDouble() && !std::isfinite (static_cast<double> (element)))
            array.remove (i);
        else if (auto* inner = element.getArray())
            removeNonFiniteElements (*inner);
    }
}

} // namespace

bool UntrustedValueTree::isWellFormed (const void* data, size_t size)
{
    if (data == nullptr || size == 0)
        return false;

    return Walker (static_cast<const std::uint8_t*> (data), size).tree (1);
}

juce::ValueTree UntrustedValueTree::read (const void* data, size_t size, const juce::String& source)
{
    Walker walker (static_cast<const std::uint8_t*> (data), size);

    if (data == nullptr || size == 0 || !walker.tree (1))
    {
        juce::Logger::writeToLog (source + ": the stored data is damaged or too large and was ignored");
        return {};
    }

    juce::ValueTree tree;

    if (walker.getBrokenText().empty())
    {
        tree = juce::ValueTree::readFromData (data, size);
    }
    else
    {
        // Mended in a copy: the text keeps its length, so every size in the bytes still holds.
        juce::MemoryBlock copy (data, size);
        auto* bytes = static_cast<char*> (copy.getData());

        for (const auto& span : walker.getBrokenText())
            Utf8Text::mendInPlace (bytes + span.offset, span.size);

        juce::Logger::writeToLog (source + ": text that is not UTF-8 was mended");
        tree = juce::ValueTree::readFromData (copy.getData(), copy.getSize());
    }

    removeNonFiniteNumbers (tree);
    return tree;
}

juce::ValueTree UntrustedValueTree::readFile (const juce::File& file, juce::int64 maxFileSize)
{
    const auto source = file.getFullPathName();
    const auto size = file.getSize();

    if (size > maxFileSize)
    {
        juce::Logger::writeToLog (source + ": the file is too large and was ignored");
        return {};
    }

    juce::MemoryBlock bytes;
    if (!file.loadFileAsData (bytes))
        return {};

    return read (bytes.getData(), bytes.getSize(), source);
}

void UntrustedValueTree::removeNonFiniteNumbers (juce::ValueTree& tree)
{
    for (int i = tree.getNumProperties(); --i >= 0;)
    {
        const auto name = tree.getPropertyName (i);
        const auto& property = tree.getProperty (name);

        if (property.isDouble() && !std::isfinite (static_cast<double> (property)))
            tree.removeProperty (name, nullptr);
        else if (auto* array = property.getArray())
            removeNonFiniteElements (*array);
    }

    for (auto child : tree)
        removeNonFiniteNumbers (child);
}

} // namespace Quorel::Core::Data
