# Runs at install time, so that the entries name the programs where `--prefix` (or
# CMAKE_INSTALL_PREFIX) puts them. Files go below $DESTDIR; the paths inside them do not
# carry it, as packaging expects.
# Set by the caller: PELMORA_SOURCE_DIR, PELMORA_BINDIR (relative to the prefix, or absolute).

if(IS_ABSOLUTE "${PELMORA_BINDIR}")
  set(bindir "${PELMORA_BINDIR}")
else()
  set(bindir "${CMAKE_INSTALL_PREFIX}/${PELMORA_BINDIR}")
endif()
set(share "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/share")

# A path as a plain string value of a desktop entry.
function(desktop_string out path)
  string(REPLACE "\\" "\\\\" path "${path}")
  set(${out} "${path}" PARENT_SCOPE)
endfunction()

# A path as one quoted argument of an Exec line: freedesktop's quoting rules for Exec,
# then the escapes of string values.
function(desktop_exec_argument out path)
  string(REGEX MATCH "[\n\r\t]" control "${path}")
  if(control)
    message(FATAL_ERROR "The install path holds line breaks or tabs, which an Exec line cannot carry: ${path}")
  endif()
  string(REPLACE "\\" "\\\\" path "${path}")
  string(REPLACE "\"" "\\\"" path "${path}")
  string(REPLACE "`" "\\`" path "${path}")
  string(REPLACE "$" "\\$" path "${path}")
  string(REPLACE "%" "%%" path "${path}")
  set(path "\"${path}\"")
  string(REPLACE "\\" "\\\\" path "${path}")
  set(${out} "${path}" PARENT_SCOPE)
endfunction()

desktop_string(PELMORA_PATH "${bindir}/pelmora")
desktop_exec_argument(PELMORA_EXEC "${bindir}/pelmora")
desktop_string(VXG_PATH "${bindir}/vxg")
desktop_exec_argument(VXG_EXEC "${bindir}/vxg")

set(id com.tarvex.Pelmora)
set(data "${PELMORA_SOURCE_DIR}/data")
foreach(item
    "desktop/${id}.desktop.in|applications/${id}.desktop"
    "desktop/${id}.thumbnailer.in|thumbnailers/${id}.thumbnailer")
  string(REPLACE "|" ";" pair "${item}")
  list(GET pair 0 from)
  list(GET pair 1 to)
  message(STATUS "Installing: ${share}/${to}")
  configure_file("${data}/${from}" "${share}/${to}" @ONLY)
endforeach()
file(INSTALL "${data}/desktop/${id}.xml" DESTINATION "${share}/mime/packages")
file(INSTALL "${data}/icons/pelmora.svg" DESTINATION "${share}/icons/hicolor/scalable/apps" RENAME "${id}.svg")
foreach(size 16 24 32 48 64 128 256)
  file(INSTALL "${data}/icons/pelmora-${size}.png" DESTINATION "${share}/icons/hicolor/${size}x${size}/apps"
       RENAME "${id}.png")
endforeach()

# Installing straight into a prefix: bring its databases up to date. A staged install
# ($DESTDIR) leaves that to the package's own triggers. No shell is involved.
if("$ENV{DESTDIR}" STREQUAL "")
  find_program(PELMORA_UPDATE_MIME update-mime-database)
  find_program(PELMORA_UPDATE_DESKTOP update-desktop-database)
  if(PELMORA_UPDATE_MIME)
    execute_process(COMMAND "${PELMORA_UPDATE_MIME}" "${share}/mime" OUTPUT_QUIET ERROR_QUIET)
  endif()
  if(PELMORA_UPDATE_DESKTOP)
    execute_process(COMMAND "${PELMORA_UPDATE_DESKTOP}" "${share}/applications" OUTPUT_QUIET ERROR_QUIET)
  endif()
endif()
