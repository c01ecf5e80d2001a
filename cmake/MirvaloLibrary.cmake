# mirvalo_library(<name> <sources...> [PUBLIC <libraries...>] [PRIVATE <libraries...>])
#
# One folder's static library, as the README's code map has it. Includes name their folder
# ("mount/stop/motionguard.h"), and the library exposes only its own folder's headers under
# that name: from an include root of its own in the build tree, where the folder holds links to
# its headers and nothing else (no subfolder, no other folder). A folder thus reaches another's
# headers only by linking that library: PUBLIC where its own headers include them, PRIVATE
# otherwise, so an include the code map does not allow fails to build.
function(mirvalo_library name)
  cmake_parse_arguments(L "" "" "PUBLIC;PRIVATE" ${ARGN})
  add_library(${name} STATIC ${L_UNPARSED_ARGUMENTS})

  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  set(root ${PROJECT_BINARY_DIR}/include/${name})
  # Made afresh at every configure, so a removed or renamed header leaves no link behind.
  file(REMOVE_RECURSE ${root})
  file(MAKE_DIRECTORY ${root}/${folder})
  # A header added later appears at the next build, without editing this folder's list.
  file(GLOB headers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  foreach(header IN LISTS headers)
    get_filename_component(header_name ${header} NAME)
    file(CREATE_LINK ${header} ${root}/${folder}/${header_name} SYMBOLIC)
  endforeach()

  target_include_directories(${name} PUBLIC ${root})
  target_link_libraries(${name} PUBLIC ${L_PUBLIC} PRIVATE ${L_PRIVATE})
endfunction()
