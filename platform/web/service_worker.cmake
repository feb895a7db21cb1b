# Writes SITE/sw.js from SOURCE with its build named by a hash of the page's other files.
# Usage: cmake -DSITE=DIR -DSOURCE=sw.js -P service_worker.cmake
set(hashes "")
foreach(f index.html page.js style.css zorvik.js zorvik.wasm zorvik-mt.js zorvik-mt.wasm
        zorvik-mt.worker.js DejaVuSansMono.ttf)
    file(SHA256 ${SITE}/${f} h)
    string(APPEND hashes "${h}\n")
endforeach()
string(SHA256 build "${hashes}")
string(SUBSTRING ${build} 0 16 ZORVIK_BUILD)
configure_file(${SOURCE} ${SITE}/sw.js @ONLY)
