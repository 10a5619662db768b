// Feeds arbitrary bytes to the reader of drag descriptions as the binary var a drag carries. Nothing
// may crash, loop over or allocate what the bytes only claim to hold, and every string of the tree
// read must be well-formed UTF-8.

#include "fuzz/FuzzEnvironment.h"
#include "fuzz/WellFormedText.h"
#include "ui/timeline/DragDescriptionTree.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    Quorel::Fuzzing::bringUpFramework();
    namespace Drag = Quorel::UI::Utility::DragDescriptionTree;

    const juce::var description (juce::MemoryBlock (data, size));
    const auto tree = Drag::read (description);
    Quorel::Fuzzing::requireWellFormed (tree);

    if (tree.isValid() && tree.getNumProperties() > 0)
    {
        // As a drop target asks: the records of the description's own type and first property.
        const auto property = tree.getPropertyName (0);
        juce::var held;
        const auto records = Drag::records (description, tree.getType(), property, &held);

        for (int i = 0; i < records.size(); ++i)
            (void) Drag::uidFromVar (Drag::at (Drag::at (records, i), 0));
    }

    return 0;
}
