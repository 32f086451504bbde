# The sanitizer and fuzz builds need line tables for their reports, not full debug information,
# which costs a third of their compile time. They optimise less than the release build: under the
# sanitizers -O2 takes about 40% longer to compile than -O1.
if(BRISKLUME_SANITIZE OR BRISKLUME_TSAN OR BRISKLUME_FUZZ)
  set(CMAKE_C_FLAGS_RELWITHDEBINFO "-O1 -g1 -DNDEBUG")
  set(CMAKE_CXX_FLAGS_RELWITHDEBINFO "-O1 -g1 -DNDEBUG")
else()
  set(CMAKE_C_FLAGS_RELWITHDEBINFO "-O2 -g1 -DNDEBUG")
  set(CMAKE_CXX_FLAGS_RELWITHDEBINFO "-O2 -g1 -DNDEBUG")
endif()

# Options shared by every target of ours. Float results must not depend on the compiler:
# no fast-math, no contraction into fused multiply-add.
add_library(brisklume_options INTERFACE)
target_compile_options(brisklume_options INTERFACE
  -Wall -Wextra -ffp-contract=off -fno-fast-math)
if(BRISKLUME_SANITIZE)
  # The library's code is compiled under both sanitizers. A target whose property
  # BRISKLUME_TEST_CODE is set (the GoogleTest programs) compiles its own code under
  # AddressSanitizer alone: it still runs with both runtimes and calls the library compiled under
  # both, and the undefined-behaviour checks of its large test tables would nearly double their
  # compile time.
  set(undefined_checks -fsanitize=undefined -fno-sanitize-recover=undefined)
  target_compile_options(brisklume_options INTERFACE -fsanitize=address -fno-omit-frame-pointer
    "$<$<NOT:$<BOOL:$<TARGET_PROPERTY:BRISKLUME_TEST_CODE>>>:${undefined_checks}>")
  target_link_options(brisklume_options INTERFACE -fsanitize=address,undefined)
endif()
if(BRISKLUME_TSAN)
  if(BRISKLUME_SANITIZE OR BRISKLUME_FUZZ)
    message(FATAL_ERROR "ThreadSanitizer cannot be combined with AddressSanitizer")
  endif()
  target_compile_options(brisklume_options INTERFACE -fsanitize=thread -fno-omit-frame-pointer)
  target_link_options(brisklume_options INTERFACE -fsanitize=thread)
endif()
if(BRISKLUME_FUZZ)
  # Every library object gets coverage instrumentation; the fuzz targets add the driver.
  target_compile_options(brisklume_options INTERFACE
    -fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
  target_link_options(brisklume_options INTERFACE -fsanitize=address,undefined)
endif()
