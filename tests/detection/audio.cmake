# The audio analyser: live input and audio files through its thread to chord clips.
target_sources (quorel_tests PRIVATE AudioAnalyserTest.cpp)
target_link_libraries (quorel_tests PRIVATE quorel_detection)
