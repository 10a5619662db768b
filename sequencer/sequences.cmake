# Note sequences: note editing, transformed notes and chord snapshots, their undo actions, and the
# abstract transform they run.
list (APPEND QUOREL_SEQUENCER_SOURCES
    NoteSequence.cpp
    ProjectObserver.cpp
    Transform.cpp
    ScopedGlobalChange.cpp
    NoteSequenceAction.cpp
    NoteChangeAction.cpp
    NoteAddAction.cpp
    NoteRemoveAction.cpp
    NoteReplaceAction.cpp
    NoteChangeDeltaAction.cpp
    NoteSetVelocityAction.cpp
    NoteSetLengthAction.cpp
    TransformAddAction.cpp
    TransformRemoveAction.cpp
    NoteSequenceChordDestructiveAction.cpp
    NoteSequenceChordDestructiveAddAction.cpp
    NoteSequenceChordDestructiveDeleteAction.cpp
    NoteSequenceChordDestructiveDeltaAction.cpp)
list (APPEND QUOREL_SEQUENCER_LINKS quorel_theory)
