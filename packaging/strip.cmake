# Run by cpack once the files are staged, before it packs them: every ELF
# file stripped as Debian strips a program (dh_strip), of its symbols and
# debug information and of the sections that only name the tools that
# built it (.comment, .note).
file(GLOB_RECURSE files LIST_DIRECTORIES false ${CPACK_TEMPORARY_DIRECTORY}/*)
foreach(file IN LISTS files)
  if(IS_SYMLINK ${file})
    continue()
  endif()
  file(READ ${file} magic LIMIT 4 HEX)
  if(magic STREQUAL "7f454c46")
    execute_process(COMMAND ${CPACK_BRUMVEL_STRIP} --remove-section=.comment --remove-section=.note ${file}
                    RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
      message(FATAL_ERROR "${CPACK_BRUMVEL_STRIP} failed on ${file}")
    endif()
  endif()
endforeach()
