# The Debian package, made by CPack from whatever `cmake --install` puts under the prefix, so
# that everything installed ships without a list of its own here. scripts/package builds it.

# The maintainer scripts: the same one twice, run after the rule has come or gone.
function(velmor8_maintainer_script name on_actions)
  set(VELMOR8_SCRIPT_NAME ${name})
  set(VELMOR8_APPLY_ON ${on_actions})
  configure_file(apply_udev_rules.sh.in debian/${name} @ONLY
                 FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                  WORLD_READ WORLD_EXECUTE)
endfunction()
# Installed or upgraded (or an upgrade or removal undone): the rule is there.
velmor8_maintainer_script(postinst "configure|abort-upgrade|abort-remove|abort-deconfigure")
# Removed (or an install undone): the rule is gone. An upgrade leaves it to the new postinst.
velmor8_maintainer_script(postrm "remove|abort-install")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME velmor8)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_CONTACT "${VELMOR8_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "control program for the Velmor8 DAC evaluation board")
# The long description; CPack puts the summary above it and lays it out as Debian wants.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Velmor8 sets up the eight-channel audio DAC of a Velmor8 evaluation board over
USB: volume trims with lock groups, automute, polarity, the input, serial
format, filter, DPLL, dither, remapping and volume settings, presets and direct
register access. It streams WAV playlists or a test tone to the board at 44.1
to 192 kHz, and it writes and verifies new firmware in the boot EEPROM of the
board's EZ-USB FX2 bridge.

A demo mode runs the program on an emulated board, without hardware. The
package sets up access to the board for the user at the computer's seat.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${VELMOR8_HOMEPAGE}")
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
# The libraries the programs link come from dpkg-shlibdeps. What they load at run time
# cannot be read from them: Qt's platform plugins (without them no window opens), and, as
# recommendations, the font the windows are laid out for and the opener of the help pages.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-wine, xdg-utils")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
    ${CMAKE_CURRENT_BINARY_DIR}/debian/postinst ${CMAKE_CURRENT_BINARY_DIR}/debian/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
