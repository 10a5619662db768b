/*
 * Binds a slider to an attachment: the constructor copies the attachment's record, derives texts,
 * reset value and range from it, then asks for the initial value. Afterwards slider edits go to
 * the attachment through sliderValueChanged, and attachment changes come back through
 * onAttachmentParameterChanged. Both directions share ignoreCallbacks, which stops one change from
 * bouncing between the two sides, while dragging keeps gesture starts and ends paired.
 */
#include "processor/parameters/SliderAttachment.h"

#include <utility>

namespace
{

using Quorel::Core::Parameters::ParamData;
using Quorel::Core::Parameters::ParameterManager;

/** The record's range for a slider; each conversion works on a copy of the float range with the
    slider's current ends. */
juce::NormalisableRange<double> makeSliderRange (const juce::NormalisableRange<float>& floatRange)
{
    // Captures the float range by value, so the conversions stay valid after the record is gone.
    // Only the ends are replaced; skew, interval and custom conversion functions of the copy still
    // apply.
    const auto withEnds = [floatRange] (double start, double end)
    {
        auto copy = floatRange;
        copy.start = static_cast<float> (start);
        copy.end = static_cast<float> (end);
        return copy;
    };

    juce::NormalisableRange<double> range (
        floatRange.start, floatRange.end,
        [withEnds] (double start, double end, double proportion)
        { return static_cast<double> (withEnds (start, end).convertFrom0to1 (static_cast<float> (proportion))); },
        [withEnds] (double start, double end, double value)
        { return static_cast<double> (withEnds (start, end).convertTo0to1 (static_cast<float> (value))); },
        [withEnds] (double start, double end, double value)
        { return static_cast<double> (withEnds (start, end).snapToLegalValue (static_cast<float> (value))); });

    // A range built from conversion functions starts with no interval and a skew of 1, so these
    // are copied for code that reads the fields directly.
    range.interval = floatRange.interval;
    range.skew = floatRange.skew;
    range.symmetricSkew = floatRange.symmetricSkew;
    return range;
}

void installTexts (juce::Slider& slider, const std::shared_ptr<const ParamData>& record)
{
    switch (record->type)
    {
        case ParamData::Type::Float:
            slider.valueFromTextFunction = [record] (const juce::String& text)
            { return static_cast<double> (record->textToValue (text)); };
            slider.textFromValueFunction = [record] (double value)
            { return record->valueToText (static_cast<float> (value), 0, *record); };
            break;

        case ParamData::Type::Choice:
            slider.valueFromTextFunction = [record] (const juce::String& text)
            { return static_cast<double> (record->textToInt (text, *record)); };
            slider.textFromValueFunction = [record] (double value)
            { return record->intToText (ParameterManager::toInt (value), 0, *record); };
            break;

        case ParamData::Type::Bool:
            slider.valueFromTextFunction = [record] (const juce::String& text)
            { return record->textToBool (text) ? 1.0 : 0.0; };
            slider.textFromValueFunction = [record] (double value) { return record->boolToText (value != 0.0, 0); };
            break;

        // These types keep the slider's own number formatting and parsing.
        case ParamData::Type::Int:
        case ParamData::Type::UuidChoice:
        default:
            break;
    }
}

} // namespace

SliderAttachment::SliderAttachment (Quorel::Core::Parameters::ParameterManager& manager, const juce::String& id,
                                    juce::Slider& sliderToUse) :
    SliderAttachment (std::make_shared<ParameterManagerAttachment> (manager, id), sliderToUse)
{
}

// The registration reads the member, not the parameter, which has already been moved from. The
// attachment must not be null.
SliderAttachment::SliderAttachment (std::shared_ptr<IAttachment> attachmentToUse, juce::Slider& sliderToUse) :
    slider (sliderToUse), attachment (std::move (attachmentToUse)), registration (this, attachment.get())
{
    // The slider keeps its own copy: it may be asked for texts after the attachment is gone.
    const auto record = std::make_shared<const ParamData> (attachment->getParamData());

    installTexts (slider, record);
    slider.setDoubleClickReturnValue (true, record->defaultValue, juce::ModifierKeys::altModifier);
    // The range has to be set before the initial update: a slider clips values to its range, so
    // 120 would become 10 in the default range of 0 to 10.
    slider.setNormalisableRange (makeSliderRange (record->range));

    attachment->sendInitialUpdate();
    slider.valueChanged(); // lets a slider that shows its value elsewhere refresh it
    // Registered last, so that nothing done during setup is written back as an edit.
    slider.addListener (this);
}

SliderAttachment::~SliderAttachment()
{
    slider.removeListener (this);

    // The release will not reach us: end the gesture so that it leaves no transaction open.
    if (dragging)
        attachment->endGesture();
}

void SliderAttachment::sliderValueChanged (juce::Slider*)
{
    if (ignoreCallbacks)
        return;

    // If the attachment answers at once, onAttachmentParameterChanged nests a second setter; that
    // one restores true, and only this one restores false.
    const juce::ScopedValueSetter<bool> ignoring (ignoreCallbacks, true);
    attachment->setValue (static_cast<float> (slider.getValue()), true, true);
}

void SliderAttachment::sliderDragStarted (juce::Slider*)
{
    // A start without a preceding end closes the old gesture first, so begins and ends stay
    // balanced.
    if (std::exchange (dragging, true))
        attachment->endGesture();

    attachment->beginGesture();
}

void SliderAttachment::sliderDragEnded (juce::Slider*)
{
    // An end without a start is ignored.
    if (std::exchange (dragging, false))
        attachment->endGesture();
}

void SliderAttachment::onAttachmentParameterChanged (IAttachment&, float value, bool)
{
    // Other listeners of the slider, such as value labels, follow at once.
    const juce::ScopedValueSetter<bool> ignoring (ignoreCallbacks, true);
    slider.setValue (static_cast<double> (value), juce::sendNotificationSync);
}
