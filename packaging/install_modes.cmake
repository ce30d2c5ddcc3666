# Run last by cmake --install (and by each of cpack's passes): in a staging
# tree (DESTDIR set, as a packager and cpack install) every directory on the
# way to an installed file gets mode 0755 whatever the umask, since CMake
# creates them with the umask's mode; dpkg-buildpackage and dh_fixperms do the
# same for a Debian package. Without DESTDIR nothing is changed: the
# directories around an installed file belong to the system (Debian's
# /usr/local/share is 2775 root:staff).
# Install scripts run under CMake's oldest policies; these are this project's.
cmake_policy(PUSH)
cmake_policy(VERSION 3.25)
if(NOT "$ENV{DESTDIR}" STREQUAL "")
  # The manifest names the files without DESTDIR.
  string(REGEX REPLACE "/+$" "" stage "$ENV{DESTDIR}")
  string(LENGTH "${stage}/" stage_length)
  set(fixed "")
  foreach(f IN LISTS CMAKE_INSTALL_MANIFEST_FILES)
    get_filename_component(d "${stage}${f}" DIRECTORY)
    while(TRUE)
      list(FIND fixed "${d}" seen)
      string(LENGTH "${d}" length)
      string(FIND "${d}/" "${stage}/" at)
      if(NOT seen EQUAL -1 OR NOT at EQUAL 0 OR length LESS stage_length)
        break()
      endif()
      file(CHMOD "${d}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
        GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
      list(APPEND fixed "${d}")
      get_filename_component(d "${d}" DIRECTORY)
    endwhile()
  endforeach()
endif()
cmake_policy(POP)
