# Read by cpack before it packs. Without dpkg-shlibdeps cpack would leave
# Depends empty and still report success: a package that installs where the
# program cannot run. That is refused here instead.
cmake_policy(SET CMP0109 NEW)
if(CPACK_GENERATOR STREQUAL "DEB")
  find_program(DPKG_SHLIBDEPS dpkg-shlibdeps)
  if(NOT DPKG_SHLIBDEPS)
    message(FATAL_ERROR "dpkg-shlibdeps, which computes the package's Depends, is missing: "
                        "install dpkg-dev and file (apt-get install dpkg-dev file)")
  endif()
endif()
