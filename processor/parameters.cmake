# Parameter records and tables, the parameter manager, attachments, preferences, favourites and
# the folders the product keeps its files in.
list (APPEND QUOREL_PROCESSOR_SOURCES
    parameters/ButtonAttachment.cpp
    parameters/ComboBoxAttachment.cpp
    parameters/GlobalParamSet.cpp
    parameters/ParamData.cpp
    parameters/ParamSet.cpp
    parameters/ParameterManager.cpp
    parameters/ParameterManagerAttachment.cpp
    parameters/PlaybackParamSet.cpp
    parameters/ProcessorParameters.cpp
    parameters/SliderAttachment.cpp
    preferences/DataFolders.cpp
    preferences/FavoritesManager.cpp
    preferences/LegacyMotionFavoriteAlias.cpp
    preferences/Preferences.cpp)
list (APPEND QUOREL_PROCESSOR_LINKS quorel_theory quorel_sequencer)
