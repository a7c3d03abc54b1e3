# Runs the rules encoder twice on the shipped data, each time in a fresh
# folder as a clean build would, and checks that both outputs are
# byte-identical to each other and to the source the build embedded.
#   cmake -D TOOL=... [-D EMULATOR=...] -D DATA="rules;key;salt;mask" -D BUILT=... -D WORK=... -P blob_reproducible.cmake
# EMULATOR runs a cross-built encoder (Wine for the Windows build).
file(REMOVE_RECURSE ${WORK})
foreach(run first second)
  file(MAKE_DIRECTORY ${WORK}/${run})
  execute_process(COMMAND ${EMULATOR} ${TOOL} ${DATA} ${WORK}/${run}/rules_blob.cc RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "the encoder failed in the ${run} run")
  endif()
endforeach()
foreach(pair "first;second" "first;built")
  list(GET pair 0 a)
  list(GET pair 1 b)
  set(file_a ${WORK}/${a}/rules_blob.cc)
  set(file_b ${WORK}/${b}/rules_blob.cc)
  if(b STREQUAL "built")
    set(file_b ${BUILT})
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${file_a} ${file_b} RESULT_VARIABLE differ)
  if(differ)
    message(FATAL_ERROR "the ${a} and ${b} rules blobs differ")
  endif()
endforeach()
file(REMOVE_RECURSE ${WORK})
