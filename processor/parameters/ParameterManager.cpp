/*
 * Files parameter records by id and keeps their values, in a host parameter of the value-tree
 * state or, for hidden ones, in an atomic of the entry. createParameters builds the state that the
 * host values, saving and loading depend on. A change passes through announce, which tells
 * listeners at once on the message thread and otherwise marks the entry for the timer. The
 * onChange callbacks run later, from deliverPendingChanges or, for chosen entries,
 * processPendingChanges. Saving adds the hidden values to a copy of the tree; loading bounds the
 * tree, replaces the state and takes them back through valueTreeRedirected.
 */
#include "processor/parameters/ParameterManager.h"

#include "theory/content/UntrustedValueTree.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Quorel::Core::Parameters
{

// One filed parameter. Entries are held by unique_ptr, so the raw pointers in entryOrder and
// audioThreadEntries stay valid when the map grows.
struct ParameterManager::Entry
{
    explicit Entry (const ParamData& r) : record (r), hiddenValue (r.defaultValue) {}

    ParamData record;
    bool hidden = true;
    // Both host pointers stay null for a hidden entry, and for a host one until createParameters
    // has built the state that supplies them.
    juce::RangedAudioParameter* hostParameter = nullptr;
    std::atomic<float>* hostValue = nullptr;
    std::atomic<float> hiddenValue;

    // Listeners are called in registration order; a walk in progress on this thread is told
    // of removals through its frame, so it neither skips nor repeats anyone.
    struct Walk
    {
        // Index of the listener to call next, so those below it have already had their turn.
        int next = 0;
        // The walk this one interrupted, when a listener changed the same parameter from inside
        // its callback.
        Walk* outer = nullptr;
    };

    juce::CriticalSection listenerLock;
    juce::Array<Listener*> listeners;
    // The innermost walk in progress, or null; read and changed only under listenerLock.
    Walk* walks = nullptr;

    // Set on any thread when the value changed; cleared by the thread that runs the callback or
    // tells the listeners, before it reads the value, so a later change is never missed.
    std::atomic<bool> callbackDue {false};
    std::atomic<bool> listenersDue {false};
    // When true, processPendingChanges runs the callback and deliverPendingChanges passes it over.
    bool callbackOnAudioThread = false;
};

//==============================================================================
ParameterManager::ParameterManager() = default;

ParameterManager::~ParameterManager()
{
    // Both delivery routes stop first, so no delivery starts while the listeners and the state are
    // being taken down.
    stopTimer();
    cancelPendingUpdate();

    if (valueTreeState != nullptr)
    {
        valueTreeState->state.removeListener (this);

        for (const auto& [id, entry] : entries)
            if (!entry->hidden)
                valueTreeState->removeParameterListener (id, this);
    }

    valueTreeState.reset();
}

void ParameterManager::createParameters (juce::Array<ParamData>& list, juce::AudioProcessor& processor,
                                         const juce::Identifier& stateType, juce::UndoManager* undoManager)
{
    // addParam files the entries and also collects the host parameters, so the list must be worked
    // through before the state is built from them.
    for (const auto& record : list)
        addParam (record);

    valueTreeState.reset();
    valueTreeState = std::make_unique<juce::AudioProcessorValueTreeState> (
        processor, undoManager, stateType,
        juce::AudioProcessorValueTreeState::ParameterLayout (std::make_move_iterator (hostParameters.begin()),
                                                             std::make_move_iterator (hostParameters.end())));
    // The layout has taken the parameters over, leaving only empty pointers here.
    hostParameters.clear();

    for (auto& [id, entry] : entries)
    {
        if (entry->hidden)
            continue;

        // The lookup has to wait until now, as the state creates the raw values when it takes the
        // parameters in.
        entry->hostParameter = valueTreeState->getParameter (id);
        entry->hostValue = valueTreeState->getRawParameterValue (id);
        jassert (entry->hostParameter != nullptr && entry->hostValue != nullptr);
    }

    for (const auto& record : list)
        valueTreeState->addParameterListener (record.id, this);

    // Gives each hidden entry a child in the state tree with its id and starting value. No undo
    // manager is passed, so this setup cannot be undone.
    for (const auto& [id, entry] : entries)
    {
        if (!entry->hidden)
            continue;

        juce::ValueTree child (hiddenParamType);
        child.setProperty (hiddenParamNameProperty, id, nullptr);
        child.setProperty (hiddenParamValueProperty, valueOf (*entry), nullptr);
        valueTreeState->state.appendChild (child, nullptr);
    }

    // Added after the hidden children are in place. It is this listener that brings
    // valueTreeRedirected when loadState replaces the tree.
    valueTreeState->state.addListener (this);
    list.clear();

    // Every record's first callback runs with the value it starts with.
    deliveryDue.store (true);
    triggerAsyncUpdate();
    // The timer is the only route that picks up changes announced from other threads, since those
    // do not trigger an async update.
    startTimer (deliveryIntervalMs);
}

void ParameterManager::addParam (ParamData record)
{
    // Labels never reach the host nor the filed records.
    record.label = {};

    if (record.type == ParamData::Type::Choice)
    {
        // A single choice would give an empty range, which the range class does not allow.
        const auto last = juce::jmax (1, record.choices.size() - 1);
        // Replaces whatever range the record came with: five choices give 0 to 4.
        record.range = juce::NormalisableRange<float> (0.0f, static_cast<float> (last), 1.0f);
    }

    record.currentValue = record.defaultValue;

    if (record.isHostParameter)
    {
        // The text functions below outlive this call, so they share ownership of one constant
        // copy. It is taken after the label and range are settled, and later changes to the filed
        // record do not reach it.
        const auto shared = std::make_shared<const ParamData> (record);
        const juce::ParameterID parameterId (record.id, record.versionHint);
        const auto category = static_cast<juce::AudioProcessorParameter::Category> (record.category);
        std::unique_ptr<juce::RangedAudioParameter> parameter;

        switch (record.type)
        {
            case ParamData::Type::Bool:
                parameter = std::make_unique<juce::AudioParameterBool> (
                    parameterId, record.name, record.defaultValue != 0.0f,
                    juce::AudioParameterBoolAttributes()
                        .withStringFromValueFunction ([shared] (bool v, int length)
                                                      { return shared->boolToText (v, length); })
                        .withValueFromStringFunction ([shared] (const juce::String& t)
                                                      { return shared->textToBool (t); })
                        .withCategory (category)
                        .withMeta (record.isMeta)
                        .withAutomatable (record.isAutomatable)
                        .withLabel ({}));
                break;

            case ParamData::Type::Int:
                parameter = std::make_unique<juce::AudioParameterInt> (
                    parameterId, record.name, static_cast<int> (record.range.start),
                    static_cast<int> (record.range.end), static_cast<int> (record.defaultValue),
                    juce::AudioParameterIntAttributes()
                        .withStringFromValueFunction ([shared] (int v, int length)
                                                      { return shared->intToText (v, length, *shared); })
                        .withValueFromStringFunction ([shared] (const juce::String& t)
                                                      { return shared->textToInt (t, *shared); })
                        .withCategory (category)
                        .withMeta (record.isMeta)
                        .withAutomatable (record.isAutomatable)
                        .withLabel ({}));
                break;

            case ParamData::Type::Choice:
                parameter = std::make_unique<juce::AudioParameterChoice> (
                    parameterId, record.name, record.choices, static_cast<int> (record.defaultValue),
                    juce::AudioParameterChoiceAttributes()
                        .withStringFromValueFunction ([shared] (int v, int length)
                                                      { return shared->intToText (v, length, *shared); })
                        .withValueFromStringFunction ([shared] (const juce::String& t)
                                                      { return shared->textToInt (t, *shared); })
                        .withCategory (category)
                        .withMeta (record.isMeta)
                        .withAutomatable (record.isAutomatable)
                        .withLabel ({}));
                break;

            case ParamData::Type::Float:
            case ParamData::Type::UuidChoice:
            default:
                // Only Float is expected here. Another type stops a debug build and otherwise
                // becomes a float parameter.
                jassert (record.type == ParamData::Type::Float);
                parameter = std::make_unique<juce::AudioProcessorValueTreeState::Parameter> (
                    parameterId, record.name, record.range, record.defaultValue,
                    juce::AudioProcessorValueTreeStateParameterAttributes()
                        .withStringFromValueFunction ([shared] (float v, int length)
                                                      { return shared->valueToText (v, length, *shared); })
                        .withValueFromStringFunction ([shared] (const juce::String& t)
                                                      { return shared->textToValue (t); })
                        .withCategory (category)
                        .withMeta (record.isMeta)
                        .withAutomatable (record.isAutomatable)
                        .withLabel ({}));
                break;
        }

        hostParameters.push_back (std::move (parameter));
    }

    // An id that is already filed keeps its first entry and its place in entryOrder.
    auto& entry = entries[record.id];
    if (entry == nullptr)
    {
        entry = std::make_unique<Entry> (record);
        entry->hidden = !record.isHostParameter;
        entryOrder.push_back (entry.get());
    }

    // Marks the entry so that its callback gets the starting value at the first delivery.
    entry->callbackDue.store (true);
}

//==============================================================================
ParameterManager::Entry* ParameterManager::find (const juce::String& id) const noexcept
{
    const auto found = entries.find (id);
    return found != entries.end() ? found->second.get() : nullptr;
}

float ParameterManager::valueOf (const Entry& entry) const noexcept
{
    // A hidden value lives in the entry itself. A host value is read from the state's atomic, and
    // reads as 0 until createParameters has connected it.
    if (entry.hidden)
        return entry.hiddenValue.load (std::memory_order_relaxed);

    return entry.hostValue != nullptr ? entry.hostValue->load (std::memory_order_relaxed) : 0.0f;
}

float ParameterManager::getValue (const juce::String& id) const
{
    // An unknown id reads as 0, which a caller cannot tell from a real 0.
    const auto* entry = find (id);
    return entry != nullptr ? valueOf (*entry) : 0.0f;
}

void ParameterManager::setValue (const juce::String& id, const AttachmentValue& value, bool notifyHost)
{
    // An int is widened to float. Any other alternative matches neither branch, so the call
    // changes nothing.
    std::visit (
        [&] (const auto& v)
        {
            using Alternative = std::decay_t<decltype (v)>;

            if constexpr (std::is_same_v<Alternative, float>)
                setParameterValue (id, v, notifyHost);
            else if constexpr (std::is_same_v<Alternative, int>)
                setParameterValue (id, static_cast<float> (v), notifyHost);
        },
        value);
}

float ParameterManager::boundedValue (const ParamData& record, double value) noexcept
{
    // NaN and infinities become the default here, because clamping would let a NaN through.
    if (!std::isfinite (value))
        return record.defaultValue;

    const auto& range = record.range;
    // A Float record still on the plain 0 to 1 range counts as having no range of its own, so 5.0
    // passes unchanged. With a step of 0.01 the range counts, and 1.5 becomes 1.0. The other types
    // are always held to their range, so 7 in a choice of 0 to 4 becomes 4.
    const auto hasOwnRange = record.type != ParamData::Type::Float || range.start != 0.0f || range.end != 1.0f
                             || range.interval != 0.0f || range.skew != 1.0f;

    if (!hasOwnRange)
        return static_cast<float> (std::clamp (value, -static_cast<double> (std::numeric_limits<float>::max()),
                                               static_cast<double> (std::numeric_limits<float>::max())));

    // The ends are sorted first because std::clamp needs the lower bound below the upper one, and
    // a range may run backwards. The value is not snapped to the range's step.
    return static_cast<float> (std::clamp (value, static_cast<double> (juce::jmin (range.start, range.end)),
                                           static_cast<double> (juce::jmax (range.start, range.end))));
}

int ParameterManager::toInt (double value) noexcept
{
    // NaN has no place in an ordering, so the clamp below could not catch it.
    if (std::isnan (value))
        return 0;

    constexpr auto lowest = static_cast<double> (std::numeric_limits<int>::min());
    constexpr auto highest = static_cast<double> (std::numeric_limits<int>::max());
    // Converting a double outside the int range is undefined, hence the clamp before the cast. The
    // cast cuts towards zero: 2.9 gives 2, -0.9 gives 0 and 1e12 gives 2147483647.
    return static_cast<int> (std::clamp (value, lowest, highest));
}

void ParameterManager::setParameterValue (const juce::String& id, float unboundedValue, bool notifyHost)
{
    auto* entry = find (id);
    if (entry == nullptr)
        return;

    const auto value = boundedValue (entry->record, unboundedValue);

    if (entry->hidden)
    {
        // The value is stored before announce, as the deliveries it leads to read it back through
        // valueOf. A hidden entry announces every set, even of an equal value, and ignores
        // notifyHost.
        entry->hiddenValue.store (value, std::memory_order_relaxed);
        announce (*entry, value);
        return;
    }

    // A host parameter set before createParameters has connected it is dropped.
    if (entry->hostParameter == nullptr)
        return;

    // The framework calls parameterChanged back when the value really changed. Only its float
    // parameter reports a silent change to the value-tree state; the other kinds are set with
    // host notification, or the state (its value, saved state and listeners) would fall behind.
    const auto normalised = entry->hostParameter->convertTo0to1 (value);
    const auto reportsSilentChanges =
        dynamic_cast<juce::AudioProcessorValueTreeState::Parameter*> (entry->hostParameter) != nullptr;

    if (notifyHost || !reportsSilentChanges)
        entry->hostParameter->setValueNotifyingHost (normalised);
    else
        entry->hostParameter->setValue (normalised);
}

const ParamData& ParameterManager::getParamData (const juce::String& id) const
{
    // An unknown id gives the shared default record, so the reference is valid either way.
    const auto* entry = find (id);
    return entry != nullptr ? entry->record : defaultRecord;
}

juce::StringArray ParameterManager::getParameterIds() const
{
    juce::StringArray ids;
    // Follows entryOrder so that the ids come out in the order they were filed, whatever order the
    // map keeps.
    for (const auto* entry : entryOrder)
        ids.add (entry->record.id);
    return ids;
}

juce::RangedAudioParameter* ParameterManager::getHostParameter (const juce::String& id) const
{
    // An unknown id stops a debug build. A hidden parameter is known but still gives null, so
    // callers must check the result.
    const auto* entry = find (id);
    jassert (entry != nullptr);
    return entry != nullptr ? entry->hostParameter : nullptr;
}

void ParameterManager::beginGesture (const juce::String& id)
{
    // Hidden parameters have no host gesture, so for them this and endGesture do nothing.
    if (auto* entry = find (id); entry != nullptr && entry->hostParameter != nullptr)
        entry->hostParameter->beginChangeGesture();
}

void ParameterManager::endGesture (const juce::String& id)
{
    if (auto* entry = find (id); entry != nullptr && entry->hostParameter != nullptr)
        entry->hostParameter->endChangeGesture();
}

void ParameterManager::addListener (const juce::String& id, Listener* listener)
{
    auto* entry = find (id);
    if (entry == nullptr || listener == nullptr)
        return;

    const juce::ScopedLock lock (entry->listenerLock);
    // Adding a listener twice has no effect, so one removal is enough. One added from inside a
    // callback goes to the end and is still reached by the walk in progress.
    entry->listeners.addIfNotAlreadyThere (listener);
}

void ParameterManager::removeListener (const juce::String& id, Listener* listener)
{
    auto* entry = find (id);
    if (entry == nullptr || listener == nullptr)
        return;

    // callListeners holds this lock for its whole walk, so a removal from another thread waits for
    // the walk to end, and the listener is not called after this returns. The lock is re-entrant,
    // which lets a listener remove itself from its own callback.
    const juce::ScopedLock lock (entry->listenerLock);
    const auto index = entry->listeners.indexOf (listener);
    if (index < 0)
        return;

    entry->listeners.remove (index);

    // With listeners A, B and C, next is 2 while B runs. If B removes itself, C moves to index 1,
    // so next drops to 1 and C is still called. Removing C instead leaves next at 2, and the walk
    // ends. Outer walks over the same list need the same correction.
    for (auto* walk = entry->walks; walk != nullptr; walk = walk->outer)
        if (index < walk->next)
            --walk->next;
}

//==============================================================================
void ParameterManager::parameterChanged (const juce::String& id, float value)
{
    // The state calls this for host parameters; hidden ones reach announce straight from
    // setParameterValue.
    if (auto* entry = find (id))
        announce (*entry, value);
}

void ParameterManager::announce (Entry& entry, float value)
{
    entry.record.currentValue = value;
    // Set on every thread, so the callback is always deferred, even where the listeners are told
    // at once.
    entry.callbackDue.store (true);
    changeCount.fetch_add (1, std::memory_order_relaxed);

    if (onMessageThread())
    {
        callListeners (entry, value);

        // An entry whose callback belongs to the audio thread needs no message, as
        // processPendingChanges finds its flag at the next block.
        if (!entry.callbackOnAudioThread)
            triggerAsyncUpdate();
        return;
    }

    // Other threads only mark the change: a host may set values from any of its audio threads, not
    // only the one that renders, so none of them posts; the timer delivers.
    entry.listenersDue.store (true);
    // Set after the entry's own flag, so a timer tick that sees this also finds the entry marked.
    deliveryDue.store (true);
}

bool ParameterManager::onMessageThread() noexcept
{
    // The message thread is chosen before any other thread reaches a processor.
    const auto* messages = juce::MessageManager::getInstanceWithoutCreating();
    // Without a message manager no thread counts as the message thread, and changes are only
    // marked.
    return messages != nullptr && messages->getCurrentMessageThread() == juce::Thread::getCurrentThreadId();
}

void ParameterManager::callListeners (Entry& entry, float value)
{
    const juce::ScopedLock lock (entry.listenerLock);

    // Links this walk in front of any outer one and unlinks it on every way out, an exception
    // included, so walks never points at a dead stack frame.
    struct ScopedWalk
    {
        explicit ScopedWalk (Entry& e) : owner (e), walk {0, e.walks} { owner.walks = &walk; }
        ~ScopedWalk() { owner.walks = walk.outer; }
        Entry& owner;
        Entry::Walk walk;
    } scoped (entry);

    auto& walk = scoped.walk;

    // The size is read again on each turn because a callback may add or remove listeners. next
    // moves on before the call, which is what removeListener's correction relies on.
    while (walk.next < entry.listeners.size())
        entry.listeners.getUnchecked (walk.next++)->parameterChanged (entry.record.id, value);
}

void ParameterManager::runCallbackOnAudioThread (const juce::String& id)
{
    JUCE_ASSERT_MESSAGE_THREAD

    auto* entry = find (id);
    if (entry == nullptr || entry->callbackOnAudioThread)
        return;

    // Call this before blocks are processed, since processPendingChanges goes through
    // audioThreadEntries without a lock. A repeated call returns above, so an entry is listed
    // once.
    entry->callbackOnAudioThread = true;
    audioThreadEntries.push_back (entry);
}

void ParameterManager::processPendingChanges()
{
    // A block rendered on the message thread (a test, an offline render there) delivers at once.
    if (onMessageThread())
        deliverPendingChanges();

    // Runs the callbacks handed to the audio thread, each at most once per call and with the
    // newest value, however many changes came in since the last block.
    for (auto* entry : audioThreadEntries)
        if (entry->callbackDue.exchange (false, std::memory_order_acq_rel) && entry->record.onChange)
            entry->record.onChange (valueOf (*entry));
}

void ParameterManager::deliverPendingChanges()
{
    JUCE_ASSERT_MESSAGE_THREAD

    deliveryDue.store (false);

    // Listeners of all marked entries are told before any callback runs. Values of 0.1, 0.5 and
    // 0.9 set on another thread between two ticks arrive as a single call with 0.9.
    for (auto* entry : entryOrder)
        if (entry->listenersDue.exchange (false, std::memory_order_acq_rel))
            callListeners (*entry, valueOf (*entry));

    // The exchange stands before the test of onChange, so an entry without a callback has its flag
    // cleared too.
    for (auto* entry : entryOrder)
        if (!entry->callbackOnAudioThread && entry->callbackDue.exchange (false, std::memory_order_acq_rel)
            && entry->record.onChange)
            entry->record.onChange (valueOf (*entry));
}

void ParameterManager::handleAsyncUpdate() { deliverPendingChanges(); }

void ParameterManager::timerCallback()
{
    // The flag spares a walk through all entries on ticks where nothing was marked.
    if (deliveryDue.load())
        deliverPendingChanges();
}

//==============================================================================
bool ParameterManager::loadState (const void* data, int sizeInBytes)
{
    // Each failure returns before the state is touched, so the current values stay as they are.
    if (valueTreeState == nullptr || data == nullptr || sizeInBytes <= 0)
        return false;

    auto tree = Core::Data::UntrustedValueTree::read (data, static_cast<size_t> (sizeInBytes), "Plug-in state");
    if (!tree.isValid() || !tree.hasType (valueTreeState->state.getType()))
        return false;

    // Must come before replaceState, which hands the host values on as they stand in the tree.
    boundRestoredValues (tree);
    // Replacing the tree also calls valueTreeRedirected, which restores the hidden values.
    valueTreeState->replaceState (tree);
    return true;
}

void ParameterManager::writeState (juce::MemoryBlock& destination) { writeState (destination, {}); }

void ParameterManager::writeState (juce::MemoryBlock& destination,
                                   const std::function<void (juce::ValueTree&)>& amendCopy)
{
    // Emptied first, so a call made before createParameters leaves an empty block and not old
    // data.
    destination.reset();

    if (valueTreeState == nullptr)
        return;

    // The copy carries the host values flushed at this moment; the hidden values are added to it.
    auto tree = valueTreeState->copyState();
    storeHiddenValues (tree);
    // Runs after the hidden values are in, so the caller sees the complete tree. Changes go to the
    // copy and leave the live state alone.
    if (amendCopy)
        amendCopy (tree);

    juce::MemoryOutputStream stream (destination, false);
    tree.writeToStream (stream);
}

void ParameterManager::storeHiddenValues (juce::ValueTree& tree) const
{
    for (const auto& [id, entry] : entries)
    {
        if (!entry->hidden)
            continue;

        // An existing child is reused so that an id does not appear twice. One is added when the
        // tree lacks it, as after loading a state saved without that parameter.
        auto child = tree.getChildWithProperty (hiddenParamNameProperty, id);
        if (!child.isValid())
        {
            child = juce::ValueTree (hiddenParamType);
            child.setProperty (hiddenParamNameProperty, id, nullptr);
            tree.appendChild (child, nullptr);
        }

        child.setProperty (hiddenParamValueProperty, valueOf (*entry), nullptr);
    }
}

void ParameterManager::boundRestoredValues (juce::ValueTree& tree) const
{
    // The host parameters' children are read by the value-tree state itself, which passes a NaN on.
    static const juce::Identifier hostParamType ("PARAM"), hostIdProperty ("id"), hostValueProperty ("value");

    // Each child is a handle to the shared node, so setting a property on it changes the tree
    // itself.
    for (auto child : tree)
    {
        const auto isHost = child.hasType (hostParamType);
        if (!isHost && !child.hasType (hiddenParamType))
            continue;

        const auto& valueProperty = isHost ? hostValueProperty : juce::Identifier (hiddenParamValueProperty);
        const auto* entry =
            find (child.getProperty (isHost ? hostIdProperty : juce::Identifier (hiddenParamNameProperty)).toString());

        // Children with an unknown id or without a value are left untouched.
        if (entry != nullptr && child.hasProperty (valueProperty))
            child.setProperty (valueProperty,
                               boundedValue (entry->record, static_cast<double> (child.getProperty (valueProperty))),
                               nullptr);
    }
}

juce::ValueTree& ParameterManager::getState()
{
    // createParameters must have run, as the reference comes from the state it builds.
    jassert (valueTreeState != nullptr);
    return valueTreeState->state;
}

void ParameterManager::valueTreeRedirected (juce::ValueTree& newTree)
{
    // A child naming an id this version does not know is skipped, so one stale entry does not
    // cost the values that follow it.
    for (const auto& child : newTree)
    {
        if (!child.hasType (hiddenParamType))
            continue;

        const auto id = child.getProperty (hiddenParamNameProperty).toString();
        const auto* entry = find (id);
        if (entry == nullptr)
            continue;

        // A child without a value resets its parameter to the default, while a hidden parameter
        // with no child in the new tree keeps its current value. Bounding happens here as well
        // because a tree can also be assigned through getState, without passing loadState.
        const auto value =
            child.hasProperty (hiddenParamValueProperty)
                ? boundedValue (entry->record, static_cast<double> (child.getProperty (hiddenParamValueProperty)))
                : entry->record.defaultValue;
        setParameterValue (id, value, true);
    }
}

} // namespace Quorel::Core::Parameters
