# The ctest entries of the allocation sweep: one a scenario, every k up to
# QUILL_ALLOC_EVERY and every QUILL_ALLOC_STRIDE-th above it, both modes.
set(QUILL_ALLOC_EVERY 1500 CACHE STRING "The allocation sweep in CI: every k up to this one")
set(QUILL_ALLOC_STRIDE 29 CACHE STRING "The allocation sweep in CI: the stride above QUILL_ALLOC_EVERY")

set(alloc_scenarios
    ReaderBitArray ReaderValues ReaderKeyFloat ReaderKeyPoint3 ReaderKTZBool ReaderBlock ReaderBlockOlderFormats
    ReaderLegacyBlock ReaderHostBlock ReaderGradientFile ReaderGradientColorList ReaderObjectGraph ReaderSceneFile
    ReaderParticleSettings ReaderParticleScene ReaderClusterSettings ReaderClusterHelper ReaderExplosion
    BlockValues BlockMapsAndCopies BlockControllers)

foreach(scenario ${alloc_scenarios})
  add_test(NAME alloc_tests/${scenario} COMMAND alloc_tests --gtest_filter=AllocSweep.${scenario})
  set_tests_properties(alloc_tests/${scenario} PROPERTIES TIMEOUT 900 WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
                       FAIL_REGULAR_EXPRESSION "0 tests from 0 test suites ran"
                       ENVIRONMENT "QUILL_CASE_SECONDS=880;QUILL_ALLOC_EVERY=${QUILL_ALLOC_EVERY};QUILL_ALLOC_STRIDE=${QUILL_ALLOC_STRIDE}")
endforeach()
