# mirvalo_add_test(<name> SOURCES <files...> LIBS <targets...> [LABELS <labels...>] [X_DISPLAY])
# Builds one QtTest executable and registers it with CTest. It runs on Qt's offscreen platform;
# with X_DISPLAY on an Xvfb display of its own instead, where fonts are laid out as on a desktop.
function(mirvalo_add_test name)
  cmake_parse_arguments(T "X_DISPLAY" "" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE Qt5::Test ${T_LIBS})
  if(T_X_DISPLAY)
    add_test(NAME ${name} COMMAND ${PROJECT_SOURCE_DIR}/scripts/with-xvfb.sh $<TARGET_FILE:${name}>)
    set(platform xcb)
  else()
    add_test(NAME ${name} COMMAND ${name})
    set(platform offscreen)
  endif()
  set_tests_properties(${name} PROPERTIES
    LABELS "${T_LABELS}"
    SKIP_RETURN_CODE 77
    ENVIRONMENT "QT_QPA_PLATFORM=${platform}")
endfunction()
