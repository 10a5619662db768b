# Clips, tracks, arrangements, scenes and the project, with their undoable actions. They hold note
# sequences, so they join the library together with them.
if ("NoteSequence.cpp" IN_LIST QUOREL_SEQUENCER_SOURCES)
list (APPEND QUOREL_SEQUENCER_SOURCES
    Scene.cpp
    Clip.cpp
    Track.cpp
    Arrangement.cpp
    ClipClipboard.cpp
    Project.cpp
    TrackAddClipAction.cpp
    TrackRemoveClipAction.cpp
    TrackMoveClipAction.cpp
    TrackResizeClipAction.cpp
    TrackSetContentOffsetAction.cpp
    ArrangementAddClipAction.cpp
    ArrangementRemoveClipAction.cpp
    ArrangementAddSceneAction.cpp
    ArrangementRemoveSceneAction.cpp
    ArrangementAddTrackAction.cpp
    ArrangementAddTrackAtBeginAction.cpp
    ArrangementRemoveTrackAction.cpp
    ArrangementReorderTrackAction.cpp
    ArrangementMoveSceneAction.cpp
    ArrangementResizeSceneAction.cpp
    ArrangementRenameSceneAction.cpp
    ProjectAddArrangementAction.cpp
    ProjectAddTransformAction.cpp
    ProjectRemoveTransformAction.cpp)
list (APPEND QUOREL_SEQUENCER_LINKS quorel_theory)
set_property (GLOBAL PROPERTY QUOREL_SEQUENCER_HAS_MODEL TRUE)
endif()
