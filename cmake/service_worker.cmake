# Writes SITE/service-worker.js from TEMPLATE: the list of the site's files and
# a digest of their names and contents, which names the worker's cache.
#   cmake -DSITE=... -DTEMPLATE=... -P service_worker.cmake
file(GLOB files RELATIVE ${SITE} ${SITE}/*)
list(REMOVE_ITEM files service-worker.js)
list(SORT files)
set(digest_input "")
set(quoted "")
foreach(file ${files})
    file(SHA256 ${SITE}/${file} hash)
    string(APPEND digest_input "${file} ${hash}\n")
    list(APPEND quoted "'${file}'")
endforeach()
string(SHA256 digest "${digest_input}")
string(SUBSTRING ${digest} 0 16 DV_SITE_DIGEST)
list(JOIN quoted ", " DV_SITE_FILES)
configure_file(${TEMPLATE} ${SITE}/service-worker.js @ONLY)
