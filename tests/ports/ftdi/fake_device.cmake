# The FT232H, FT2232H and FT4232H, behind the libftdi1 stand-in.
prog93_fake_device(SOURCES fake_ftdi.cpp ftdi_device.cpp
  CALLS ftdi_new ftdi_free ftdi_set_interface ftdi_usb_open_desc ftdi_usb_close ftdi_usb_reset ftdi_set_bitmode
    ftdi_tcioflush ftdi_write_data ftdi_read_data
  LIBRARIES PkgConfig::LIBFTDI1)
