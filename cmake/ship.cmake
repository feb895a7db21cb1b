# Installing and packaging: the program and its manual page (make install), and a
# Debian package with a copyright file whose dependencies come from dpkg-shlibdeps.

# Debian keeps manual pages compressed; -n leaves the name and time out, so the
# package's bytes do not change from one build to the next.
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/zorvik.1.gz
    COMMAND gzip -9 -n -c ${CMAKE_SOURCE_DIR}/docs/zorvik.1 > ${CMAKE_BINARY_DIR}/zorvik.1.gz
    DEPENDS ${CMAKE_SOURCE_DIR}/docs/zorvik.1 VERBATIM)
add_custom_target(manual ALL DEPENDS ${CMAKE_BINARY_DIR}/zorvik.1.gz)
# A native package's history, in Debian's changelog format, compressed the same way.
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/changelog.gz
    COMMAND gzip -9 -n -c ${CMAKE_SOURCE_DIR}/docs/changelog > ${CMAKE_BINARY_DIR}/changelog.gz
    DEPENDS ${CMAKE_SOURCE_DIR}/docs/changelog VERBATIM)
add_custom_target(changelog ALL DEPENDS ${CMAKE_BINARY_DIR}/changelog.gz)

include(GNUInstallDirs)
# A read-only global offset table, resolved at start, as Debian links its programs.
target_link_options(zorvik PRIVATE -Wl,-z,relro -Wl,-z,now)
install(TARGETS zorvik RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT program)
# strip keeps the compiler's .comment notes, which nothing reads at run time.
install(CODE "execute_process(COMMAND ${CMAKE_OBJCOPY} --remove-section=.comment
    \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/zorvik\")"
    COMPONENT program)
install(FILES ${CMAKE_BINARY_DIR}/zorvik.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1
    COMPONENT program)
# Where bash-completion loads a command's completion on first use: under /usr/share for
# the package, under /usr/local/share (in XDG_DATA_DIRS) for the default make install.
install(FILES ${CMAKE_SOURCE_DIR}/docs/zorvik.bash-completion
    DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME zorvik
    COMPONENT program)
install(FILES ${CMAKE_SOURCE_DIR}/docs/copyright ${CMAKE_BINARY_DIR}/changelog.gz
    DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT package)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zorvik)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
# The maintainer of the package and of docs/changelog; a distributor sets their own.
set(ZORVIK_MAINTAINER "ZORVIK developers <zorvik@example.org>" CACHE STRING
    "Maintainer field of the Debian package")
set(CPACK_PACKAGE_CONTACT "${ZORVIK_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "process-capability training tool on an 80x25 text screen")
# CPack puts one blank before each line of the long description; Debian keeps each line
# within 80 characters.
set(CPACK_PACKAGE_DESCRIPTION "Cp, Cpk and Cpm on a fill-in worksheet, an approximate lower \
confidence\nbound on Cpm and its Monte-Carlo check, and the analysis of a sample typed\n\
in or replayed from a batch file, with a detailed report; --report writes\n\
the report without the screen.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION math)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)
include(CPack)

if(ZORVIK_TESTS)
    find_program(GROFF groff)
    if(GROFF)
        add_test(NAME manual_page COMMAND sh ${CMAKE_SOURCE_DIR}/tests/package/manual_test.sh
            ${CMAKE_SOURCE_DIR}/docs/zorvik.1)
        set_tests_properties(manual_page PROPERTIES LABELS package)
    endif()
    find_program(BASH bash)
    if(BASH)
        add_test(NAME completion COMMAND ${BASH} ${CMAKE_SOURCE_DIR}/tests/package/completion_test.sh
            ${CMAKE_SOURCE_DIR}/docs/zorvik.bash-completion $<TARGET_FILE:zorvik>)
        set_tests_properties(completion PROPERTIES LABELS package)
    endif()
    add_test(NAME install COMMAND sh ${CMAKE_SOURCE_DIR}/tests/package/install_test.sh
        ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR})
    set_tests_properties(install PROPERTIES LABELS package)
    find_program(DPKG_DEB dpkg-deb)
    find_program(DPKG_SHLIBDEPS dpkg-shlibdeps)
    if(DPKG_DEB AND DPKG_SHLIBDEPS)
        add_test(NAME package COMMAND sh ${CMAKE_SOURCE_DIR}/tests/package/package_test.sh
            ${CMAKE_BINARY_DIR} ${PROJECT_VERSION})
        # cpack rebuilds its staging directory: one package test at a time per build.
        set_tests_properties(package PROPERTIES LABELS package RUN_SERIAL TRUE TIMEOUT 300)
        find_program(LINTIAN lintian)
        if(LINTIAN)
            add_test(NAME lintian COMMAND sh ${CMAKE_SOURCE_DIR}/tests/package/lintian_test.sh
                ${CMAKE_BINARY_DIR})
            set_tests_properties(lintian PROPERTIES LABELS package RUN_SERIAL TRUE TIMEOUT 300)
        endif()
    endif()
endif()

# Pictures of the screens for the documentation, drawn by the program code itself on the
# headless platform; a test keeps the checked-in ones from going stale.
add_executable(zorvik_screens tools/screens.cpp)
target_link_libraries(zorvik_screens PRIVATE core fake_platform plat_posix m)
target_compile_definitions(zorvik_screens PRIVATE ZORVIK_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
add_custom_target(screens COMMAND zorvik_screens ${CMAKE_SOURCE_DIR}/docs/screens
    DEPENDS zorvik_screens)
if(ZORVIK_TESTS)
    add_test(NAME screen_pictures COMMAND zorvik_screens --check ${CMAKE_SOURCE_DIR}/docs/screens)
    set_tests_properties(screen_pictures PROPERTIES LABELS docs)
endif()

# The accuracy of the bound's arithmetic and of its chi-square model against exact
# quantiles (Boost.Math), as the README quotes it: build/zorvik_accuracy.
add_executable(zorvik_accuracy tools/accuracy.cpp)
target_link_libraries(zorvik_accuracy PRIVATE core m)
