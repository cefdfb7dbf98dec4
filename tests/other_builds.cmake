# The Windows, browser and release builds as fixtures, and their tests
# (included by tests/CMakeLists.txt). Each build runs its script from the
# checkout and keeps a copy of what it made where its tests find it: the
# release check builds the zips again, through dist/. Everything a test
# needs beyond its own display is a fixture, so any subset (`ctest -L
# windows`, `-R web_show`) brings its builds along.

set(_source ${CMAKE_SOURCE_DIR})
set(_state ${CMAKE_BINARY_DIR}/other-builds)
set(_bash bash)
# The builds below give way to the tests that play the show in real time
# beside them (the screen readers, the browsers, Wine): on a machine with
# few cores those would otherwise fall seconds behind what they watch. All
# but the Windows and browser builds, which keep their priority: the Wine
# and browser tests, the longest stretches of the run, wait on them, and
# the tests beside them keep up. (With every build at full priority, a
# Wine test fell behind on two cores.) The sanitizer's build, which
# only its own suite waits on, gives way to the other builds as well.
set(_niceness 10)
set(_sanitizer_build_niceness 15)
# The builds and the release take long the first time (their libraries);
# CTest starts the costly ones first.
set(_build_timeout 5400)

# script_tests(FOLDER ARGS... FIXTURES... LOCK NAME TIMEOUT SECONDS): a test
# FOLDER_NAME for each test script tests/FOLDER/NAME.sh (not the folder's
# helpers run.sh, prefix.sh and roots.sh), run as tests/FOLDER/run.sh NAME
# ARGS..., requiring the fixtures, one at a time under the lock.
function(script_tests folder)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "LOCK;TIMEOUT" "ARGS;FIXTURES")
  file(GLOB scripts CONFIGURE_DEPENDS ${_source}/tests/${folder}/*.sh)
  list(FILTER scripts EXCLUDE REGEX "/(run|prefix|roots)\\.sh$")
  foreach(script ${scripts})
    get_filename_component(name ${script} NAME_WE)
    add_test(NAME ${folder}_${name} COMMAND ${_bash} tests/${folder}/run.sh ${name} ${arg_ARGS}
      WORKING_DIRECTORY ${_source})
    set_tests_properties(${folder}_${name} PROPERTIES LABELS ${folder} TIMEOUT ${arg_TIMEOUT}
      RESOURCE_LOCK ${arg_LOCK})
    set_property(TEST ${folder}_${name} PROPERTY FIXTURES_REQUIRED ${arg_FIXTURES})
  endforeach()
endfunction()

# --- Windows, under Wine

add_test(NAME build_windows
  COMMAND ${_bash} -c "scripts/build-windows.sh --zip && mkdir -p '${_state}' && cp dist/duska-tarnik-3-invitation-win64.zip '${_state}/win64.zip'"
  WORKING_DIRECTORY ${_source})
set_tests_properties(build_windows PROPERTIES FIXTURES_SETUP windows_zip LABELS "windows;build"
  TIMEOUT ${_build_timeout} COST 1000)

add_test(NAME windows_prefix COMMAND ${_bash} tests/windows/prefix.sh setup ${_state}/windows
  WORKING_DIRECTORY ${_source})
add_test(NAME windows_prefix_removed COMMAND ${_bash} tests/windows/prefix.sh cleanup ${_state}/windows
  WORKING_DIRECTORY ${_source})
set_tests_properties(windows_prefix PROPERTIES FIXTURES_SETUP wine_prefix LABELS windows TIMEOUT 600)
set_tests_properties(windows_prefix_removed PROPERTIES FIXTURES_CLEANUP wine_prefix LABELS windows)

# One at a time in the shared prefix.
script_tests(windows ARGS ${_state}/win64.zip ${CMAKE_BINARY_DIR} ${_state}/windows
  FIXTURES windows_zip wine_prefix LOCK wine_prefix TIMEOUT 900)

# --- Web browsers

add_test(NAME build_web
  COMMAND ${_bash} -c "scripts/build-web.sh --zip && mkdir -p '${_state}' && cp dist/duska-tarnik-3-invitation-web.zip '${_state}/web.zip'"
  WORKING_DIRECTORY ${_source})
set_tests_properties(build_web PROPERTIES FIXTURES_SETUP web_zip LABELS "web;build"
  TIMEOUT ${_build_timeout} COST 900)

add_test(NAME web_stills COMMAND ${_bash} tests/web/prepare.sh stills ${CMAKE_BINARY_DIR} ${_state}/web
  WORKING_DIRECTORY ${_source})
set_tests_properties(web_stills PROPERTIES FIXTURES_SETUP web_stills LABELS web TIMEOUT 900)
add_test(NAME web_site COMMAND ${_bash} tests/web/prepare.sh site ${_state}/web.zip ${_state}/web
  WORKING_DIRECTORY ${_source})
set_tests_properties(web_site PROPERTIES FIXTURES_SETUP web_site FIXTURES_REQUIRED web_zip LABELS web
  TIMEOUT 900)

file(GLOB _web_tests CONFIGURE_DEPENDS ${_source}/tests/web/*.test.mjs)
foreach(file ${_web_tests})
  get_filename_component(name ${file} NAME)
  string(REGEX REPLACE "\\.test\\.mjs$" "" name "${name}")
  add_test(NAME web_${name} COMMAND ${_bash} tests/web/run.sh ${file} ${_state}/web
    WORKING_DIRECTORY ${_source})
  # One at a time: each plays the show in both browsers in real time.
  set_tests_properties(web_${name} PROPERTIES FIXTURES_REQUIRED "web_site;web_stills" RESOURCE_LOCK browsers
    LABELS web TIMEOUT 1800)
endforeach()

# --- The release set

# The minimal Debian systems the Linux release is tried in; skipped, with
# the check that needs them, where the tests do not run as root.
add_test(NAME debian_roots COMMAND ${_bash} tests/release/roots.sh WORKING_DIRECTORY ${_source})
set_tests_properties(debian_roots PROPERTIES FIXTURES_SETUP debian_roots LABELS release
  SKIP_RETURN_CODE 77 TIMEOUT 1800)

# The Linux release's own libraries, from the start: the release set would
# otherwise build them only once the Windows and browser builds are done.
add_test(NAME build_linux_libraries COMMAND nice -n ${_niceness} ${_bash} scripts/build-linux-libraries.sh
  WORKING_DIRECTORY ${_source})
set_tests_properties(build_linux_libraries PROPERTIES FIXTURES_SETUP linux_libraries
  LABELS "release;build" TIMEOUT ${_build_timeout} COST 600)

# The set in its quick form; it builds the Windows and browser zips again
# (from their caches, once their own builds are done), and finds its
# libraries built.
add_test(NAME release_set
  COMMAND ${_bash} -c "rm -rf '${_state}/release' && nice -n ${_niceness} scripts/release.sh --quick --out '${_state}/release'"
  WORKING_DIRECTORY ${_source})
add_test(NAME release_set_removed COMMAND ${CMAKE_COMMAND} -E rm -rf ${_state}/release)
set_tests_properties(release_set PROPERTIES FIXTURES_SETUP release_set
  FIXTURES_REQUIRED "windows_zip;web_zip;linux_libraries" LABELS "release;build" TIMEOUT ${_build_timeout} COST 800)
set_tests_properties(release_set_removed PROPERTIES FIXTURES_CLEANUP release_set LABELS release)

# One at a time, as they rebuild and unpack beside the checkout.
script_tests(release ARGS ${_state}/release ${_source}/build-release
  FIXTURES release_set LOCK release TIMEOUT 1800)
set_property(TEST release_debian_roots APPEND PROPERTY FIXTURES_REQUIRED debian_roots)
# The browsers play the zip there as they do in the browser tests.
set_property(TEST release_web_zip_plays APPEND PROPERTY RESOURCE_LOCK browsers)

# --- The Linux suite under the sanitizers, in build-asan/

add_test(NAME sanitizer COMMAND env -u DISPLAY SANITIZE_BUILD_NICENESS=${_sanitizer_build_niceness} ${_bash} scripts/sanitize.sh
  WORKING_DIRECTORY ${_source})
set_tests_properties(sanitizer PROPERTIES LABELS sanitizer TIMEOUT 3600 COST 700)
