# Every top folder of src/ is one static library whose sources are the .cpp files below it.
# Globbing keeps the build lists out of the way of parallel work; CONFIGURE_DEPENDS makes a
# new file reach the build without a manual re-configure.
function(ombrivox_library name)
  cmake_parse_arguments(ARG "" "EXCLUDE" "DIRS;DEPS" ${ARGN})
  set(sources)
  foreach(dir ${ARG_DIRS})
    file(GLOB_RECURSE found CONFIGURE_DEPENDS ${dir}/*.cpp)
    list(APPEND sources ${found})
  endforeach()
  if(ARG_EXCLUDE)
    list(FILTER sources EXCLUDE REGEX "${ARG_EXCLUDE}")
  endif()
  if(NOT sources)
    # A folder whose first sources are still to come links as what it depends on.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/platform)
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
    return()
  endif()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/platform)
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
endfunction()

# A build that runs only some of the tests (scripts/test's ThreadSanitizer pass) names the
# sources of tests/ it needs, as paths below tests/; the other test sources are left out of
# their programs, and a program none of whose sources is named keeps them all.
set(OMBRIVOX_TEST_SOURCES "" CACHE STRING "The only sources of tests/ the test programs are built from (empty: all)")

# CTest starts a test program once for each of its tests, and a position-independent program
# has millions of relocations to apply at each start (its vtables and type information): linked
# at a fixed address, an AddressSanitizer program starts in about half the time. The libraries'
# code stays position-independent; ThreadSanitizer builds keep the default.
function(ombrivox_test_link_options name)
  if(OMBRIVOX_SANITIZE)
    target_link_options(${name} PRIVATE -no-pie)
  endif()
endfunction()

# One test executable per top folder of tests/, each test registered with CTest.
function(ombrivox_tests name)
  cmake_parse_arguments(ARG "" "" "DIRS;DEPS" ${ARGN})
  set(sources)
  foreach(dir ${ARG_DIRS})
    file(GLOB_RECURSE found CONFIGURE_DEPENDS ${dir}/*.cpp)
    list(APPEND sources ${found})
  endforeach()
  if(OMBRIVOX_TEST_SOURCES)
    set(named)
    foreach(source ${sources})
      file(RELATIVE_PATH relative ${PROJECT_SOURCE_DIR}/tests ${source})
      if(relative IN_LIST OMBRIVOX_TEST_SOURCES)
        list(APPEND named ${source})
      endif()
    endforeach()
    if(named)
      set(sources ${named})
    endif()
  endif()
  add_executable(${name} ${sources})
  ombrivox_test_link_options(${name})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE
    OMBRIVOX_TEST_DATA="${PROJECT_SOURCE_DIR}/tests/data"
    OMBRIVOX_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    OMBRIVOX_REFERENCE_DIR="${PROJECT_SOURCE_DIR}/tests/reference")
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
endfunction()

# Kernel sources keep a multiply and an add as two roundings (results must match across
# builds); the AVX2 and AVX-512 variants get their instruction sets per file, never for the
# whole build, so the baseline never runs an instruction the processor may lack.
# PREFETCHW, which the wide builds' block operations use, is on every processor of both
# levels (older Intel processors without its CPUID bit run it as a no-op).
# The builds with FMA are not auto-vectorized: GCC 12's vectorizer turns a complex product's
# multiplies and alternating add and subtract (a scalar tail's re and im) into vfmaddsub
# even under -ffp-contract=off, one rounding where the baseline has two, which only the
# optimised build shows. Their vector code is written out with intrinsics anyway.
function(ombrivox_kernel_flags target)
  get_target_property(sources ${target} SOURCES)
  foreach(source ${sources})
    if(source MATCHES "/dsp/kernels/")
      set(flags "-ffp-contract=off")
      if(source MATCHES "_avx2\\.cpp$")
        string(APPEND flags " -mavx2 -mfma -mbmi2 -mprfchw -fno-tree-vectorize")
      elseif(source MATCHES "_avx512\\.cpp$")
        string(APPEND flags " -mavx512f -mavx512dq -mavx512bw -mavx512vl -mfma -mbmi2 -mprfchw -fno-tree-vectorize")
      endif()
      set_source_files_properties(${source} PROPERTIES COMPILE_FLAGS "${flags}")
    endif()
  endforeach()
endfunction()
