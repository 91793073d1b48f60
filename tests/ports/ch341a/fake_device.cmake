# The CH341A, a device model on the libusb stand-in.
prog93_fake_device(LIBUSB SOURCES fake_ch341a.cpp ch341a_device.cpp)
