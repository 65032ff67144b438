# The ctest entries of the allocation sweep: one a scenario, every k up to
# QUILL_ALLOC_EVERY and every QUILL_ALLOC_STRIDE-th above it, both modes.
set(QUILL_ALLOC_EVERY 1500 CACHE STRING "The allocation sweep in CI: every k up to this one")
set(QUILL_ALLOC_STRIDE 29 CACHE STRING "The allocation sweep in CI: the stride above QUILL_ALLOC_EVERY")

# The scenarios that pass on both targets today.
set(alloc_scenarios SweptCopies)
# Left out until their faults are mended (scripts/alloc-sweep runs them all and
# names each fault with its k, mode and stack); each joins the list above when
# its sweep passes:
#  - every Reader* scenario: the host's stream factories NewAppLoad and
#    NewAppSave (the buffers their streams are made with), and the growth of
#    those buffers and of the chunk stacks (std::vector in host.dll), let
#    std::bad_alloc out to the module or program that called them (on i686 the
#    process ends).
#  - ReaderGradientFile, ReaderGradientColorList: besides, the gradient
#    control's LiveControls, Forget and DeleteKeys (lists of keys and controls
#    in std::vector) let std::bad_alloc out of its window procedure.
#  - BlockValues: CreateParameter and CloneParameter let std::bad_alloc out of
#    a parameter added without memory for its sub-anim entry answers success
#    with a record that is not a sub-anim; a failed add leaves the record in.
#  - BlockMapsAndCopies: its clean run crashes (a map replaced in a block).
#  - BlockControllers: its clean run crashes: the replaced controller is read
#    after its release (ParameterBlock::SetParameter).
#  - ReferenceGraph: ReplaceReference and GetDependents let std::bad_alloc out
#    of the host (DependentList growth and Distinct); after a refused
#    reference the target counts a dependent that holds nothing; a refusal in
#    the first references crashes.
#  - ParticleCallbacks, ParticleCallbacksInstanced: the display lets the
#    host's exceptions through (the recording window's growth, the node's
#    materials), and with instanced geometry a bound box asked for under a
#    refusal leaves a box that the next call answers with memory back.

# The sweep's own check: faults planted in test code must be found with their
# k and mode.
add_test(NAME alloc_tests/PlantedCrash COMMAND alloc_tests --gtest_filter=AllocSweep.PlantedCrash)
add_test(NAME alloc_tests/PlantedPartialResult COMMAND alloc_tests --gtest_filter=AllocSweep.PlantedPartialResult)
add_test(NAME alloc_tests/PlantedChangeOnFailure COMMAND alloc_tests --gtest_filter=AllocSweep.PlantedChangeOnFailure)
set_tests_properties(alloc_tests/PlantedCrash PROPERTIES PASS_REGULAR_EXPRESSION
                     "mode only, k 1: crashes: exception 0xC00000(05|1D) at [^\n]*AllocScenarioPlantedCrash")
set_tests_properties(alloc_tests/PlantedPartialResult PROPERTIES PASS_REGULAR_EXPRESSION
                     "mode only, k 2: copy another, answering success: answered success with another result")
set_tests_properties(alloc_tests/PlantedChangeOnFailure PROPERTIES PASS_REGULAR_EXPRESSION
                     "mode only, k 1: append a copy: failed and changed what it was given")
set_tests_properties(alloc_tests/PlantedCrash alloc_tests/PlantedPartialResult alloc_tests/PlantedChangeOnFailure
                     PROPERTIES TIMEOUT 300 WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})

foreach(scenario ${alloc_scenarios})
  add_test(NAME alloc_tests/${scenario} COMMAND alloc_tests --gtest_filter=AllocSweep.${scenario})
  set_tests_properties(alloc_tests/${scenario} PROPERTIES TIMEOUT 900 WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
                       FAIL_REGULAR_EXPRESSION "0 tests from 0 test suites ran"
                       ENVIRONMENT "QUILL_CASE_SECONDS=880;QUILL_ALLOC_EVERY=${QUILL_ALLOC_EVERY};QUILL_ALLOC_STRIDE=${QUILL_ALLOC_STRIDE}")
endforeach()
