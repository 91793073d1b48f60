# The GPIO controller answers the calls of the installed libgpiod: 1.x's
# are wrapped; 2.x's are defined by the fake itself, and an executable's own
# definitions come before those of a shared library.
if(LIBGPIOD_VERSION VERSION_LESS 2)
  prog93_fake_device(SOURCES fake_gpiod.cpp fake_gpiod_v1.cpp
    CALLS gpiod_chip_open_lookup gpiod_chip_iter_new gpiod_chip_close gpiod_chip_num_lines gpiod_chip_get_line
      gpiod_line_is_used gpiod_line_consumer gpiod_line_request_bulk_output gpiod_line_request_bulk_input
      gpiod_line_request_bulk_input_flags gpiod_line_set_value_bulk gpiod_line_get_value_bulk gpiod_line_release_bulk
    LIBRARIES PkgConfig::LIBGPIOD)
else()
  prog93_fake_device(SOURCES fake_gpiod.cpp fake_gpiod_v2.cpp LIBRARIES PkgConfig::LIBGPIOD)
endif()
