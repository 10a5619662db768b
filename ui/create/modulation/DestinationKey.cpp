/*
 * Turns a key clicked on a circle of fifths into a scale of the built-in library, makes that scale
 * the destination, and swaps a tool's circle widget. The choice rests on the lookup, so a key
 * without a usable scale leaves the state and the callbacks untouched.
 */
#include "ui/create/modulation/DestinationKey.h"

#include "processor/PluginAudioProcessor.h"
#include "state/Create.h"

namespace Quorel::UI::Components
{

Core::MusicTheory::ScalesData::ScalePtr findDestinationKeyScale (const std::shared_ptr<Core::MusicTheory::Note>& note,
                                                                 bool isMinor, bool useFlatName)
{
    if (note == nullptr)
        return nullptr;

    // The lookup goes by this text, so it must match the library's names exactly: root C with
    // isMinor false asks for "C Major scale".
    const auto name =
        (useFlatName ? note->getFlatName() : note->name) + " " + (isMinor ? "Minor scale" : "Major scale");
    auto scale = Core::MusicTheory::ScalesData::loadBuiltIn().getScaleByName (name);

    if (scale == nullptr)
        return nullptr;

    const auto id = scale->getScaleId();
    return id.rootNoteUuid.isNull() || id.scaleTypeUuid.isNull() ? nullptr : scale;
}

bool chooseDestinationKey (Plugin::PluginAudioProcessor& processor,
                           const std::shared_ptr<Core::MusicTheory::Note>& note, bool isMinor, bool useFlatName,
                           const std::function<void (const std::shared_ptr<Core::MusicTheory::Note>&, bool)>& chosen,
                           const std::function<void()>& refresh)
{
    const auto scale = findDestinationKeyScale (note, isMinor, useFlatName);

    if (scale == nullptr)
        return false;

    // Called once the scale is known, so chosen never hears of a refused key.
    if (chosen)
        chosen (note, isMinor);
    processor.getCreate().setSelectedCO5DestinationScale (scale->getScaleId());
    if (refresh)
        refresh();
    return true;
}

void replaceCircleOfFifths (juce::Component& tool, std::unique_ptr<juce::Component>& circle,
                            std::unique_ptr<juce::Component> replacement)
{
    if (replacement == nullptr)
        return;
    // The old widget leaves the tool before the assignment deletes it. The explicit resized() is
    // needed because the tool's own size has not changed, so no layout would follow by itself.
    tool.removeChildComponent (circle.get());
    circle = std::move (replacement);
    tool.addAndMakeVisible (*circle);
    tool.resized();
}

} // namespace Quorel::UI::Components
