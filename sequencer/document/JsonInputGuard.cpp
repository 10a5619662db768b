#include "sequencer/document/JsonInputGuard.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace Quorel::Core::Sequencer
{

std::optional<std::string> JsonInputGuard::prepare (std::string_view text, int maxBrackets)
{
    std::string out;
    out.reserve (text.size());
    int depth = 0;
    bool inString = false;
    bool escaped = false;

    for (size_t i = 0; i < text.size(); ++i)
    {
        const auto c = text[i];

        if (inString)
        {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
        }
        else if (c == '"')
        {
            inString = true;
        }
        else if (c == '[' || c == '{')
        {
            if (++depth > maxBrackets)
                return std::nullopt;
        }
        else if (c == ']' || c == '}')
        {
            --depth;
        }
        else if (c == '-' || (c >= '0' && c <= '9'))
        {
            const auto end = copyNumber (text, i, out);

            if (end == std::string_view::npos)
                return std::nullopt;

            i = end - 1;
            continue;
        }
        else if (c == 'N' || c == 'I')
        {
            const auto end = copyNonFiniteWord (text, i, out);

            if (end == std::string_view::npos)
                return std::nullopt;

            i = end - 1;
            continue;
        }

        out += c;
    }

    return out;
}

/** Appends the number that starts at text[begin], an exact real number rewritten as its shortest
    text; its end, or npos for a malformed one.
*/
size_t JsonInputGuard::copyNumber (std::string_view text, size_t begin, std::string& out)
{
    constexpr size_t maxIntegerDigits = 19;

    bool isInteger = true;
    auto end = endOfNumber (text, begin, isInteger);

    // "-Infinity" is the writer's own text for a negative infinity.
    if (end == std::string_view::npos && text.substr (begin, 9) == "-Infinity")
        end = begin + 9;

    if (end == std::string_view::npos || !endsValue (text, end))
        return std::string_view::npos;

    const auto token = text.substr (begin, end - begin);
    const auto digits = token.size() - (token.front() == '-' ? 1 : 0);

    if (token == "-Infinity" || (isInteger && digits <= maxIntegerDigits))
    {
        out += token;
        return end;
    }

    double value = 0.0;
    const auto result = std::from_chars (token.data(), token.data() + token.size(), value);

    if (result.ec == std::errc::result_out_of_range)
    {
        // Too large or too small for a double: keep the direction, as reading would.
        const bool negative = token.front() == '-';
        const bool tiny = decimalMagnitude (token) < 0;
        value = tiny ? (negative ? -0.0 : 0.0)
                     : (negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity());
    }
    else if (result.ec != std::errc())
    {
        return std::string_view::npos;
    }

    appendCanonicalNumber (out, value);
    return end;
}

/** Appends "NaN" or "Infinity" starting at text[begin]; its end, or npos for anything else. */
size_t JsonInputGuard::copyNonFiniteWord (std::string_view text, size_t begin, std::string& out)
{
    // The parser takes any prefix of these as the whole word and then reads on into a fraction, so
    // they must stand alone.
    const auto word = text.substr (begin, 3) == "NaN"        ? std::string_view ("NaN")
                      : text.substr (begin, 8) == "Infinity" ? std::string_view ("Infinity")
                                                             : std::string_view();

    if (word.empty() || !endsValue (text, begin + word.size()))
        return std::string_view::npos;

    out += word;
    return begin + word.size();
}

/** The end of the JSON number that starts at text[begin], or npos when it breaks the grammar
    -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)?
*/
size_t JsonInputGuard::endOfNumber (std::string_view text, size_t begin, bool& isInteger)
{
    auto i = begin;
    const auto digitsFrom = [&] (size_t from)
    {
        auto j = from;
        while (j < text.size() && text[j] >= '0' && text[j] <= '9')
            ++j;
        return j;
    };

    isInteger = true;

    if (i < text.size() && text[i] == '-')
        ++i;

    if (i >= text.size() || text[i] < '0' || text[i] > '9')
        return std::string_view::npos;

    i = text[i] == '0' ? i + 1 : digitsFrom (i);

    if (i < text.size() && text[i] == '.')
    {
        const auto fractionEnd = digitsFrom (i + 1);
        if (fractionEnd == i + 1)
            return std::string_view::npos;
        i = fractionEnd;
        isInteger = false;
    }

    if (i < text.size() && (text[i] == 'e' || text[i] == 'E'))
    {
        auto j = i + 1;
        if (j < text.size() && (text[j] == '+' || text[j] == '-'))
            ++j;
        const auto exponentEnd = digitsFrom (j);
        if (exponentEnd == j)
            return std::string_view::npos;
        i = exponentEnd;
        isInteger = false;
    }

    return i;
}

/** Whether a value that ends here is followed by what may follow a value. */
bool JsonInputGuard::endsValue (std::string_view text, size_t end)
{
    return end >= text.size() || std::string_view (" \t\r\n,]}").find (text[end]) != std::string_view::npos;
}

/** The power of ten of the first non-zero digit of a valid JSON number (a non-zero one). */
long long JsonInputGuard::decimalMagnitude (std::string_view token)
{
    const auto exponentAt = token.find_first_of ("eE");
    long long exponent = 0;

    if (exponentAt != std::string_view::npos)
    {
        const auto digits = token.substr (exponentAt + 1);
        const bool negative = !digits.empty() && digits.front() == '-';

        for (auto c : digits)
            if (c >= '0' && c <= '9')
                exponent = std::min (exponent * 10 + (c - '0'), 1000000000LL);

        exponent = negative ? -exponent : exponent;
    }

    const auto mantissa = token.substr (0, exponentAt);
    const auto point = mantissa.find ('.');
    const auto integerPart = mantissa.substr (0, point);
    const auto firstNonZero = integerPart.find_first_of ("123456789");

    if (firstNonZero != std::string_view::npos)
        return exponent + static_cast<long long> (integerPart.size() - firstNonZero) - 1;

    const auto fraction = point == std::string_view::npos ? std::string_view() : mantissa.substr (point + 1);
    const auto firstInFraction = fraction.find_first_of ("123456789");
    return exponent - static_cast<long long> (firstInFraction == std::string_view::npos ? 0 : firstInFraction) - 1;
}

/** The shortest text that reads back as exactly this double, in a form the parser handles. */
void JsonInputGuard::appendCanonicalNumber (std::string& out, double value)
{
    if (std::isnan (value))
    {
        out += "NaN";
        return;
    }

    if (std::isinf (value))
    {
        out += value < 0 ? "-Infinity" : "Infinity";
        return;
    }

    if (value == 0.0)
    {
        out += std::signbit (value) ? "-0.0" : "0.0";
        return;
    }

    char buffer[64];
    const auto result = std::to_chars (buffer, buffer + sizeof (buffer), value);
    out.append (buffer, result.ptr);

    // Keep it a real number for the parser, as the writer does ("1" would read as an int).
    if (std::string_view (buffer, static_cast<size_t> (result.ptr - buffer)).find_first_of (".e")
        == std::string_view::npos)
        out += ".0";
}

} // namespace Quorel::Core::Sequencer
