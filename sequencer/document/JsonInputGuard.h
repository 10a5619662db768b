#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace Quorel::Core::Sequencer
{

/** Makes untrusted JSON text safe for the recursive parser inside cereal.

    That parser would overflow the stack on deep nesting, and its full-precision number reader
    reads out of bounds on some numbers (a zero with a large exponent such as 0e87, or very long
    digit strings). The guard caps the bracket depth, reads every real number exactly and writes it
    back as the shortest text of the same double; integers too long for 64 bits are treated the
    same way.
*/
class JsonInputGuard
{
public:
    /** The text with its numbers rewritten; nothing for text nested deeper than maxBrackets or
        holding a malformed number.
    */
    static std::optional<std::string> prepare (std::string_view text, int maxBrackets);

private:
    static size_t copyNumber (std::string_view text, size_t begin, std::string& out);
    static size_t copyNonFiniteWord (std::string_view text, size_t begin, std::string& out);
    static size_t endOfNumber (std::string_view text, size_t begin, bool& isInteger);
    static bool endsValue (std::string_view text, size_t end);
    static long long decimalMagnitude (std::string_view token);
    static void appendCanonicalNumber (std::string& out, double value);
};

} // namespace Quorel::Core::Sequencer
