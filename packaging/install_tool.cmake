# Run by cmake --install (and so by cpack) once the tool is in place, with the
# qv7042_* paths that CMakeLists.txt sets just before. Both steps need the
# prefix of this install, which is known only now: cpack installs under /usr
# what the build was configured for.
#  - The installed tool is stripped as Debian's dh_strip strips a program:
#    symbols, debug info, .comment and .note go. The build tree's binary keeps
#    them, with the same build ID, for a debugger.
#  - The man page is installed with its pointer to the manual rewritten to
#    where this install puts the manual, and compressed with gzip -9n (no name
#    or time stamp, so the same page gives the same bytes).

macro(qv7042_under_prefix var path)
  if(IS_ABSOLUTE "${path}")
    set(${var} "${path}")
  else()
    set(${var} "${CMAKE_INSTALL_PREFIX}/${path}")
  endif()
endmacro()

if(NOT qv7042_strip)
  message(FATAL_ERROR "no strip program was found when the build was configured")
endif()
qv7042_under_prefix(tool "${qv7042_tool}")
message(STATUS "Stripping: $ENV{DESTDIR}${tool}")
execute_process(COMMAND "${qv7042_strip}" --remove-section=.comment --remove-section=.note
  "$ENV{DESTDIR}${tool}" COMMAND_ERROR_IS_FATAL ANY)

# In roff a backslash is \e and a dash is \-, as tools/help/man_page.awk writes them.
qv7042_under_prefix(docdir "${qv7042_docdir}")
qv7042_under_prefix(man_dir "${qv7042_man_dir}")
file(READ "${qv7042_man_page}" page)
string(REPLACE "\\" "\\e" roff_docdir "${docdir}")
string(REPLACE "-" "\\-" roff_docdir "${roff_docdir}")
string(REPLACE "docs/tool.md" "${roff_docdir}/tool.md" page "${page}")
# One work directory per staging root and documentation path: installs and
# packages made from the same build at once do not share a file.
string(MD5 key "$ENV{DESTDIR}|${docdir}")
set(work "${qv7042_work}/${key}")
file(REMOVE "${work}/qv7042-dts.1" "${work}/qv7042-dts.1.gz")
file(WRITE "${work}/qv7042-dts.1" "${page}")
execute_process(COMMAND gzip -9n "${work}/qv7042-dts.1" COMMAND_ERROR_IS_FATAL ANY)
file(INSTALL DESTINATION "${man_dir}" TYPE FILE FILES "${work}/qv7042-dts.1.gz")
file(REMOVE_RECURSE "${work}")
