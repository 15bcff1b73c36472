# Writes the CTest entries of one test executable, one per test class it registers:
# cmake -D EXECUTABLE=... -D NAME=... -D WORKING_DIRECTORY=... -D OUTPUT=... -P ClassTests.cmake
execute_process(COMMAND ${EXECUTABLE} -classes
  OUTPUT_VARIABLE classes RESULT_VARIABLE result ERROR_VARIABLE errors)
if(NOT result EQUAL 0 OR classes STREQUAL "")
  file(REMOVE ${OUTPUT})
  message(FATAL_ERROR "${EXECUTABLE} -classes failed (${result}): ${errors}")
endif()
string(REPLACE "\n" ";" classes "${classes}")
set(text "")
foreach(class IN LISTS classes)
  if(class STREQUAL "")
    continue()
  endif()
  string(APPEND text
    "add_test([=[${NAME}.${class}]=] [=[${EXECUTABLE}]=] [=[${class}]=])\n"
    "set_tests_properties([=[${NAME}.${class}]=] PROPERTIES WORKING_DIRECTORY [=[${WORKING_DIRECTORY}]=]"
    " ENVIRONMENT \"QT_QPA_PLATFORM=offscreen;QTEST_DISABLE_STACKTRACE=1\")\n")
endforeach()
file(WRITE ${OUTPUT} "${text}")
