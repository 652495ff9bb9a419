# Every test is labelled "quick" or "slow", so that `ctest -L quick` is a loop of a few minutes
# while one works: slow are the tables that render every mode through the product or a host,
# the kernel tests rerun at each instruction-set level, the references of many cases, the
# tests that start an X server or Ardour, and the stress runs. Tests that carry a label of
# their own (ardour, fuzz) keep it besides. Whole suites that are slow throughout are named
# in the pattern too; single slow tests elsewhere are listed by name in slow_tests.txt.
set(OMBRIVOX_SLOW_TESTS_REGEX
  "^(HalfDryPairs/ModeSwitch\\.|Hosts/|Modes/|ModeChangeInABlock\\.|SixteenModes/ChangeAtASample\\.|VST2Resume\\.|ModesAndKinds/FirstBlockValues\\.|ModesDesign|YCrossover\\.BandsSum|AlgorithmFilter\\.|AlgorithmFreqShift\\.|YConvolutionFilter\\.MatchesNumpy|gui_demo_.*manual$|Types/SumOfBands\\.|ProductData\\.|RenderSpeed\\.|HostChangesAcrossStateCalls\\.|InstanceChurn\\.|ConcurrentHostCalls\\.|BothKinds/|ArdourSession\\.|ArdourVst2Scanner\\.|ArdourExport|ProductVst2\\.|Vst3Bundle\\.|LibraryUnload\\.|Emulated\\.|DspTestsAt|KernelInstructionSets$|BlendRulesReference\\.|CompressedStreamTest\\.|AlgorithmCrossover\\.|YLFO\\..*TenMinutes|ArdourGui$|ProductEditor\\.|OpenGLDrawer\\.|EditorFileCommands\\.|BitmapReference\\.|AAXAndVST3\\.|Rates/AnalyzerSine\\.|YEnvelopeGraphManual\\.|HostEditorSettingsMenu$|HostEditorPictures$|GuiUnderWindowManager$|host_editor_screenshots$|gui_demo_window$|.*UnderXvfb$|.*_fuzz_)")

file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/slow_tests.txt OMBRIVOX_SLOW_TEST_NAMES REGEX "^[^#]")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/slow_tests.txt)

# Labels the tests that add_test made in the calling directory.
function(ombrivox_label_tests)
  get_directory_property(names TESTS)
  foreach(name IN LISTS names)
    list(FIND OMBRIVOX_SLOW_TEST_NAMES "${name}" listed)
    if(name MATCHES "${OMBRIVOX_SLOW_TESTS_REGEX}" OR listed GREATER -1)
      set_property(TEST ${name} APPEND PROPERTY LABELS slow)
    else()
      set_property(TEST ${name} APPEND PROPERTY LABELS quick)
    endif()
  endforeach()
endfunction()

# Labels the tests that gtest_discover_tests finds in the given test programs of the calling
# directory. Their names exist only once ctest has read the discovery's lists, so the labels
# are set by a file that ctest reads after them (call this after every gtest_discover_tests of
# the directory).
function(ombrivox_label_discovered_tests)
  set(lists "")
  foreach(target IN LISTS ARGN)
    string(APPEND lists " ${target}_TESTS")
  endforeach()
  set(file ${CMAKE_CURRENT_BINARY_DIR}/ombrivox_test_labels.cmake)
  # ctest reads this file with its own commands, of which set_tests_properties is the one
  # that reaches its tests; the pattern goes in as a bracket argument, backslashes and all.
  file(WRITE ${file}
    "set(slow_names [=[${OMBRIVOX_SLOW_TEST_NAMES}]=])\n"
    "foreach(list ${lists})\n"
    "  foreach(name IN LISTS \${list})\n"
    "    list(FIND slow_names \"\${name}\" listed)\n"
    "    if(name MATCHES [=[${OMBRIVOX_SLOW_TESTS_REGEX}]=] OR listed GREATER -1)\n"
    "      set_tests_properties(\"\${name}\" PROPERTIES LABELS slow)\n"
    "    else()\n"
    "      set_tests_properties(\"\${name}\" PROPERTIES LABELS quick)\n"
    "    endif()\n"
    "  endforeach()\n"
    "endforeach()\n")
  # LeakSanitizer's tracer crashes at the exit of the EGL context tests on the CI machine
  # (every run there, first and second; never in some hundred runs here), after the tests
  # passed: Mesa's driver threads are still being torn down when it stops the process. The
  # leak check is off for those two processes only; the OpenGL drawer's tests, which create
  # the same contexts, keep it.
  if(OMBRIVOX_SANITIZE)
    file(APPEND ${file}
      "foreach(list ${lists})\n"
      "  foreach(name IN LISTS \${list})\n"
      "    if(name MATCHES [=[^SurfacelessContext\\.]=])\n"
      "      set_tests_properties(\"\${name}\" PROPERTIES ENVIRONMENT_MODIFICATION\n"
      "                           \"ASAN_OPTIONS=string_append::detect_leaks=0\")\n"
      "    endif()\n"
      "  endforeach()\n"
      "endforeach()\n")
  endif()
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${file})
endfunction()
