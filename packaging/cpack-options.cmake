# Read by cpack before it packs. Without dpkg-shlibdeps cpack would leave
# Depends empty and still report success: a package that installs where the
# program cannot run. That is refused here instead.
cmake_policy(SET CMP0109 NEW)
if(CPACK_GENERATOR STREQUAL "DEB")
  find_program(DPKG_SHLIBDEPS dpkg-shlibdeps)
  find_program(DPKG_PARSECHANGELOG dpkg-parsechangelog)
  if(NOT DPKG_SHLIBDEPS OR NOT DPKG_PARSECHANGELOG)
    message(FATAL_ERROR "dpkg-shlibdeps and dpkg-parsechangelog, which give the package's Depends and its date, "
                        "are missing: install dpkg-dev and file (scripts/ensure-packages package)")
  endif()
  # The package's time stamps are SOURCE_DATE_EPOCH's, as Debian's tools
  # take it, else the date of the release in NEWS, as dpkg-buildpackage
  # takes it from the changelog: the same files give the same package.
  if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
    execute_process(COMMAND ${DPKG_PARSECHANGELOG} -l ${CPACK_BRUMVEL_NEWS} -S Timestamp
                    OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    set(ENV{SOURCE_DATE_EPOCH} ${epoch})
  endif()
endif()
