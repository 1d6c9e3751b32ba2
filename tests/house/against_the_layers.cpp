// A file of the emulated bus that reaches for the board link, which sim/ does not link: built
// only by the test layers_stop_an_include_against_them, which expects the compiler to refuse
// it. If it ever compiles, the layers no longer hold.
#include "link/usb_device.h"
