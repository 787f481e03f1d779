# A fault in a source stops the generator with a message naming the file and the line.
function(expect_failure what file expected)
  file(REMOVE_RECURSE ${OUT})
  file(COPY ${SRC}/ DESTINATION ${OUT}/src)
  file(READ ${OUT}/src/${file} text)
  file(WRITE ${OUT}/src/${file} "${text}${what}")
  execute_process(COMMAND ${GEN} ${OUT}/src ${OUT}/root ${OUT}/probes.txt ${FONTS} ${ART}
                  RESULT_VARIABLE r ERROR_VARIABLE err OUTPUT_QUIET)
  if(r EQUAL 0)
    message(FATAL_ERROR "a broken ${file} was accepted")
  endif()
  if(NOT err MATCHES "${expected}")
    message(FATAL_ERROR "the message for a broken ${file} does not match '${expected}': ${err}")
  endif()
endfunction()

file(READ ${SRC}/art/layouts/misc.txt misc)
string(REGEX MATCHALL "\n" newlines "${misc}")
list(LENGTH newlines n)
math(EXPR bad "${n} + 1")
expect_failure("rect broken 0 0 wide 10\n" art/layouts/misc.txt "misc.txt:${bad}: not an integer: 'wide'")
expect_failure("<config>\n" brim/config.xml "config.xml:[0-9]+: ")
expect_failure("rect \"unterminated 0 0 10 10\n" art/layouts/misc.txt "misc.txt:${bad}: unterminated quote")
# A dimming picture names its colour and its cover box together, and the box holds the layer.
expect_failure("pic dim 0 0 10 10 src=- shade=80000000\n" art/layouts/misc.txt "misc.txt:${bad}: shade= and cover= go together")
expect_failure("pic dim 0 0 10 10 src=- shade=80000000 cover=2,0,20,20\n" art/layouts/misc.txt
               "misc.txt:${bad}: the cover box must hold the layer's box")

# A unit box too narrow for its widest frame names the width it needs; a probe that finds
# another colour than the one it names stops the run.
file(READ ${SRC}/art/layouts/units.txt units)
string(REGEX MATCHALL "\n" newlines "${units}")
list(LENGTH newlines n)
math(EXPR bad "${n} + 1")
expect_failure("unit narrow 0 0 10 64 look=goblin\n" art/layouts/units.txt "units.txt:${bad}: the unit 'goblin' needs a box [0-9]+ px wide")
expect_failure("folder brim/probe_check\nrect patch 0 0 10 10 fill=102030\nprobe wrong 5 5 patch 405060\n" art/layouts/units.txt
               "units.txt: probe 'wrong' is not on its colour")

# A staging root that holds files the tool did not make is left alone.
file(REMOVE_RECURSE ${OUT})
file(WRITE ${OUT}/root/keep.txt "not generated")
execute_process(COMMAND ${GEN} ${SRC} ${OUT}/root ${OUT}/probes.txt ${FONTS} ${ART} RESULT_VARIABLE r ERROR_VARIABLE err)
if(r EQUAL 0 OR NOT EXISTS ${OUT}/root/keep.txt OR NOT err MATCHES "refusing to clear")
  message(FATAL_ERROR "a foreign folder was cleared or accepted: ${err}")
endif()

# Without the art package the run stops with one line naming the package to install.
file(REMOVE_RECURSE ${OUT})
execute_process(COMMAND ${GEN} ${SRC} ${OUT}/root ${OUT}/probes.txt ${FONTS} ${OUT}/no-package
                RESULT_VARIABLE r ERROR_VARIABLE err)
if(r EQUAL 0 OR NOT err MATCHES "install Debian's wesnoth-1.16-data")
  message(FATAL_ERROR "a missing art package was not named: ${err}")
endif()
file(REMOVE_RECURSE ${OUT})
