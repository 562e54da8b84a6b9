# Compresses INPUT into OUTPUT as Debian wants it: the highest level, no name and no time stamp,
# so the same text always gives the same bytes.
execute_process(COMMAND gzip -9 -n -c "${INPUT}" OUTPUT_FILE "${OUTPUT}" RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    file(REMOVE "${OUTPUT}")
    message(FATAL_ERROR "gzip ${INPUT}: ${result}")
endif()
