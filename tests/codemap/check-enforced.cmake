# An include the code map does not allow fails to build. Each row compiles one line,
# #include "<header>", with the very command a source of the library is compiled with
# (compile_commands.json): a header the library may use must compile, any other must be missing.
#   cmake -DCOMPILE_COMMANDS=<file> -DSOURCE_DIR=<dir> -DWORK_DIR=<dir> -P check-enforced.cmake

# <a source of the library>|<header>|allowed or missing
set(rows
  # Its own folder, and what its line names, whether linked PUBLIC or PRIVATE.
  "mount/indi/indiwriter.cpp|mount/indi/indinames.h|allowed"
  "mount/stop/motionguard.cpp|mount/link/socketaddress.h|allowed"
  "mount/stop/motionguard.cpp|common/consoleline.h|allowed"
  "app/controltab.cpp|app/look/labelstyle.h|allowed"
  # Qt Core only.
  "mount/indi/indiwriter.cpp|common/consoleline.h|missing"
  # Neither a sibling folder nor the folder above, whose headers sit beside its subfolders.
  "mount/stop/motionguard.cpp|mount/indi/indinames.h|missing"
  "mount/stop/motionguard.cpp|mount/ulvasmountproxy.h|missing"
  # The folder above does not reach a subfolder it does not use.
  "app/controltab.cpp|app/entry/commandline.h|missing"
  "app/look/nightlook.cpp|app/controltab.h|missing"
  # Nor a layer above it, or one beside it that its line does not name.
  "focus/focusstepper.cpp|control/controller.h|missing"
  "watch/devicewatch.cpp|mount/stop/motionguard.h|missing"
  "settings/config.cpp|input/deviceidentity.h|missing"
  # A PRIVATE use is not handed on: control uses focus/, the window does not.
  "app/controltab.cpp|focus/focusstepper.h|missing")

if(NOT EXISTS "${COMPILE_COMMANDS}")
  message(FATAL_ERROR "${COMPILE_COMMANDS} is missing (CMAKE_EXPORT_COMPILE_COMMANDS)")
endif()
file(READ "${COMPILE_COMMANDS}" commands)
file(MAKE_DIRECTORY "${WORK_DIR}")

set(failures 0)
set(row_number 0)
foreach(row IN LISTS rows)
  math(EXPR row_number "${row_number} + 1")
  string(REPLACE "|" ";" fields "${row}")
  list(GET fields 0 source)
  list(GET fields 1 header)
  list(GET fields 2 expected)
  if(NOT EXISTS "${SOURCE_DIR}/${header}")
    message(FATAL_ERROR "${header} is no header of the sources: the row proves nothing")
  endif()

  # The entry of this source: the object around its "file" member.
  string(FIND "${commands}" "\"file\": \"${SOURCE_DIR}/${source}\"" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "no compile command for ${source} in ${COMPILE_COMMANDS}")
  endif()
  string(SUBSTRING "${commands}" 0 ${at} before)
  string(FIND "${before}" "{" start REVERSE)
  string(SUBSTRING "${commands}" ${start} -1 after)
  string(FIND "${after}" "}" length)
  math(EXPR length "${length} + 1")
  string(SUBSTRING "${after}" 0 ${length} entry)
  string(JSON directory GET "${entry}" directory)
  string(JSON command GET "${entry}" command)

  # The same command on the probe, checking only; no object or dependency file of the build.
  separate_arguments(arguments UNIX_COMMAND "${command}")
  set(probe_command)
  set(skip_next FALSE)
  foreach(argument IN LISTS arguments)
    if(skip_next)
      set(skip_next FALSE)
    elseif(argument MATCHES "^-(o|c|MT|MF|MQ)$")
      set(skip_next TRUE)
    elseif(NOT argument MATCHES "^-(MD|MMD)$")
      list(APPEND probe_command "${argument}")
    endif()
  endforeach()
  set(probe "${WORK_DIR}/probe${row_number}.cpp")
  file(WRITE "${probe}" "#include \"${header}\"\n")
  execute_process(COMMAND ${probe_command} -fsyntax-only "${probe}"
    WORKING_DIRECTORY "${directory}"
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)

  string(REPLACE "." "\\." header_pattern "${header}")
  if(expected STREQUAL "allowed" AND result EQUAL 0)
    message(STATUS "ok: ${source} may include ${header}")
  elseif(expected STREQUAL "missing" AND NOT result EQUAL 0
         AND output MATCHES "${header_pattern}'?: No such file|'${header_pattern}' file not found")
    message(STATUS "ok: ${source} cannot include ${header}")
  else()
    message("FAIL: ${source} including ${header}: expected ${expected}, the compiler said "
            "(${result}):\n${output}")
    math(EXPR failures "${failures} + 1")
  endif()
endforeach()

if(failures GREATER 0)
  message(FATAL_ERROR "${failures} of the rows above failed")
endif()
