# The browser build: the whole program as one static page in its own folder (index.html,
# zorvik.js and zorvik.wasm, the font, the stylesheet, the page's script and its service
# worker), apart from the build tree, and the figures tool that the cross-build comparison
# runs in node.

# The folder to publish: nothing but the files the page loads (make web copies it to
# build-web/).
set(ZORVIK_WEB_SITE ${CMAKE_BINARY_DIR}/site)
file(MAKE_DIRECTORY ${ZORVIK_WEB_SITE})

# Waits suspend the program through ASYNCIFY; the file system is the page's storage,
# mounted before main by pre.js. The simulation stays on the calling thread. The
# upload's reader (app/web_upload.cpp) and the HTML report of a stored batch file
# (app/web_report.cpp, the shell's own) are called from the page between two waits.
set(ZORVIK_WEB_LINK
    -sASYNCIFY -sASYNCIFY_STACK_SIZE=65536 -sEXIT_RUNTIME -sALLOW_MEMORY_GROWTH
    -sMODULARIZE -sEXPORT_NAME=createZorvik -sENVIRONMENT=web -sINCOMING_MODULE_JS_API=[web,preRun,onExit,onAbort,print,printErr,locateFile,noInitialRun]
    -sEXPORTED_RUNTIME_METHODS=[FS,UTF8ToString,stringToUTF8,lengthBytesUTF8] -sEXPORTED_FUNCTIONS=[_main,_malloc,_free,_web_upload_columns,_web_upload_read,_web_upload_check_dat,_web_report_html]
    --pre-js ${CMAKE_SOURCE_DIR}/platform/web/pre.js)
add_executable(zorvik_web app/main.cpp platform/web/plat_web.cpp platform/web/nothreads.cpp
    app/web_upload.cpp app/web_report.cpp)
set_target_properties(zorvik_web PROPERTIES OUTPUT_NAME zorvik SUFFIX .js
    RUNTIME_OUTPUT_DIRECTORY ${ZORVIK_WEB_SITE}
    LINK_DEPENDS ${CMAKE_SOURCE_DIR}/platform/web/pre.js)
target_compile_options(zorvik_web PRIVATE ${ZORVIK_STRICT})
target_link_libraries(zorvik_web PRIVATE core plat_posix)
target_link_options(zorvik_web PRIVATE ${ZORVIK_WEB_LINK})

# The page's own files beside the program, and the font from fonts-dejavu-core.
set(ZORVIK_WEB_FONT /usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf)
set(page_files)
foreach(f index.html style.css page.js)
    add_custom_command(OUTPUT ${ZORVIK_WEB_SITE}/${f}
        COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/platform/web/${f} ${ZORVIK_WEB_SITE}/${f}
        DEPENDS ${CMAKE_SOURCE_DIR}/platform/web/${f})
    list(APPEND page_files ${ZORVIK_WEB_SITE}/${f})
endforeach()
add_custom_command(OUTPUT ${ZORVIK_WEB_SITE}/DejaVuSansMono.ttf
    COMMAND ${CMAKE_COMMAND} -E copy ${ZORVIK_WEB_FONT} ${ZORVIK_WEB_SITE}/DejaVuSansMono.ttf
    DEPENDS ${ZORVIK_WEB_FONT})
list(APPEND page_files ${ZORVIK_WEB_SITE}/DejaVuSansMono.ttf)
# The service worker names its cache after a hash of every other file, so that a new
# build replaces the cached files on the next visit.
add_custom_command(OUTPUT ${ZORVIK_WEB_SITE}/sw.js
    COMMAND ${CMAKE_COMMAND} -DSITE=${ZORVIK_WEB_SITE} -DSOURCE=${CMAKE_SOURCE_DIR}/platform/web/sw.js
        -P ${CMAKE_SOURCE_DIR}/platform/web/service_worker.cmake
    DEPENDS ${page_files} zorvik_web ${CMAKE_SOURCE_DIR}/platform/web/sw.js
        ${CMAKE_SOURCE_DIR}/platform/web/service_worker.cmake)
add_custom_target(web_page ALL DEPENDS ${page_files} ${ZORVIK_WEB_SITE}/sw.js)

# The same figures as the native build's zorvik_figures, printed in node.
add_executable(zorvik_figures tests/web/figures.cpp tests/fake_platform.cpp
    platform/web/nothreads.cpp)
set_target_properties(zorvik_figures PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tools)
target_include_directories(zorvik_figures PRIVATE ${CMAKE_SOURCE_DIR})
target_link_libraries(zorvik_figures PRIVATE core plat_posix)
target_link_options(zorvik_figures PRIVATE -sENVIRONMENT=node -sEXIT_RUNTIME -sALLOW_MEMORY_GROWTH
    -sNODERAWFS)
