# Device tests run inside a small qemu VM (scripts/vm/run-in-vm.sh): only
# there do real evdev and uinput devices exist. The test executables are built
# as usual but registered with CTest through the VM only, never on the host.
#
# mirvalo_add_vm_test_executable(<name> SOURCES <files...> LIBS <targets...>
#                                [LABELS <labels...>] [USER <user>] [ARGS <args...>])
#   Builds the QtTest executable <name> (linked with Qt5::Test and LIBS) and
#   registers it as test <name> in the VM.
#
# mirvalo_add_vm_test(<name> <target> [USER <user>] [LABELS <labels...>] [ARGS] <args...>)
#   Registers test <name>: $<TARGET_FILE:target> args... run in the VM, in the
#   current binary dir, as root or as USER (no supplementary groups, so device
#   nodes refuse it). For a second registration of one executable, e.g. once
#   as root and once as nobody.
#
# Every VM test carries the label "vm" (skip them with `ctest -LE vm`), may
# take 600 s, and counts as skipped on exit code 77 (no uinput, or qemu not
# installed). The fixture test mirvalo_vm_image builds the VM image once before
# them; its first run downloads Debian's kernel.
#
# One VM at a time (the resource lock mirvalo_vm): under software emulation a
# VM keeps about one core busy, and two would starve each other's timing. Host
# tests wait on servers and timers far more than they compute, so they run
# beside it with `ctest -j`. The VM tests come first in CTest's order (COST):
# they are the longest chain, and a free lock then never waits for a slot.
include_guard(GLOBAL)

set(MIRVALO_VM_RUNNER "${CMAKE_CURRENT_LIST_DIR}/../scripts/vm/run-in-vm.sh")
get_filename_component(MIRVALO_VM_RUNNER "${MIRVALO_VM_RUNNER}" ABSOLUTE)
get_filename_component(MIRVALO_VM_IMAGE_BUILDER "${CMAKE_CURRENT_LIST_DIR}/../scripts/vm/build-image.sh" ABSOLUTE)

function(_mirvalo_vm_image_fixture)
  get_property(done GLOBAL PROPERTY MIRVALO_VM_IMAGE_FIXTURE)
  if(done)
    return()
  endif()
  set_property(GLOBAL PROPERTY MIRVALO_VM_IMAGE_FIXTURE TRUE)
  add_test(NAME mirvalo_vm_image COMMAND ${MIRVALO_VM_IMAGE_BUILDER})
  set_tests_properties(mirvalo_vm_image PROPERTIES
    LABELS vm
    FIXTURES_SETUP mirvalo_vm_image
    TIMEOUT 600)
endfunction()

function(mirvalo_add_vm_test name target)
  cmake_parse_arguments(VM "" "USER" "LABELS;ARGS" ${ARGN})
  set(runner_options)
  if(VM_USER)
    list(APPEND runner_options --user ${VM_USER})
  endif()
  set(labels vm ${VM_LABELS})
  _mirvalo_vm_image_fixture()
  add_test(NAME ${name}
    COMMAND ${MIRVALO_VM_RUNNER} ${runner_options} -- $<TARGET_FILE:${target}>
            ${VM_ARGS} ${VM_UNPARSED_ARGUMENTS})
  set_tests_properties(${name} PROPERTIES
    LABELS "${labels}"
    RESOURCE_LOCK mirvalo_vm
    COST 1000
    TIMEOUT 600
    SKIP_RETURN_CODE 77
    FIXTURES_REQUIRED mirvalo_vm_image)
endfunction()

function(mirvalo_add_vm_test_executable name)
  cmake_parse_arguments(T "" "USER" "SOURCES;LIBS;LABELS;ARGS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE Qt5::Test ${T_LIBS})
  set(options)
  if(T_USER)
    list(APPEND options USER ${T_USER})
  endif()
  mirvalo_add_vm_test(${name} ${name} ${options} LABELS ${T_LABELS} ARGS ${T_ARGS})
endfunction()
