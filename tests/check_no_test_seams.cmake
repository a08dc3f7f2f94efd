# Fails when the plug-in module holds or calls a test seam: the driver's stage faults or anything
# of the host's test interface (host::test). The full symbol table is read, defined and undefined
# symbols alike: the version script hides everything but the entry from the dynamic one, and the
# module is not stripped. The test program holds every one of these seams, so the same pattern
# must find them there; otherwise the pattern itself has gone stale.
#   cmake -DNM=<nm> -DMODULE=<plug-in module> -DSEAMED=<test program> -P check_no_test_seams.cmake
cmake_minimum_required(VERSION 3.25)
set(seam_pattern "SetStageFault|ClearStageFaults|StageFault\\(|host::test::|kelvo_test::")

# The symbols of file, one list entry per line of nm.
function(read_symbols file out)
  execute_process(COMMAND ${NM} -C ${file} OUTPUT_VARIABLE symbols ERROR_VARIABLE errors RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${NM} failed on ${file}: ${errors}")
  endif()
  string(REPLACE ";" "\\;" symbols "${symbols}")
  string(REPLACE "\n" ";" symbols "${symbols}")
  set(${out} "${symbols}" PARENT_SCOPE)
endfunction()

read_symbols(${SEAMED} known)
list(FILTER known INCLUDE REGEX "${seam_pattern}")
foreach(seam SetStageFault ClearStageFaults host::test::)
  if(NOT known MATCHES "${seam}")
    message(FATAL_ERROR "the pattern finds no ${seam} in ${SEAMED}: the check is out of date")
  endif()
endforeach()

read_symbols(${MODULE} seams)
if(NOT seams MATCHES "c4d_main")
  message(FATAL_ERROR "no symbol table in ${MODULE} (stripped?): nothing to check")
endif()
list(FILTER seams INCLUDE REGEX "${seam_pattern}")
if(seams)
  list(JOIN seams "\n" listed)
  message(FATAL_ERROR "test seams in the plug-in module ${MODULE}:\n${listed}")
endif()
message(STATUS "no test seam in ${MODULE}")
