# The browser build: the whole program as one static page in its own folder (index.html,
# the program twice, the font, the stylesheet, the page's script and its service worker),
# apart from the build tree, and the figures tool that the cross-build comparison runs in
# node.
#
# The program comes in two builds from the same sources. zorvik.js runs on the page's
# thread, its waits suspended through ASYNCIFY, the simulation on that one thread: the
# page falls back to it where the page cannot be cross-origin isolated. zorvik-mt.js
# runs in a worker of its own with the simulation and the fits on a pool of workers
# (pthreads over shared memory); objects linked into it must be compiled with -pthread,
# so it is a second build tree (ZORVIK_WEB_THREADS), driven from this one.

# The folder to publish: nothing but the files the page loads (make web copies it to
# build-web/). The threaded tree writes its program into the same folder.
if(NOT ZORVIK_WEB_SITE)
    set(ZORVIK_WEB_SITE ${CMAKE_BINARY_DIR}/site)
endif()
file(MAKE_DIRECTORY ${ZORVIK_WEB_SITE})

# The file system is the page's storage, mounted before main by pre.js on the page's
# thread. The upload's reader (app/web_upload.cpp) and the HTML report of a stored batch
# file (app/web_report.cpp, the shell's own) are the page's jobs (app/web_job.h).
set(ZORVIK_WEB_LINK
    -sEXIT_RUNTIME -sALLOW_MEMORY_GROWTH
    -sMODULARIZE -sEXPORT_NAME=createZorvik -sINCOMING_MODULE_JS_API=[web,preRun,onExit,onAbort,print,printErr,locateFile,noInitialRun]
    -sEXPORTED_RUNTIME_METHODS=[FS,UTF8ToString,stringToUTF8,lengthBytesUTF8] -sEXPORTED_FUNCTIONS=[_main,_malloc,_free,_web_upload_start,_web_upload_answer,_web_upload_stored,_web_upload_stored_size,_web_report_start,_web_report_page]
    --pre-js ${CMAKE_SOURCE_DIR}/platform/web/pre.js)
if(ZORVIK_WEB_THREADS)
    # main runs in a worker (PROXY_TO_PTHREAD) and blocks there on its keys; the file
    # system's calls go to the page's thread, where the storage is. The workers of the
    # pool (as many as the cores, at most 16, one of them main's, and one each for the
    # page's two jobs, the HTML report and the upload's reader) are loaded before main
    # starts, so that a simulation's first run finds them ready. main's stack is the
    # one-thread build's.
    list(APPEND ZORVIK_WEB_LINK -sPROXY_TO_PTHREAD -sENVIRONMENT=web,worker
        "-sPTHREAD_POOL_SIZE=Math.min(Math.max(navigator.hardwareConcurrency||1,2),16)+2"
        -sDEFAULT_PTHREAD_STACK_SIZE=5242880 -sMAXIMUM_MEMORY=1073741824)
    set(web_program zorvik-mt)
else()
    # Waits suspend the program through ASYNCIFY; the simulation stays on the calling
    # thread.
    list(APPEND ZORVIK_WEB_LINK -sASYNCIFY -sASYNCIFY_STACK_SIZE=65536 -sENVIRONMENT=web)
    set(web_program zorvik)
endif()
add_executable(zorvik_web app/main.cpp platform/web/plat_web.cpp platform/web/thread_name.cpp
    app/web_upload.cpp app/web_report.cpp)
set_target_properties(zorvik_web PROPERTIES OUTPUT_NAME ${web_program} SUFFIX .js
    RUNTIME_OUTPUT_DIRECTORY ${ZORVIK_WEB_SITE}
    LINK_DEPENDS ${CMAKE_SOURCE_DIR}/platform/web/pre.js)
# The page's calls (EM_ASM) name their arguments $0, $1, ...
target_compile_options(zorvik_web PRIVATE ${ZORVIK_STRICT} -Wno-dollar-in-identifier-extension)
target_link_libraries(zorvik_web PRIVATE core plat_posix)
target_link_options(zorvik_web PRIVATE ${ZORVIK_WEB_LINK})

# The same figures as the native build's zorvik_figures, printed in node.
add_executable(zorvik_figures tests/web/figures.cpp tests/fake_platform.cpp platform/web/thread_name.cpp)
set_target_properties(zorvik_figures PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tools)
target_include_directories(zorvik_figures PRIVATE ${CMAKE_SOURCE_DIR})
target_link_libraries(zorvik_figures PRIVATE core plat_posix)
target_link_options(zorvik_figures PRIVATE -sENVIRONMENT=node -sEXIT_RUNTIME -sALLOW_MEMORY_GROWTH
    -sNODERAWFS)
if(ZORVIK_WEB_THREADS)
    # The pool's workers are started as the figures ask for them.
    target_link_options(zorvik_figures PRIVATE -sPROXY_TO_PTHREAD -sMAXIMUM_MEMORY=1073741824)
    return()
endif()

# The threaded program, from a second tree of the same sources.
include(ExternalProject)
ExternalProject_Add(zorvik_threads
    SOURCE_DIR ${CMAKE_SOURCE_DIR}
    BINARY_DIR ${CMAKE_BINARY_DIR}/threads
    CMAKE_ARGS -DCMAKE_TOOLCHAIN_FILE=${CMAKE_TOOLCHAIN_FILE} -DCMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE}
        -DZORVIK_WEB_THREADS=ON -DZORVIK_WEB_SITE=${ZORVIK_WEB_SITE}
    BUILD_ALWAYS ON
    INSTALL_COMMAND ""
    BUILD_BYPRODUCTS ${ZORVIK_WEB_SITE}/zorvik-mt.js ${ZORVIK_WEB_SITE}/zorvik-mt.wasm
        ${ZORVIK_WEB_SITE}/zorvik-mt.worker.js)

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
# build replaces the cached files on the next visit. It is written on every build: the
# threaded tree's files change without this tree knowing.
add_custom_target(web_page ALL
    COMMAND ${CMAKE_COMMAND} -DSITE=${ZORVIK_WEB_SITE} -DSOURCE=${CMAKE_SOURCE_DIR}/platform/web/sw.js
        -P ${CMAKE_SOURCE_DIR}/platform/web/service_worker.cmake
    DEPENDS ${page_files} zorvik_web zorvik_threads ${CMAKE_SOURCE_DIR}/platform/web/sw.js
        ${CMAKE_SOURCE_DIR}/platform/web/service_worker.cmake
    BYPRODUCTS ${ZORVIK_WEB_SITE}/sw.js)
