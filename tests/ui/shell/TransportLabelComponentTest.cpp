/*
 * Checks the bar and beat text that a transport label shows for a given metre and playback
 * position. The fixture owns a standalone processor, writes the metre to its transport and moves
 * the label by hand. The text is then read back through shown(), which folds colour into the
 * string, so one comparison covers both the digits and their dimming. Each step sets the metre
 * before the position and reads the text last.
 */
#include "ui/shell/TransportLabelComponent.h"

#include "tests/support/ScopedStandaloneFactory.h"

#include <gtest/gtest.h>

namespace Quorel::UI::Components
{
namespace
{

class TransportLabelComponentTest : public ::testing::Test
{
protected:
    void setMetre (int numerator, int denominator)
    {
        processor.getTransport().setTimeSignature (numerator, denominator, false);
    }

    /** The text as shown, with the dimmed zeros in brackets. */
    juce::String shown()
    {
        const auto& text = label.getText();
        juce::String result;

        for (int i = 0; i < text.getNumAttributes(); ++i)
        {
            const auto& attribute = text.getAttribute (i);
            const auto part = text.getText().substring (attribute.range.getStart(), attribute.range.getEnd());
            // An alpha below 0.3 counts as dimmed, so a label that drew its padding brighter would
            // lose the brackets and fail the comparison.
            result += attribute.colour.getFloatAlpha() < 0.3f ? "[" + part + "]" : part;
        }

        return result;
    }

    static std::unique_ptr<Plugin::PluginAudioProcessor> makeStandalone()
    {
        // Only the standalone application keeps a metre of its own.
        const Quorel::Testing::ScopedStandaloneFactory standalone;
        // The guard is still alive while the processor is built, because locals are destroyed
        // after the return value exists.
        return std::make_unique<Plugin::PluginAudioProcessor> (Plugin::Edition::midi());
    }

    // Declaration order matters: the label refers to the processor, so it must be built after it
    // and destroyed before it.
    std::unique_ptr<Plugin::PluginAudioProcessor> owner = makeStandalone();
    Plugin::PluginAudioProcessor& processor = *owner;
    TransportLabelComponent label {processor};
};

TEST_F (TransportLabelComponentTest, ShowsBarsAndBeatsWithTheBarPaddedByDimmedZeros)
{
    struct Case
    {
        int numerator, denominator;
        float position;
        const char* expected;
    };
    // Positions count quarter notes from zero, while bars and beats count from one. In 4/4, 13.5
    // is three full bars and 1.5 more, giving 4.2; in 6/8 a bar lasts three quarters, so 3.0
    // already starts bar 2. A position before the start gives 0.0.
    const Case cases[] = {
        {4, 4, 0.0f, "[00]1.1"},   {4, 4, 13.5f, "[00]4.2"}, {6, 8, 3.0f, "[00]2.1"}, {4, 4, 4935.0f, "1234.4"},
        {4, 4, 4932.0f, "1234.1"}, {4, 4, -0.5f, "[00]0.0"}, {3, 4, 2.9f, "[00]1.3"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.expected);
        setMetre (c.numerator, c.denominator);
        label.setPosition (c.position);
        EXPECT_EQ (shown(), c.expected);
    }
}

TEST_F (TransportLabelComponentTest, AChangeOfMetreAloneUpdatesTheTextAndANumeratorOfZeroGivesNoText)
{
    setMetre (4, 4);
    label.setPosition (6.0f);
    EXPECT_EQ (shown(), "[00]2.3");

    // The position stays at 6.0, so a label that skipped equal positions would keep the old text.
    // In 3/4 two bars are over by then, hence 3.1 instead of 2.3.
    setMetre (3, 4);
    label.setPosition (6.0f);
    EXPECT_EQ (shown(), "[00]3.1");

    // A host may report a metre without a numerator: no division by it.
    EXPECT_FALSE (TransportLabelComponent::barAndBeat (6.0f, 0, 4).has_value());
}

} // namespace
} // namespace Quorel::UI::Components
