# Plays SCRIPT with SIM twice, and once drawing every frame, and compares each summary with
# GOLDEN. With WRITE set, writes the summary of one plain run to GOLDEN instead.
foreach(var SIM SCRIPT GOLDEN DATA)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "${var} is not set")
  endif()
endforeach()

function(run_sim out)
  execute_process(COMMAND ${SIM} --data ${DATA} ${ARGN} ${SCRIPT}
                  OUTPUT_VARIABLE summary ERROR_VARIABLE log RESULT_VARIABLE code)
  if(NOT code EQUAL 0)
    message(FATAL_ERROR "levelsim ${ARGN} ${SCRIPT} failed (${code}):\n${log}")
  endif()
  set(${out} "${summary}" PARENT_SCOPE)
endfunction()

if(WRITE)
  run_sim(summary)
  file(WRITE ${GOLDEN} "${summary}")
  message(STATUS "wrote ${GOLDEN}")
  return()
endif()

file(READ ${GOLDEN} expected)
run_sim(first)
run_sim(second)
run_sim(drawn --draw)
set(failed "")
foreach(run first second drawn)
  if(NOT "${${run}}" STREQUAL "${expected}")
    set(failed "${failed}\n--- ${run} run:\n${${run}}")
  endif()
endforeach()
if(failed)
  message(FATAL_ERROR "The summary of ${SCRIPT} differs from ${GOLDEN}:\n--- expected:\n${expected}${failed}\n"
                      "When a change of the game is meant to change these numbers, write the golden files "
                      "again with: cmake --build --preset dev --target levelsim_golden")
endif()
