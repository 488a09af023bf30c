# Instrumented builds: the sanitizer suite (scripts/test --sanitize) and the fuzzers (scripts/fuzz).
if(KAVEL_SANITIZE OR KAVEL_FUZZ)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
if(KAVEL_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "KAVEL_FUZZ needs clang (scripts/fuzz picks it)")
  endif()
  # libstdc++ 12 hides std::expected unless concepts report C++20 level, which clang before 19
  # does not although it implements what <expected> needs.
  # -O1 runs several times faster than the Debug default and keeps the stack traces readable.
  add_compile_options(-O1 -fsanitize=fuzzer-no-link -D__cpp_concepts=202002L -Wno-macro-redefined
                      -Wno-unknown-warning-option)
endif()
