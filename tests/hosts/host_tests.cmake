# SPDX-License-Identifier: MIT
# A host in each language, making the fixed series of calls of hosts/dll_host.c;
# included by tests/CMakeLists.txt in native builds.

# Each must print what quvin_dll_host prints and write the same files
# (scripts/host_series.cmake). A missing runtime fails its test under CI=true
# and skips it elsewhere.
set(examples ${PROJECT_SOURCE_DIR}/examples)
set(hosts ${CMAKE_CURRENT_SOURCE_DIR}/hosts)
set(host_dir ${CMAKE_CURRENT_BINARY_DIR}/hosts)
set(library_dir $<TARGET_FILE_DIR:quvin>)

# quvin_host_test(NAME [ALL_ROWS] [MISSING text] [ENV VAR=value]
#                 [REQUIRE file REQUIRE_MESSAGE text] [COMMAND program args...])
function(quvin_host_test name)
  cmake_parse_arguments(PARSE_ARGV 1 host "ALL_ROWS" "MISSING;ENV;REQUIRE;REQUIRE_MESSAGE" "COMMAND")
  add_test(NAME ${name}
           COMMAND ${CMAKE_COMMAND} -DREFERENCE=$<TARGET_FILE:quvin_dll_host>
                   -DLIBRARY=$<TARGET_FILE:quvin> -DCLI=$<TARGET_FILE:quvin-cli>
                   -DWORK_DIR=${host_dir}/${name} "-DMISSING=${host_MISSING}" "-DENV=${host_ENV}"
                   "-DREQUIRE=${host_REQUIRE}" "-DREQUIRE_MESSAGE=${host_REQUIRE_MESSAGE}"
                   -DALL_ROWS=${host_ALL_ROWS} -P ${scripts}/host_series.cmake -- ${host_COMMAND})
  set_tests_properties(${name} PROPERTIES SKIP_REGULAR_EXPRESSION "SKIPPED:")
endfunction()

# C, through the header's declaration and the linked library.
quvin_host_test(host_c_linked ALL_ROWS COMMAND $<TARGET_FILE:quvin_dll_host_linked>)

# A library built with sanitizers loads only into programs built with them,
# and a clang-instrumented one cannot even be linked by another language's
# tools: such a build leaves the other hosts out, and the ordinary build
# runs them.
if(quvin_sanitized)
  return()
endif()

# C#: compiled with Mono's mcs, run by mono, which finds libquvin.so on
# LD_LIBRARY_PATH.
find_program(MCS mcs)
find_program(MONO mono)
if(MCS AND MONO)
  set(werror "")
  if(QUVIN_WERROR)
    set(werror -warnaserror)
  endif()
  set(exe ${host_dir}/csharp/CallSeries.exe)
  add_custom_command(OUTPUT ${exe}
                     COMMAND ${CMAKE_COMMAND} -E make_directory ${host_dir}/csharp
                     COMMAND ${MCS} ${werror} -out:${exe} ${hosts}/csharp/CallSeries.cs
                     DEPENDS ${hosts}/csharp/CallSeries.cs VERBATIM)
  add_custom_target(quvin_example_csharp ALL DEPENDS ${exe})
  quvin_host_test(host_csharp ENV LD_LIBRARY_PATH=${library_dir} COMMAND ${MONO} ${exe})
else()
  quvin_host_test(host_csharp MISSING "mcs and mono are needed (Debian: mono-mcs, mono-runtime)")
endif()

# Free Pascal through the raw declaration: links -lquvin from the build folder; the program finds
# quvin.so on LD_LIBRARY_PATH.
find_program(FPC fpc)
if(FPC)
  set(werror "")
  if(QUVIN_WERROR)
    set(werror -Sew)
  endif()
  set(pascal_dir ${host_dir}/pascal)
  add_custom_command(OUTPUT ${pascal_dir}/call_series
                     COMMAND ${CMAKE_COMMAND} -E make_directory ${pascal_dir}
                     COMMAND ${FPC} -l- -vw ${werror} -FE${pascal_dir} -FU${pascal_dir}
                             -Fl${library_dir} ${PROJECT_SOURCE_DIR}/tests/hosts/pascal/call_series.pas
                     DEPENDS ${PROJECT_SOURCE_DIR}/tests/hosts/pascal/call_series.pas quvin VERBATIM)
  add_custom_target(quvin_example_pascal ALL DEPENDS ${pascal_dir}/call_series)
  quvin_host_test(host_pascal ENV LD_LIBRARY_PATH=${library_dir}
                  COMMAND ${pascal_dir}/call_series)
else()
  quvin_host_test(host_pascal MISSING "fpc is needed (Debian: fp-compiler)")
endif()

# Java with JNA, which finds libquvin.so on jna.library.path.
find_program(JAVAC javac)
find_program(JAVA java)
find_file(JNA_JAR jna.jar PATHS /usr/share/java NO_DEFAULT_PATH)
if(JAVAC AND JAVA AND JNA_JAR)
  set(werror "")
  if(QUVIN_WERROR)
    set(werror -Werror)
  endif()
  set(java_dir ${host_dir}/java)
  add_custom_command(OUTPUT ${java_dir}/CallSeries.class
                     COMMAND ${JAVAC} -Xlint:all ${werror} -cp ${JNA_JAR} -d ${java_dir}
                             ${hosts}/java/CallSeries.java
                     DEPENDS ${hosts}/java/CallSeries.java VERBATIM)
  add_custom_target(quvin_example_java ALL DEPENDS ${java_dir}/CallSeries.class)
  quvin_host_test(host_java
                  COMMAND ${JAVA} -cp ${JNA_JAR}:${java_dir} -Djna.library.path=${library_dir}
                          CallSeries)
else()
  quvin_host_test(host_java MISSING
                  "javac, java and jna.jar are needed (Debian: default-jdk-headless, libjna-java)")
endif()

# Node.js with koffi, installed from package-lock.json by npm ci into the
# build tree; the series gets the library's path.
find_program(NODE node)
find_program(NPM npm)
if(NODE AND NPM)
  set(node_packages ${host_dir}/node-packages)
  add_test(NAME host_node_packages
           COMMAND ${CMAKE_COMMAND} -DNPM=${NPM} -DSOURCE=${PROJECT_SOURCE_DIR}/tests/hosts/node
                   -DWORK_DIR=${node_packages} -P ${scripts}/npm_ci.cmake)
  quvin_host_test(host_node ENV NODE_PATH=${node_packages}/node_modules
                  REQUIRE ${node_packages}/node_modules/koffi/package.json
                  REQUIRE_MESSAGE "koffi is not installed: npm ci did not run or failed"
                  COMMAND ${NODE} ${PROJECT_SOURCE_DIR}/tests/hosts/node/call_series.js $<TARGET_FILE:quvin>)
  set_tests_properties(host_node_packages PROPERTIES FIXTURES_SETUP node_packages
                       SKIP_REGULAR_EXPRESSION "SKIPPED:")
  set_tests_properties(host_node PROPERTIES FIXTURES_REQUIRED node_packages)
else()
  quvin_host_test(host_node MISSING "node and npm are needed (Node.js)")
endif()

# PHP with FFI; notices and warnings go to standard output, where they break
# the comparison.
find_program(PHP php)
if(PHP)
  execute_process(COMMAND ${PHP} -m OUTPUT_VARIABLE php_modules)
endif()
if(PHP AND php_modules MATCHES "\nFFI\n")
  quvin_host_test(host_php
                  COMMAND ${PHP} -d error_reporting=-1 -d display_errors=stdout
                          ${PROJECT_SOURCE_DIR}/tests/hosts/php/call_series.php $<TARGET_FILE:quvin>)
else()
  quvin_host_test(host_php MISSING "php with its FFI extension is needed (Debian: php-cli)")
endif()
