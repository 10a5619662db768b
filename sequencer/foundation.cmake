# Observers, the key/value document, property maps, undo, timed notes, the chord value, attachments.
list (APPEND QUOREL_SEQUENCER_SOURCES
    ISubject.cpp
    SerializedData.cpp
    Sha256.cpp
    UndoManager.cpp
    Undoable.cpp
    Properties.cpp
    PropertiesSetAction.cpp
    TimeInterval.cpp
    Note.cpp
    TransformedNote.cpp
    Chord.cpp
    DynamicAttachment.cpp
    MultiDynamicAttachment.cpp)

# The parameter records and the attachment interface live with the processor's parameters; the
# two static libraries refer to each other until those move below the model.
list (APPEND QUOREL_SEQUENCER_LINKS quorel_theory quorel_processor)
