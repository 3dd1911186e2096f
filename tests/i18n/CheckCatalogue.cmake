# Runs lupdate over the sources into a copy of the shipped catalogue and fails when a text of the
# sources has no finished translation there (new texts come out "unfinished") or when the
# catalogue holds texts the sources no longer have ("vanished").
# -DLUPDATE=<lupdate> -DTS=<shipped .ts> -DSOURCES=<file listing the sources> -DWORK=<dir>
# [-DOPTIONS="<lupdate options>"] (default: Chinese sources)
if(OPTIONS)
  separate_arguments(OPTIONS UNIX_COMMAND "${OPTIONS}")
else()
  set(OPTIONS -locations none -source-language zh_CN)
endif()
file(MAKE_DIRECTORY ${WORK})
get_filename_component(name ${TS} NAME_WE)
set(copy ${WORK}/${name}_check.ts)
configure_file(${TS} ${copy} COPYONLY)
execute_process(COMMAND ${LUPDATE} ${OPTIONS} @${SOURCES} -ts ${copy}
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "lupdate failed (${rc}):\n${out}${err}")
endif()
file(READ ${copy} merged)
string(REGEX MATCHALL "<message>[^<]*<source>[^<]*</source>[^<]*<translation type=\"(unfinished|vanished|obsolete)\"" bad "${merged}")
string(REGEX MATCHALL "<message>" all "${merged}")
list(LENGTH all count)
if(count LESS 10)
  message(FATAL_ERROR "lupdate found only ${count} texts; the source list is wrong:\n${out}")
endif()
if(bad)
  string(REPLACE ";" "\n" bad "${bad}")
  message(FATAL_ERROR "Texts of ${name} without a finished translation, or no longer in the sources "
                      "(build the target update_translations and translate them):\n${bad}")
endif()
message(STATUS "${count} texts, all translated")
