# The Debian package of what install.cmake installs:
#   cpack --config build/default/CPackConfig.cmake -B build/package
# (or the `package` target) builds dangavilkiai_<version>_<arch>.deb, its
# dependencies read from the binary by dpkg-shlibdeps (Debian's dpkg-dev).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME dangavilkiai)
set(CPACK_PACKAGE_VENDOR "the dangavilkiai developers")
set(CPACK_PACKAGE_CONTACT "dangavilkiai developers <dangavilkiai@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "faithful player for an animated VGA graphics show")
# One control-file line per line (CPack does not wrap them).
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
    "Plays one fixed animated show made for a VGA PC (640 x 480, 16 colours,"
    "PC speaker, keyboard): night faces that blink under the stars, a saucer"
    "that beams up stick figures, a light burst and a rain of dashes. It plays"
    "in a window in real time with sound, or headless on a virtual clock,"
    "recorded to PNG frames, WAV, GIF or video, the same frames and samples on"
    "every run.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

# One package of everything, the Debian-only files (component debian) included.
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_COMPONENTS_ALL Unspecified debian)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# A player of an animated show and its recorder, installed in /usr/bin: the
# video section (games would have it in /usr/games).
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

include(CPack)
