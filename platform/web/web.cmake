# The browser build: the whole program as one static page in the build folder (index.html,
# zorvik.js and zorvik.wasm, the font, the stylesheet and the page's script), and the
# figures tool that the cross-build comparison runs in node.

# Waits suspend the program through ASYNCIFY; the file system is the page's storage
# (IDBFS), mounted before main by pre.js. The simulation stays on the calling thread.
set(ZORVIK_WEB_LINK
    -sASYNCIFY -sASYNCIFY_STACK_SIZE=65536 -sEXIT_RUNTIME -sALLOW_MEMORY_GROWTH
    -sMODULARIZE -sEXPORT_NAME=createZorvik -sENVIRONMENT=web -sINCOMING_MODULE_JS_API=[web,preRun,onExit,onAbort,print,printErr,locateFile,noInitialRun]
    -sEXPORTED_RUNTIME_METHODS=[FS] -lidbfs.js
    --pre-js ${CMAKE_SOURCE_DIR}/platform/web/pre.js)
add_executable(zorvik_web app/main.cpp platform/web/plat_web.cpp platform/web/nothreads.cpp)
set_target_properties(zorvik_web PROPERTIES OUTPUT_NAME zorvik SUFFIX .js
    LINK_DEPENDS ${CMAKE_SOURCE_DIR}/platform/web/pre.js)
target_compile_options(zorvik_web PRIVATE ${ZORVIK_STRICT})
target_link_libraries(zorvik_web PRIVATE core plat_posix)
target_link_options(zorvik_web PRIVATE ${ZORVIK_WEB_LINK})

# The page's own files beside the program, and the font from fonts-dejavu-core.
set(ZORVIK_WEB_FONT /usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf)
set(page_files)
foreach(f index.html style.css page.js)
    add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/${f}
        COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/platform/web/${f} ${CMAKE_BINARY_DIR}/${f}
        DEPENDS ${CMAKE_SOURCE_DIR}/platform/web/${f})
    list(APPEND page_files ${CMAKE_BINARY_DIR}/${f})
endforeach()
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/DejaVuSansMono.ttf
    COMMAND ${CMAKE_COMMAND} -E copy ${ZORVIK_WEB_FONT} ${CMAKE_BINARY_DIR}/DejaVuSansMono.ttf
    DEPENDS ${ZORVIK_WEB_FONT})
add_custom_target(web_page ALL DEPENDS ${page_files} ${CMAKE_BINARY_DIR}/DejaVuSansMono.ttf)

# The same figures as the native build's zorvik_figures, printed in node.
add_executable(zorvik_figures tests/web/figures.cpp tests/fake_platform.cpp
    platform/web/nothreads.cpp)
set_target_properties(zorvik_figures PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tools)
target_include_directories(zorvik_figures PRIVATE ${CMAKE_SOURCE_DIR})
target_link_libraries(zorvik_figures PRIVATE core plat_posix)
target_link_options(zorvik_figures PRIVATE -sENVIRONMENT=node -sEXIT_RUNTIME -sALLOW_MEMORY_GROWTH
    -sNODERAWFS)
