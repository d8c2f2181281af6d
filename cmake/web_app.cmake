# The page as an app: its web app manifest and icons next to it in the site
# folder, and a service worker that keeps the site's files for playing offline.
# The worker's cache is named after a digest of the built files, so every build
# that changes a file replaces the cache of the one before.
set(dv_site ${CMAKE_BINARY_DIR}/site)
configure_file(${CMAKE_SOURCE_DIR}/web/dangavilkiai.webmanifest ${dv_site}/dangavilkiai.webmanifest COPYONLY)
configure_file(${CMAKE_SOURCE_DIR}/dist/icons/dangavilkiai.svg ${dv_site}/icon.svg COPYONLY)
configure_file(${CMAKE_SOURCE_DIR}/dist/icons/256x256/dangavilkiai.png ${dv_site}/icon-256.png COPYONLY)

file(GLOB dv_site_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/web/*.html ${CMAKE_SOURCE_DIR}/web/*.js
    ${CMAKE_SOURCE_DIR}/web/*.css ${CMAKE_SOURCE_DIR}/web/*.svg)
add_custom_command(OUTPUT ${dv_site}/service-worker.js
    COMMAND ${CMAKE_COMMAND} -DSITE=${dv_site} -DTEMPLATE=${CMAKE_SOURCE_DIR}/web/service-worker.js.in
        -P ${CMAKE_CURRENT_LIST_DIR}/service_worker.cmake
    DEPENDS dangavilkiai_web ${dv_site_sources} ${CMAKE_SOURCE_DIR}/web/service-worker.js.in
        ${CMAKE_SOURCE_DIR}/web/dangavilkiai.webmanifest ${CMAKE_SOURCE_DIR}/dist/icons/dangavilkiai.svg
        ${CMAKE_CURRENT_LIST_DIR}/service_worker.cmake
    VERBATIM)
add_custom_target(dv_service_worker ALL DEPENDS ${dv_site}/service-worker.js)
