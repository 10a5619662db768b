/*
 * Packs a drag's payload into a binary var holding a one-property ValueTree, and unpacks it again.
 * The readers expect the property to hold an array whose element 0 is the list of records.
 * records() reaches that list through read() and at(), so a wrong type or shape comes out as a
 * void var.
 */
#include "ui/timeline/DragDescriptionTree.h"

#include "theory/content/UntrustedValueTree.h"

namespace Quorel::UI::Utility::DragDescriptionTree
{

juce::var write (const juce::Identifier& type, const juce::Identifier& property, const juce::var& data)
{
    juce::ValueTree tree (type);
    tree.setProperty (property, data, nullptr);
    juce::MemoryOutputStream stream;
    tree.writeToStream (stream);
    return juce::var (stream.getMemoryBlock());
}

juce::ValueTree read (const juce::var& description)
{
    const auto* block = description.getBinaryData();

    // A var that is not binary has a null block.
    if (block == nullptr || block->isEmpty())
        return {};

    return Core::Data::UntrustedValueTree::read (block->getData(), block->getSize(), "Drag description");
}

juce::var records (const juce::var& description, const juce::Identifier& type, const juce::Identifier& property,
                   juce::var* data)
{
    const auto tree = read (description);

    if (!tree.isValid() || !tree.hasType (type))
        return {};

    // The data is handed out before the list is checked, so it can be set even when the result is
    // void.
    const auto held = tree.getProperty (property);
    if (data != nullptr)
        *data = held;

    const auto list = at (held, 0);
    return list.isArray() ? list : juce::var();
}

juce::var at (const juce::var& array, int index)
{
    const auto* elements = array.getArray();
    return elements != nullptr && juce::isPositiveAndBelow (index, elements->size()) ? elements->getReference (index)
                                                                                     : juce::var();
}

juce::var uidToVar (std::uint32_t uid) { return juce::var ((juce::int64) uid); }

std::uint32_t uidFromVar (const juce::var& value)
{
    // The range is tested at 64 bits before narrowing, so 4294967297 gives 0 instead of wrapping
    // to 1.
    const auto wide = (juce::int64) value;
    return wide >= 0 && wide <= (juce::int64) 0xFFFFFFFF ? (std::uint32_t) wide : 0u;
}

} // namespace Quorel::UI::Utility::DragDescriptionTree
