# What `cmake --graphviz` draws (make layers): the layers' libraries, the program and the
# outside libraries they link; not the test programs and their fixtures.
set(GRAPHVIZ_GRAPH_NAME "kelvarro")
set(GRAPHVIZ_IGNORE_TARGETS "^test_" "^kelvarro_test_" "^layer_probe_" "^GTest::" "^bench_"
  "^benchmark::" "^kelvarro_soundgen$" "^PkgConfig::VORBISENC$" "^web_gtest$" "^test_crypto_web$"
  "^kelvarro_fault_preload$")
set(GRAPHVIZ_GENERATE_PER_TARGET FALSE)
set(GRAPHVIZ_GENERATE_DEPENDERS FALSE)
