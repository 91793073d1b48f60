# Links the fake devices of support/ into an executable (tests, benchmarks):
# their sources, the libraries whose headers they answer for, and the library
# calls wrapped so that the fakes answer them. A back-end whose device is
# faked at its library names its fake in tests/ports/<folder>/fake_device.cmake
# with prog93_fake_device; only the fakes of the back-ends this build has go
# into the executables.
set(PROG93_FAKE_SUPPORT_DIR ${CMAKE_CURRENT_LIST_DIR})
set(PROG93_FAKE_DEVICE_CALLS)
set(PROG93_FAKE_DEVICE_SOURCES)
set(PROG93_FAKE_DEVICE_LIBRARIES)
set(PROG93_LEFT_OUT_FAKE_SOURCES)
# Every file of the fake GPIO controller's libraries, whichever a build uses.
set(PROG93_FAKE_GPIOD_API_SOURCES ${CMAKE_CURRENT_LIST_DIR}/fake_gpiod_v1.cpp ${CMAKE_CURRENT_LIST_DIR}/fake_gpiod_v2.cpp)

# The libusb stand-in that every USB device's fake plugs its device into.
set(PROG93_FAKE_LIBUSB_SOURCES ${CMAKE_CURRENT_LIST_DIR}/fake_libusb.cpp)
set(PROG93_FAKE_LIBUSB_CALLS
  libusb_init libusb_exit libusb_get_device_list libusb_free_device_list libusb_get_device_descriptor
  libusb_get_bus_number libusb_get_device_address libusb_open libusb_close libusb_set_auto_detach_kernel_driver
  libusb_claim_interface libusb_release_interface libusb_alloc_transfer libusb_free_transfer
  libusb_submit_transfer libusb_cancel_transfer libusb_handle_events_timeout_completed)

# prog93_fake_device([LIBUSB] SOURCES files of support/... CALLS wrapped calls... LIBRARIES ...), in
# the fake_device.cmake of the back-end ${folder}; LIBUSB: its device is
# plugged into the libusb stand-in.
macro(prog93_fake_device)
  cmake_parse_arguments(fake "LIBUSB" "" "SOURCES;CALLS;LIBRARIES" ${ARGN})
  list(TRANSFORM fake_SOURCES PREPEND ${PROG93_FAKE_SUPPORT_DIR}/)
  if(fake_LIBUSB)
    list(APPEND fake_SOURCES ${PROG93_FAKE_LIBUSB_SOURCES})
    list(APPEND fake_CALLS ${PROG93_FAKE_LIBUSB_CALLS})
    list(APPEND fake_LIBRARIES PkgConfig::LIBUSB)
  endif()
  if(folder IN_LIST PROG93_PORTS_LEFT_OUT)
    list(APPEND PROG93_LEFT_OUT_FAKE_SOURCES ${fake_SOURCES})
  else()
    list(APPEND PROG93_FAKE_DEVICE_SOURCES ${fake_SOURCES})
    list(APPEND PROG93_FAKE_DEVICE_CALLS ${fake_CALLS})
    list(APPEND PROG93_FAKE_DEVICE_LIBRARIES ${fake_LIBRARIES})
  endif()
endmacro()
foreach(folder ${PROG93_PORT_BACKENDS})
  set(fake_device_file ${PROJECT_SOURCE_DIR}/tests/ports/${folder}/fake_device.cmake)
  if(EXISTS ${fake_device_file})
    include(${fake_device_file})
  endif()
endforeach()
foreach(list PROG93_FAKE_DEVICE_SOURCES PROG93_FAKE_DEVICE_CALLS PROG93_FAKE_DEVICE_LIBRARIES
    PROG93_LEFT_OUT_FAKE_SOURCES)
  list(REMOVE_DUPLICATES ${list})
endforeach()
# A fake that a back-end of this build takes is not left out with another.
if(PROG93_FAKE_DEVICE_SOURCES AND PROG93_LEFT_OUT_FAKE_SOURCES)
  list(REMOVE_ITEM PROG93_LEFT_OUT_FAKE_SOURCES ${PROG93_FAKE_DEVICE_SOURCES})
endif()

function(prog93_link_fake_devices target)
  list(TRANSFORM PROG93_FAKE_DEVICE_CALLS PREPEND "LINKER:--wrap=" OUTPUT_VARIABLE wraps)
  target_sources(${target} PRIVATE ${PROG93_FAKE_DEVICE_SOURCES})
  # Plain object code, so that a link-time-optimised link still finds the
  # wrappers when it resolves the wrapped calls.
  if(PROG93_FAKE_DEVICE_SOURCES)
    set_source_files_properties(${PROG93_FAKE_DEVICE_SOURCES} TARGET_DIRECTORY ${target} PROPERTIES
      COMPILE_OPTIONS -fno-lto)
  endif()
  target_link_libraries(${target} PRIVATE ${PROG93_FAKE_DEVICE_LIBRARIES})
  target_link_options(${target} PRIVATE ${wraps})
endfunction()
