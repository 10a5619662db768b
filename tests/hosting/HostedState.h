/*
 * Unwraps a plug-in's saved session into a juce::ValueTree and wraps an edited one again: a test
 * calls extract, tree, edits the tree, then blob and replace, and hands the result to
 * setStateInformation. No state is kept between calls, and the inputs are left unchanged. When
 * extract finds no blob it returns an empty block, which tree turns into an invalid tree, so one
 * isValid check covers both steps. firstDifference then tells where two such trees part.
 */
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstring>
#include <string>

namespace Quorel::Testing
{

/** Reaches the processor's own state blob inside the containers the framework's VST3 and VST2
    hosting put around it, so that a test can read it and hand back a changed one. */
struct HostedState
{
    // Sixteen characters, compared and written without the terminating zero. The tree data starts
    // right behind them, so headerSize must follow a change in length.
    static constexpr const char* header = "QREL30000001.001";
    static constexpr size_t headerSize = 16;

    // The VST2 bank chunk: a 160-byte record, the chunk size big-endian at byte 156.
    static constexpr size_t vst2ChunkOffset = 160;
    static constexpr size_t vst2ChunkSizeOffset = 156;

    static juce::MemoryBlock extract (bool isVst3, const juce::MemoryBlock& hostState)
    {
        if (isVst3)
        {
            const auto xml =
                juce::AudioProcessor::getXmlFromBinary (hostState.getData(), static_cast<int> (hostState.getSize()));
            juce::MemoryBlock component;
            // This is juce::MemoryBlock's own base64 form, with the size in front, so replace has
            // to write it with toBase64Encoding.
            if (xml == nullptr || xml->getChildByName ("IComponent") == nullptr
                || !component.fromBase64Encoding (xml->getChildByName ("IComponent")->getAllSubText()))
                return {};
            return component;
        }

        // A record with nothing behind it, exactly 160 bytes, counts as no blob. Otherwise
        // everything behind it is taken, without reading the size at byte 156.
        if (hostState.getSize() <= vst2ChunkOffset)
            return {};
        return {static_cast<const char*> (hostState.getData()) + vst2ChunkOffset,
                hostState.getSize() - vst2ChunkOffset};
    }

    static juce::MemoryBlock replace (bool isVst3, const juce::MemoryBlock& hostState,
                                      const juce::MemoryBlock& processorState)
    {
        if (isVst3)
        {
            auto xml =
                juce::AudioProcessor::getXmlFromBinary (hostState.getData(), static_cast<int> (hostState.getSize()));
            if (xml == nullptr)
                return {};
            if (auto* component = xml->getChildByName ("IComponent"))
            {
                // getAllSubText joins the text under the element, so old text left here would run
                // into the new encoding.
                component->deleteAllChildElements();
                component->addTextElement (processorState.toBase64Encoding());
            }
            juce::MemoryBlock result;
            juce::AudioProcessor::copyXmlToBinary (*xml, result);
            return result;
        }

        // The record comes from hostState, which must hold at least these 160 bytes; only its two
        // sizes are rewritten.
        juce::MemoryBlock result (hostState.getData(), vst2ChunkOffset);
        result.append (processorState.getData(), processorState.getSize());
        const auto bigEndian = [] (size_t value)
        { return juce::ByteOrder::swapIfLittleEndian (static_cast<juce::uint32> (value)); };
        const auto chunkSize = bigEndian (processorState.getSize());
        // Leaves out the first eight bytes and needs the blob appended already: a 1000-byte blob
        // makes 1160 bytes, so 1152 here and 1000 in chunkSize.
        const auto byteSize = bigEndian (result.getSize() - 8);
        result.copyFrom (&byteSize, 4, 4);
        result.copyFrom (&chunkSize, static_cast<int> (vst2ChunkSizeOffset), 4);
        return result;
    }

    /** The state tree of a processor blob; invalid when the blob lacks the header. */
    static juce::ValueTree tree (const juce::MemoryBlock& processorState)
    {
        if (processorState.getSize() < headerSize || std::memcmp (processorState.getData(), header, headerSize) != 0)
            return {};
        return juce::ValueTree::readFromData (static_cast<const char*> (processorState.getData()) + headerSize,
                                              processorState.getSize() - headerSize);
    }

    static juce::MemoryBlock blob (const juce::ValueTree& state)
    {
        juce::MemoryOutputStream stream;
        stream.write (header, headerSize);
        state.writeToStream (stream);
        return stream.getMemoryBlock();
    }
};

/** Where two saved trees first differ; empty when they are equivalent. */
inline std::string firstDifference (const juce::ValueTree& a, const juce::ValueTree& b, const std::string& path = "")
{
    auto name = a.getType().toString();
    if (a.hasProperty ("param_name"))
        name << "[" << a["param_name"].toString() << "]";
    const auto here = path + "/" + name.toStdString();
    // With equal counts, finding each property of a in b proves that b has no extra one. Property
    // order is ignored, while children are compared by position. Two invalid trees count as equal,
    // so callers check validity themselves.
    if (a.getType() != b.getType() || a.getNumProperties() != b.getNumProperties())
        return here;
    for (int i = 0; i < a.getNumProperties(); ++i)
    {
        const auto property = a.getPropertyName (i);
        if (!b.hasProperty (property) || a[property] != b[property])
            return here + "." + property.toString().toStdString();
    }
    if (a.getNumChildren() != b.getNumChildren())
        return here + " child count";
    for (int i = 0; i < a.getNumChildren(); ++i)
        if (auto inner = firstDifference (a.getChild (i), b.getChild (i), here); !inner.empty())
            return inner;
    return {};
}

} // namespace Quorel::Testing
