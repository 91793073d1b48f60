# Links the fake USB and GPIO devices of support/ (the CH341A, the FTDI chip
# and the GPIO controller) into an executable (tests, benchmarks): their
# sources, the libraries whose headers they answer for, and the library
# calls wrapped so that the fakes answer them.
# Only the fakes of the back-ends this build has (PROG93_HAVE_...).
set(PROG93_FAKE_DEVICE_CALLS)
set(PROG93_FAKE_DEVICE_SOURCES)
set(PROG93_FAKE_DEVICE_LIBRARIES)
if(PROG93_HAVE_CH341A)
  list(APPEND PROG93_FAKE_DEVICE_CALLS
    libusb_init libusb_exit libusb_get_device_list libusb_free_device_list libusb_get_device_descriptor
    libusb_get_bus_number libusb_get_device_address libusb_open libusb_close libusb_set_auto_detach_kernel_driver
    libusb_claim_interface libusb_release_interface libusb_alloc_transfer libusb_free_transfer
    libusb_submit_transfer libusb_cancel_transfer libusb_handle_events_timeout_completed)
  list(APPEND PROG93_FAKE_DEVICE_SOURCES ${CMAKE_CURRENT_LIST_DIR}/fake_ch341a.cpp ${CMAKE_CURRENT_LIST_DIR}/ch341a_device.cpp)
  list(APPEND PROG93_FAKE_DEVICE_LIBRARIES PkgConfig::LIBUSB)
endif()
if(PROG93_HAVE_FTDI)
  list(APPEND PROG93_FAKE_DEVICE_CALLS
    ftdi_new ftdi_free ftdi_set_interface ftdi_usb_open_desc ftdi_usb_close ftdi_usb_reset ftdi_set_bitmode
    ftdi_tcioflush ftdi_write_data ftdi_read_data)
  list(APPEND PROG93_FAKE_DEVICE_SOURCES ${CMAKE_CURRENT_LIST_DIR}/fake_ftdi.cpp ${CMAKE_CURRENT_LIST_DIR}/ftdi_device.cpp)
  list(APPEND PROG93_FAKE_DEVICE_LIBRARIES PkgConfig::LIBFTDI1)
endif()
# Every file of the fake GPIO controller's libraries, whichever a build uses.
set(PROG93_FAKE_GPIOD_API_SOURCES ${CMAKE_CURRENT_LIST_DIR}/fake_gpiod_v1.cpp ${CMAKE_CURRENT_LIST_DIR}/fake_gpiod_v2.cpp)
# The GPIO controller answers the calls of the installed libgpiod: 1.x's
# are wrapped; 2.x's are defined by the fake itself, and an executable's own
# definitions come before those of a shared library.
if(PROG93_HAVE_GPIO)
  list(APPEND PROG93_FAKE_DEVICE_SOURCES ${CMAKE_CURRENT_LIST_DIR}/fake_gpiod.cpp)
  list(APPEND PROG93_FAKE_DEVICE_LIBRARIES PkgConfig::LIBGPIOD)
  if(LIBGPIOD_VERSION VERSION_LESS 2)
    list(APPEND PROG93_FAKE_DEVICE_CALLS
      gpiod_chip_open_lookup gpiod_chip_iter_new gpiod_chip_close gpiod_chip_num_lines gpiod_chip_get_line gpiod_line_is_used
      gpiod_line_consumer gpiod_line_request_bulk_output gpiod_line_request_bulk_input
      gpiod_line_request_bulk_input_flags gpiod_line_set_value_bulk gpiod_line_get_value_bulk gpiod_line_release_bulk)
    list(APPEND PROG93_FAKE_DEVICE_SOURCES ${CMAKE_CURRENT_LIST_DIR}/fake_gpiod_v1.cpp)
  else()
    list(APPEND PROG93_FAKE_DEVICE_SOURCES ${CMAKE_CURRENT_LIST_DIR}/fake_gpiod_v2.cpp)
  endif()
endif()
# The fakes of the back-ends this build left out, which no test program takes.
set(PROG93_LEFT_OUT_FAKE_SOURCES ${CMAKE_CURRENT_LIST_DIR}/fake_ch341a.cpp ${CMAKE_CURRENT_LIST_DIR}/ch341a_device.cpp
  ${CMAKE_CURRENT_LIST_DIR}/fake_ftdi.cpp ${CMAKE_CURRENT_LIST_DIR}/ftdi_device.cpp
  ${CMAKE_CURRENT_LIST_DIR}/fake_gpiod.cpp ${PROG93_FAKE_GPIOD_API_SOURCES})
if(PROG93_FAKE_DEVICE_SOURCES)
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
