# Shared build settings and helpers for every FinoraCenter target.

set(FINORA_PCH_CORE ${CMAKE_SOURCE_DIR}/cmake/pch_core.h)
set(FINORA_PCH_WIDGETS ${CMAKE_SOURCE_DIR}/cmake/pch_widgets.h)
set(FINORA_PCH_TEST ${CMAKE_SOURCE_DIR}/cmake/pch_test.h)

# lld links the many test programs several times faster than the default linker (scripts/setup
# installs it); without it the default linker is used.
include(CheckLinkerFlag)
check_linker_flag(CXX -fuse-ld=lld FINORA_HAVE_LLD)
if(FINORA_HAVE_LLD)
    add_link_options(-fuse-ld=lld)
endif()

# The runtime folder of the test runs: only its owner may enter it, as Qt expects.
set(FINORA_TEST_RUNTIME_DIR ${CMAKE_BINARY_DIR}/test-runtime)
file(MAKE_DIRECTORY ${FINORA_TEST_RUNTIME_DIR})
file(CHMOD ${FINORA_TEST_RUNTIME_DIR} DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)

add_library(finora_options INTERFACE)
target_compile_options(finora_options INTERFACE -Wall -Wextra)
if(FINORA_WARNINGS_AS_ERRORS)
    target_compile_options(finora_options INTERFACE -Werror)
endif()
# The tests' own code is compiled without optimisation: it is a third of the build, dominated by
# instantiating and generating code that runs once; the code under test keeps the build's level.
add_library(finora_test_options INTERFACE)
target_compile_options(finora_test_options INTERFACE -O0)

# How much longer than in the plain build a test may take before it counts as hung. The sanitizers
# shadow every allocation: a test that allocates large pictures page after page runs 20-40 times
# slower than plain, and on a machine busy with other test programs (four to a core) some take 15 times
# their quiet time. The limits only end tests that hang; no test waits for them.
set(FINORA_TEST_TIME_FACTOR 1)
if(FINORA_SANITIZE)
    target_compile_options(finora_options INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer
                                                    -fno-sanitize-recover=undefined)
    target_link_options(finora_options INTERFACE -fsanitize=address,undefined)
    set(FINORA_TEST_TIME_FACTOR 3)
    # The tests' own code is checked by the address sanitizer only. The undefined-behaviour checks
    # (a check and a source location at every access, conversion and call) made a test source's
    # compilation 1.5 times as long and its object three times as large, while what they check there is
    # mostly the test's own arithmetic: the code under test is compiled in its libraries with both
    # sanitizers (an inline function of a library's header that a test calls may be the test's
    # unchecked copy), and the test programs link both runtimes.
    target_compile_options(finora_test_options INTERFACE -fno-sanitize=undefined)
endif()

# finora_unity_build(<target>)
# Compiles the target's sources sixteen to a translation unit. Most of a library source's time goes into
# what every source repeats: loading the precompiled header and generating the inline code of Qt's and
# the standard library's templates it uses; together they do that once. Names local to a source
# (anonymous namespace) must therefore differ from those of the other sources of its library.
set(FINORA_UNITY_BATCH_SIZE 16)
function(finora_unity_build target)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${FINORA_UNITY_BATCH_SIZE})
endfunction()

# finora_add_library(<target> <STATIC|SHARED|OBJECT> [PCH core|widgets|none] [SOURCES ...])
# Without SOURCES every *.cpp and *.h of the calling folder (not its sub-folders) belongs to the target.
function(finora_add_library target kind)
    cmake_parse_arguments(ARG "" "PCH" "SOURCES" ${ARGN})
    if(NOT ARG_SOURCES)
        file(GLOB ARG_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
    endif()
    add_library(${target} ${kind} ${ARG_SOURCES})
    # Ninja runs moc again only for headers it has seen before. When the glob brings a new one, the
    # stamp of the target's moc step is removed so that the step runs and picks it up.
    set(source_list_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_sources.txt)
    string(JOIN "\n" source_list ${ARG_SOURCES})
    set(previous_source_list "")
    if(EXISTS ${source_list_file})
        file(READ ${source_list_file} previous_source_list)
    endif()
    if(NOT previous_source_list STREQUAL source_list)
        file(WRITE ${source_list_file} "${source_list}")
        file(REMOVE ${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/timestamp)
    endif()
    target_link_libraries(${target} PRIVATE finora_options)
    target_include_directories(${target} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
    finora_unity_build(${target})
    if(ARG_PCH STREQUAL "widgets")
        target_precompile_headers(${target} PRIVATE ${FINORA_PCH_WIDGETS})
    elseif(NOT ARG_PCH STREQUAL "none")
        target_precompile_headers(${target} PRIVATE ${FINORA_PCH_CORE})
    endif()
    if(kind STREQUAL "SHARED")
        set_target_properties(${target} PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
    endif()
endfunction()

# A shared library that the tax-return program loads exports its own boundary only: the standard
# library's and Qt's code and type information that it makes for itself stay inside
# (cmake/library-exports.map; the print engine has a map of its own).
function(finora_keep_foreign_symbols_inside target)
    set(map ${CMAKE_SOURCE_DIR}/cmake/library-exports.map)
    target_link_options(${target} PRIVATE -Wl,--version-script=${map})
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${map})
endfunction()

# Every test source includes its own "tst_x.moc" at the end. moc runs on it directly: the automatic
# moc step costs a few seconds per program (the compiler's macro list, a scan of every source, an
# empty file to compile), which over a hundred test programs was a tenth of the build. Only a test
# whose extra sources declare their own QObject classes keeps the automatic step.
function(finora_test_moc test_target test_source extra_sources)
    foreach(extra_source ${extra_sources})
        file(STRINGS ${extra_source} object_lines REGEX "Q_OBJECT|Q_GADGET")
        if(object_lines)
            # The file the automatic step makes holds only the extra sources' moc code: it is
            # compiled without the large precompiled header.
            set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/${test_target}_autogen/mocs_compilation.cpp
                                        PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
            return()
        endif()
    endforeach()
    set_target_properties(${test_target} PROPERTIES AUTOMOC OFF)
    get_filename_component(test_name ${test_source} NAME_WE)
    set(moc_dir ${CMAKE_CURRENT_BINARY_DIR}/${test_target}_moc)
    set(moc_file ${moc_dir}/${test_name}.moc)
    set(includes "$<TARGET_PROPERTY:${test_target},INCLUDE_DIRECTORIES>")
    set(definitions "$<TARGET_PROPERTY:${test_target},COMPILE_DEFINITIONS>")
    add_custom_command(OUTPUT ${moc_file}
                       COMMAND Qt6::moc "$<$<BOOL:${includes}>:-I$<JOIN:${includes},;-I>>"
                               "$<$<BOOL:${definitions}>:-D$<JOIN:${definitions},;-D>>" ${test_source} -o ${moc_file}
                       DEPENDS ${test_source} Qt6::moc
                       COMMENT "moc ${test_name}.cpp"
                       COMMAND_EXPAND_LISTS VERBATIM)
    target_sources(${test_target} PRIVATE ${moc_file})
    target_include_directories(${test_target} PRIVATE ${moc_dir})
endfunction()

# finora_test_environment(<variable> <labels>)
# Sets the variable to the environment every test runs in: the offscreen platform, the runtime folder
# of the test runs, the build's plug-in folder, the sanitizers' options and the web engine's switches.
function(finora_test_environment variable labels)
    # intercept_tls_get_addr=0: GCC 12's runtime takes a loaded module's thread-local block that starts
    # 16 bytes into a page for one of an old C library and reads a garbage range from before it; the
    # leak check at exit then dies on it now and then (testsupport/leakcheck/tlsatexit.cpp). The C
    # library takes these blocks from the heap, so the leak check finds them without the guess.
    set(asan_options detect_leaks=1:abort_on_error=0:detect_stack_use_after_return=0:intercept_tls_get_addr=0)
    if("webengine" IN_LIST labels)
        # The web engine frees some of its own objects with a size other than the allocated one.
        string(APPEND asan_options :new_delete_type_mismatch=0)
    endif()
    math(EXPR function_timeout "200000 * ${FINORA_TEST_TIME_FACTOR}")
    set(${variable}
        QT_QPA_PLATFORM=offscreen
        XDG_RUNTIME_DIR=${FINORA_TEST_RUNTIME_DIR}
        # The build's own plug-ins (the PDF plug-in and its page helper) come first among Qt's library
        # paths from the start of every test program, before any picture is read: Qt takes the first
        # plug-in of a format it finds, so a PDF is never read by another plug-in of the machine (Qt's
        # own, which draws it in the test's process), whatever is installed.
        QT_PLUGIN_PATH=${CMAKE_BINARY_DIR}/plugins
        FINORA_SOURCE_DIR=${CMAKE_SOURCE_DIR}
        QTWEBENGINE_DISABLE_SANDBOX=1
        "QTWEBENGINE_CHROMIUM_FLAGS=--disable-gpu --disable-dev-shm-usage --disable-background-networking --disable-component-update --no-first-run"
        ASAN_OPTIONS=${asan_options}
        LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/testsupport/lsan.supp:print_suppressions=0
        UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
        # A test function that hangs is ended by QtTest's watchdog before ctest's time-out, and the
        # watchdog prints every thread's stack through gdb: a hang seen once tells where it was.
        QTEST_FUNCTION_TIMEOUT=${function_timeout}
        PARENT_SCOPE)
endfunction()

# finora_add_tests(LINK <libraries...> [SOURCES ...])
# Makes one QtTest executable per tests/tst_*.cpp of the calling folder and registers it with ctest.
# A line "// ctest-labels: widget" (or net, webengine, fault; several separated by ";") in the source
# sets its labels; without one the test is labelled "unit".
# Every test reuses the one precompiled header of the test support library (see
# testsupport/CMakeLists.txt for what keeps it valid).
function(finora_add_tests)
    if(NOT FINORA_BUILD_TESTS)
        return()
    endif()
    cmake_parse_arguments(ARG "" "" "LINK;SOURCES" ${ARGN})
    file(GLOB test_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/tst_*.cpp)
    if(NOT test_sources)
        return()
    endif()
    string(REPLACE "${CMAKE_SOURCE_DIR}" "" folder_name "${CMAKE_CURRENT_SOURCE_DIR}")
    string(REGEX REPLACE "^/" "" folder_name "${folder_name}")
    string(REPLACE "/" "_" folder_name "${folder_name}")
    foreach(test_source ${test_sources})
        get_filename_component(test_name ${test_source} NAME_WE)
        set(test_target ${folder_name}_${test_name})
        add_executable(${test_target} ${test_source} ${ARG_SOURCES})
        target_link_libraries(${test_target} PRIVATE ${ARG_LINK} testsupport testsupport_atexit finora_options
                                                     finora_test_options)
        # Deferred to the end of the top folder: REUSE_FROM wants testsupport made already, but
        # testsupport comes after the base library it links, and the folders below have tests too.
        # (EVAL puts the target's name into the call; a deferred call reads its variables late.)
        cmake_language(EVAL CODE "cmake_language(DEFER DIRECTORY [[${CMAKE_SOURCE_DIR}]] CALL
                                  target_precompile_headers ${test_target} REUSE_FROM testsupport)")
        finora_test_moc(${test_target} ${test_source} "${ARG_SOURCES}")
        file(STRINGS ${test_source} label_lines REGEX "^// ctest-labels: ")
        set(labels unit)
        if(label_lines)
            list(GET label_lines 0 label_line)
            string(REGEX REPLACE "^// ctest-labels: *" "" labels "${label_line}")
            string(STRIP "${labels}" labels)
        endif()
        # The plug-in folder every test names (finora_test_environment) holds the built PDF plug-in.
        if(TARGET pdfplugin)
            add_dependencies(${test_target} pdfplugin)
        endif()
        add_test(NAME ${test_target} COMMAND ${test_target})
        math(EXPR test_timeout "300 * ${FINORA_TEST_TIME_FACTOR}")
        finora_test_environment(test_environment "${labels}")
        set_tests_properties(${test_target} PROPERTIES
            LABELS "${labels}"
            TIMEOUT ${test_timeout}
            ENVIRONMENT "${test_environment}")
    endforeach()
endfunction()

# Copies the PDF image plug-in and its page helper beside a program ("plugins/imageformats"), where the
# program looks for the plug-in (PluginFolders, base/pluginfolders.h) and the plug-in for its helper: a
# copy of the plug-in without its helper draws no PDF.
function(finora_copy_pdf_plugin target)
    if(NOT TARGET pdfplugin)
        return()
    endif()
    add_dependencies(${target} pdfplugin)
    add_custom_command(TARGET ${target} POST_BUILD
        COMMAND ${CMAKE_COMMAND} -E make_directory $<TARGET_FILE_DIR:${target}>/plugins/imageformats
        COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:pdfplugin> $<TARGET_FILE:pdfpagehelper>
                $<TARGET_FILE_DIR:${target}>/plugins/imageformats/
        VERBATIM)
endfunction()
