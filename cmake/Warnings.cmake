# SPDX-License-Identifier: MIT
# quvin_set_warnings(target): the warning set every quvin target compiles with.
function(quvin_set_warnings target)
  if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang" OR CMAKE_C_COMPILER_ID MATCHES "GNU|Clang")
    # -Wconversion and -Wsign-conversion: every narrowing or change of
    # signedness is written out as a cast, so that none happens unseen.
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion)
    if(QUVIN_WERROR)
      target_compile_options(${target} PRIVATE -Werror)
    endif()
  endif()
endfunction()
