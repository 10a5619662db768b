/*
 * Turns a chord into a run of single notes on an even grid. renderPattern reads the settings and
 * calls renderArpeggio, which first copies the notes into each octave of the range, then asks
 * buildPatternOrder for indices into that expanded list and writes one note per index, one step
 * apart. Settings are stored as plain indices, so the enum values, the name lists and the switch
 * on the pattern must agree.
 */
#include "transforms/motion/Arpeggio.h"

#include "sequencer/notes/TransformParameter.h"

namespace Quorel::Core::Sequencer::Arpeggio
{
namespace
{
// Fallbacks for reading and defaults of the parameters; the pattern and step size a new object
// stores come from the constructor's arguments instead.
constexpr int defaultPattern = 0;
constexpr int defaultStepSize = NoteLengths::quarter;
constexpr int defaultNoteDuration = 2;
constexpr int defaultOctaveRange = 1;

float noteDurationFraction (int index)
{
    switch (index)
    {
        case 0:
            return 0.25f;
        case 1:
            return 0.5f;
        // Index 2, and also any value out of range, gives the full step.
        default:
            return 1.0f;
    }
}

void appendRange (std::vector<int>& order, int from, int to)
{
    const auto step = from <= to ? 1 : -1;

    // Both ends are included and the test comes after the push, so equal ends give one entry.
    for (auto i = from;; i += step)
    {
        order.push_back (i);

        if (i == to)
            break;
    }
}

/** The run from one end to the other, without its last entry. */
void appendRangeWithoutLast (std::vector<int>& order, int from, int to)
{
    appendRange (order, from, to);
    order.pop_back();
}

std::vector<int> convergeOrder (int n)
{
    std::vector<int> order;

    // Alternates between the low and the high end, moving inwards: n = 5 gives 0, 4, 1, 3, 2.
    for (int k = 0; k < n; ++k)
        order.push_back (k % 2 == 1 ? n - (k + 1) / 2 : k / 2);

    return order;
}

std::vector<int> divergeOrder (int n)
{
    std::vector<int> order;

    // Starts at n / 2 and alternates below and above it: n = 5 gives 2, 1, 3, 0, 4. Going below
    // first keeps the indices in range for even n, as in 2, 1, 3, 0 for n = 4.
    for (int k = 0; k < n; ++k)
        order.push_back (n / 2 + ((k + 1) / 2) * (k % 2 == 1 ? -1 : 1));

    return order;
}
} // namespace

Transform::Transform (unsigned int uid, Project& owner, UndoManager& undoManager, bool shouldSerialize,
                      PatternType pattern, StepSize stepSize) :
    MotionTransform (uid, owner, undoManager, shouldSerialize)
{
    const auto quiet = ActionContext::allClear();
    getProperties().set<int> (patternKey, (int) pattern, quiet);
    getProperties().set<int> (stepSizeKey, (int) stepSize, quiet);

    // Built once on the first construction and reused, so the defaults are the constants above,
    // not this object's arguments.
    static const ParameterRecord records[] = {
        TransformParameter::shared (
            TransformParameter::makeChoice (patternKey, "Pattern", getPatternNames(), defaultPattern)),
        TransformParameter::shared (
            TransformParameter::makeChoice (stepSizeKey, "Timing", getStepSizeNames(), defaultStepSize)),
        TransformParameter::shared (TransformParameter::makeChoice (noteDurationKey, "Note Length",
                                                                    {"Quarter", "Half", "Full"}, defaultNoteDuration)),
        TransformParameter::shared (
            TransformParameter::makeInt (octaveRangeKey, "Octave Range", 1, 4, defaultOctaveRange))};

    for (const auto& record : records)
        addParameter (record);
}

const juce::StringArray& Transform::getPatternNames()
{
    // In the order of PatternType, since the stored index picks both the name and the case in
    // buildPatternOrder.
    static const juce::StringArray names {"Up",
                                          "Down",
                                          "Up/Down",
                                          "Up/Down Repeat",
                                          "Down/Up",
                                          "Down/Up Repeat",
                                          "Doubled Up",
                                          "Doubled Down",
                                          "Converge",
                                          "Diverge",
                                          "Converge/Diverge",
                                          "Thumb Up",
                                          "Thumb Up/Down",
                                          "Pinky Up",
                                          "Pinky Up/down",
                                          "Spanish Tremolo"};
    return names;
}

std::vector<int> Transform::buildPatternOrder (int n, int pattern)
{
    std::vector<int> order;

    // With no notes t would be -1 and the runs below would yield invalid indices.
    if (n <= 0)
        return order;

    const auto t = n - 1;

    switch ((PatternType) pattern)
    {
        case PatternType::down:
            appendRange (order, t, 0);
            break;
        case PatternType::upDown:
            // Each end is played once per cycle: n = 4 gives 0, 1, 2, 3, 2, 1, where the repeat
            // variant below gives 0, 1, 2, 3, 3, 2, 1, 0.
            appendRangeWithoutLast (order, 0, t);
            appendRangeWithoutLast (order, t, 0);
            break;
        case PatternType::upDownRepeat:
            appendRange (order, 0, t);
            appendRange (order, t, 0);
            break;
        case PatternType::downUp:
            appendRangeWithoutLast (order, t, 0);
            appendRangeWithoutLast (order, 0, t);
            break;
        case PatternType::downUpRepeat:
            appendRange (order, t, 0);
            appendRange (order, 0, t);
            break;
        case PatternType::doubledUp:
            for (int i = 0; i <= t; ++i)
                order.insert (order.end(), {i, i});
            break;
        case PatternType::doubledDown:
            for (int i = t; i >= 0; --i)
                order.insert (order.end(), {i, i});
            break;
        case PatternType::converge:
            order = convergeOrder (n);
            break;
        case PatternType::diverge:
            order = divergeOrder (n);
            break;
        case PatternType::convergeDiverge:
        {
            order = convergeOrder (n);
            // The last converge index equals the first diverge index, n / 2, so one is dropped to
            // avoid playing it twice in a row. With the last diverge entry left out too, n = 5
            // gives 0, 4, 1, 3, 2, 1, 3, 0.
            order.pop_back();
            const auto diverge = divergeOrder (n);
            order.insert (order.end(), diverge.begin(), diverge.end() - 1);
            break;
        }
        case PatternType::thumbUp:
        case PatternType::thumbUpDown:
            for (int j = 1; j <= t; ++j)
                order.insert (order.end(), {0, j});

            // The way back leaves out the top and index 1, which would otherwise come twice
            // running when the pattern repeats: n = 4 gives 0, 1, 0, 2, 0, 3 and adds 0, 2.
            if ((PatternType) pattern == PatternType::thumbUpDown)
                for (int j = t - 1; j >= 2; --j)
                    order.insert (order.end(), {0, j});
            break;
        case PatternType::pinkyUp:
        case PatternType::pinkyUpDown:
            // The top index follows each lower one: n = 4 gives 0, 3, 1, 3, 2, 3, and the up/down
            // form adds 1, 3.
            for (int j = 0; j < t; ++j)
                order.insert (order.end(), {j, t});

            if ((PatternType) pattern == PatternType::pinkyUpDown)
                for (int j = t - 2; j >= 1; --j)
                    order.insert (order.end(), {j, t});
            break;
        case PatternType::spanishTremolo:
            // Each lower index is followed by the top one twice: n = 4 gives 0, 3, 3, 1, 3, 3, 2,
            // 3, 3, then 1, 3, 3 on the way back.
            for (int j = 0; j < t; ++j)
                order.insert (order.end(), {j, t, t});

            for (int j = t - 2; j >= 1; --j)
                order.insert (order.end(), {j, t, t});
            break;
        // An unknown pattern index plays upwards.
        case PatternType::up:
        default:
            appendRange (order, 0, t);
            break;
    }

    return order;
}

double Transform::getResolution() const
{
    return noteLengthTicks (getProperties().get<int> (stepSizeKey, defaultStepSize));
}

std::string Transform::getPatternName() const
{
    const auto index = getProperties().get<int> (patternKey, defaultPattern);
    return index >= 0 && index < getPatternNames().size() ? getPatternNames()[index].toStdString() : std::string();
}

bool Transform::renderPattern (std::vector<TransformedNote>& notes)
{
    return renderArpeggio (notes, getProperties().get<int> (patternKey, defaultPattern),
                           getProperties().get<int> (stepSizeKey, defaultStepSize),
                           getProperties().get<int> (noteDurationKey, defaultNoteDuration));
}

bool Transform::renderArpeggio (std::vector<TransformedNote>& notes, int pattern, int stepSize, int noteDuration) const
{
    std::vector<TransformedNote> expanded;

    // The range is read before every octave, as a parameter edit may land in between.
    for (int i = 0; i < getProperties().get<int> (octaveRangeKey, defaultOctaveRange); ++i)
    {
        // Octaves follow one another whole: for three notes, indices 3 to 5 are the same notes 12
        // keys higher, if none was dropped. Nothing here sorts, so index 0 is the first note of
        // the incoming list.
        for (const auto& note : notes)
        {
            const auto key = (int) note.key + 12 * i;

            // Above the MIDI range a key is dropped, not wrapped round to a low note.
            if (key > 127)
                continue;

            auto copy = note;
            copy.key = (std::uint8_t) key;
            expanded.push_back (copy);
        }
    }

    const auto step = noteLengthTicks (stepSize);
    const auto length = noteDurationFraction (noteDuration) * step;
    const auto order = buildPatternOrder ((int) expanded.size(), pattern);
    std::vector<TransformedNote> rendered;
    rendered.reserve (order.size());

    for (size_t i = 0; i < order.size(); ++i)
    {
        auto note = expanded[(size_t) order[i]];
        // The source start is replaced. Multiplying instead of adding up steps keeps rounding
        // errors from building up along the run.
        note.start = (double) ((float) i * step);
        note.length = (double) length;
        rendered.push_back (note);
    }

    notes = std::move (rendered);
    return true;
}

} // namespace Quorel::Core::Sequencer::Arpeggio
