# SPDX-License-Identifier: MIT
# quvin_set_warnings(target): the warning set every quvin target compiles
# with, its C sources and its C++ sources alike. -Wconversion and
# -Wsign-conversion make every narrowing and every change of signedness a
# written cast, so that none happens unseen.
function(quvin_set_warnings target)
  set(flags -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion)
  if(QUVIN_WERROR)
    list(APPEND flags -Werror)
  endif()
  target_compile_options(${target} PRIVATE
    "$<$<COMPILE_LANG_AND_ID:C,GNU,Clang,AppleClang>:${flags}>"
    "$<$<COMPILE_LANG_AND_ID:CXX,GNU,Clang,AppleClang>:${flags}>")
endfunction()
