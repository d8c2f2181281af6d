# What `cmake --install` puts in place, under the GNU directories: the player and
# its modules (video, window), its man page, desktop entry, icons, AppStream metainfo, bash completion and
# documentation. The Debian package (package.cmake) holds the same files.
include(GNUInstallDirs)

set(dv_dist ${CMAKE_SOURCE_DIR}/dist)
set(dv_dist_build ${CMAKE_BINARY_DIR}/dist)

# The man page and the Debian changelog go in gzipped, as Debian has them: without a
# name or time stamp, so the same source gives the same bytes.
find_program(DV_GZIP gzip REQUIRED)
set(dv_gzipped)
foreach(source ${dv_dist}/dangavilkiai.6 ${dv_dist}/debian/changelog)
    get_filename_component(name ${source} NAME)
    add_custom_command(OUTPUT ${dv_dist_build}/${name}.gz
        COMMAND ${CMAKE_COMMAND} -E copy ${source} ${dv_dist_build}/${name}
        COMMAND ${DV_GZIP} -9nf ${dv_dist_build}/${name}
        DEPENDS ${source}
        VERBATIM)
    list(APPEND dv_gzipped ${dv_dist_build}/${name}.gz)
endforeach()
add_custom_target(dv_gzipped_docs ALL DEPENDS ${dv_gzipped})
# Built with the player, so that a build of the player alone installs.
add_dependencies(dangavilkiai dv_gzipped_docs)

install(TARGETS dangavilkiai RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# Its modules, the video recorders and the window, loaded by the player from
# ../lib/ARCH/dangavilkiai beside its bin (dv_module_install_dir).
install(TARGETS dv_video_module dv_window_module LIBRARY DESTINATION ${dv_module_install_dir})
install(FILES ${dv_dist_build}/dangavilkiai.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES ${dv_dist}/dangavilkiai.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${dv_dist}/io.github.dangavilkiai.dangavilkiai.metainfo.xml
    DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${dv_dist}/bash-completion/dangavilkiai
    DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)

# The screen saver: where the X screen saver daemon looks for its programs and
# their settings, and the entry of desktops that list screen savers as
# applications.
configure_file(${dv_dist}/screensaver/dangavilkiai.in ${dv_dist_build}/screensaver/dangavilkiai @ONLY)
install(PROGRAMS ${dv_dist_build}/screensaver/dangavilkiai DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/xscreensaver)
install(FILES ${dv_dist}/screensaver/dangavilkiai.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/xscreensaver/config)
install(FILES ${dv_dist}/screensaver/dangavilkiai-screensaver.desktop
    DESTINATION ${CMAKE_INSTALL_DATADIR}/applications/screensavers RENAME dangavilkiai.desktop)

install(FILES ${dv_dist}/icons/dangavilkiai.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
file(GLOB dv_icon_sizes LIST_DIRECTORIES true RELATIVE ${dv_dist}/icons ${dv_dist}/icons/*x*)
foreach(size ${dv_icon_sizes})
    install(FILES ${dv_dist}/icons/${size}/dangavilkiai.png
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}/apps)
endforeach()

install(FILES ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(DIRECTORY ${CMAKE_SOURCE_DIR}/LICENSES DESTINATION ${CMAKE_INSTALL_DOCDIR})

# What only the Debian package holds (cmake --install leaves it out): the
# copyright file and the changelog.
install(FILES ${dv_dist}/debian/copyright ${dv_dist_build}/changelog.gz
    DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT debian EXCLUDE_FROM_ALL)

include(${CMAKE_CURRENT_LIST_DIR}/package.cmake)
