# Shared settings for every target of the project.

function(dd_set_warnings target)
    if(MSVC)
        target_compile_options(${target} PRIVATE /W4)
    else()
        target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic)
    endif()
endfunction()

# A core library: standard C++ only. dd_check_core_links() refuses the
# configure when one reaches Qt.
function(dd_core_library name)
    add_library(${name} STATIC ${ARGN})
    dd_set_warnings(${name})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    dd_mark_core(${name})
endfunction()

function(dd_mark_core target)
    set_property(TARGET ${target} PROPERTY DD_CORE TRUE)
    set_property(GLOBAL APPEND PROPERTY DD_CORE_TARGETS ${target})
endfunction()

# Walks what every core target links, directly or through other targets, and
# stops the configure at the first Qt library found. Called once all targets
# exist. Every preset runs it: the default build has Qt installed, so without
# this a core target could link Qt there and only the core presets would
# notice, much later and with a less direct message.
function(dd_check_core_links)
    get_property(core_targets GLOBAL PROPERTY DD_CORE_TARGETS)
    foreach(core IN LISTS core_targets)
        get_target_property(is_core ${core} DD_CORE)
        if(is_core)
            _dd_check_no_qt(${core})
        endif()
    endforeach()
endfunction()

# One core target's walk, in its own scope so that the paths of one target
# do not leak into the next one's message.
function(_dd_check_no_qt core)
    _dd_find_link(${core} "(^|[^A-Za-z0-9_])Qt[0-9]*::|(^|[/ ]|-l|lib)Qt[0-9]+[A-Z]" path)
    if(path)
        message(FATAL_ERROR
            "Core target ${core} links Qt (${path}). Core code uses the standard "
            "library only; move the Qt part into a desktop target.")
    endif()
endfunction()

# A target that must never link the toolkit's widgets (the command line):
# dd_check_widget_free_links() refuses the configure when it reaches
# Qt Widgets, or Qt PrintSupport or Qt Charts, which bring the widgets along.
function(dd_widget_free target)
    set_property(GLOBAL APPEND PROPERTY DD_WIDGET_FREE_TARGETS ${target})
endfunction()

# Called once all targets exist, as dd_check_core_links().
function(dd_check_widget_free_links)
    get_property(targets GLOBAL PROPERTY DD_WIDGET_FREE_TARGETS)
    foreach(target IN LISTS targets)
        _dd_find_link(${target}
            "(^|[^A-Za-z0-9_])Qt[0-9]*::(Widgets|PrintSupport|Charts)|(^|[/ ]|-l|lib)Qt[0-9]+(Widgets|PrintSupport|Charts)"
            path)
        if(path)
            message(FATAL_ERROR
                "Target ${target} links Qt Widgets (${path}). It must run without the "
                "toolkit's widgets: paint with Qt Gui, and move what it needs out of "
                "the widget library into one that links no Widgets.")
        endif()
    endforeach()
endfunction()

# Walks what start links, directly or through other targets, breadth first,
# and sets out to the chain of links to the first item matching pattern
# (start -> a -> b), or to nothing when none does.
function(_dd_find_link start pattern out)
    set(pending ${start})
    set(seen "")
    string(MAKE_C_IDENTIFIER "${start}" start_key)
    set(via_${start_key} ${start})
    while(pending)
        list(POP_FRONT pending item)
        string(MAKE_C_IDENTIFIER "${item}" key)
        set(path "${via_${key}}")
        if(item MATCHES "${pattern}")
            set(${out} "${path}" PARENT_SCOPE)
            return()
        endif()
        if(NOT TARGET ${item} OR key IN_LIST seen)
            continue()
        endif()
        list(APPEND seen ${key})
        get_target_property(aliased ${item} ALIASED_TARGET)
        if(aliased)
            set(links ${aliased})
        else()
            set(links "")
            get_target_property(imported ${item} IMPORTED)
            get_target_property(type ${item} TYPE)
            if(NOT imported AND NOT type STREQUAL "INTERFACE_LIBRARY")
                get_target_property(own ${item} LINK_LIBRARIES)
                if(own)
                    list(APPEND links ${own})
                endif()
            endif()
            get_target_property(interface ${item} INTERFACE_LINK_LIBRARIES)
            if(interface)
                list(APPEND links ${interface})
            endif()
        endif()
        foreach(link IN LISTS links)
            # A static library's private dependencies reach its users as
            # $<LINK_ONLY:...>; what is inside is linked all the same.
            string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" link "${link}")
            if(link MATCHES "^::@")
                continue()
            endif()
            string(MAKE_C_IDENTIFIER "${link}" link_key)
            if(NOT DEFINED via_${link_key})
                set(via_${link_key} "${path} -> ${link}")
            endif()
            list(APPEND pending "${link}")
        endforeach()
    endwhile()
    set(${out} "" PARENT_SCOPE)
endfunction()

# A desktop library: may use Qt Core, Gui, Widgets and Svg.
function(dd_desktop_library name)
    add_library(${name} STATIC ${ARGN})
    dd_set_warnings(${name})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_compile_definitions(${name} PUBLIC QT_NO_CAST_FROM_ASCII QT_NO_CAST_TO_ASCII)
endfunction()

# A GoogleTest executable. Core tests carry the label "core" so the sanitizer
# builds can run exactly those, and are held to the core's no-Qt rule; desktop
# tests run on the offscreen platform.
# SERIAL runs the test alone: for tests that keep time with a peer (a robot
# emulator's replies, a sound server's recording), which a busy machine would
# otherwise make late.
# WIDGETS gives the test the shared main of tests that need an application
# object (tests/support/WidgetTestMain.cpp).
# ROBOT is for tests that download to a robot emulator: they wait up to
# 500 ms for each of its answers, not the robot's 100, so that a busy machine
# cannot fail a download that should succeed (tests of a silent robot set the
# short wait back, tests/download/RobotEmulator.h).
# DOCUMENT is for tests of the document layer (Qt Core and Gui, no widget):
# they carry the label "document" and run in the sanitizer presets too.
# FIXTURES names a CTest fixture every test of the executable requires.
#   dd_add_test(NAME <target> SOURCES ... LIBS ... [CORE|DOCUMENT] [SERIAL] [WIDGETS] [ROBOT]
#               [FIXTURES <name>])
function(dd_add_test)
    cmake_parse_arguments(T "CORE;DOCUMENT;SERIAL;WIDGETS;ROBOT" "NAME;FIXTURES" "SOURCES;LIBS" ${ARGN})
    if(T_WIDGETS)
        list(APPEND T_SOURCES ${PROJECT_SOURCE_DIR}/tests/support/WidgetTestMain.cpp)
    endif()
    add_executable(${T_NAME} ${T_SOURCES})
    dd_set_warnings(${T_NAME})
    target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main)
    target_include_directories(${T_NAME} PRIVATE ${PROJECT_SOURCE_DIR})
    target_compile_definitions(${T_NAME} PRIVATE
        DD_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/data"
        DD_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
    # Each property holds one value: a list would not survive the discovery's
    # expansions.
    set(props TIMEOUT 300)
    if(T_CORE)
        dd_mark_core(${T_NAME})
        list(APPEND props LABELS core)
    elseif(T_DOCUMENT)
        dd_widget_free(${T_NAME})
        list(APPEND props LABELS document)
    else()
        list(APPEND props LABELS desktop ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
    endif()
    if(T_ROBOT)
        list(APPEND props ENVIRONMENT_MODIFICATION "DEDEVAV_ANSWER_WAIT_MS=set:500")
    endif()
    if(T_SERIAL)
        list(APPEND props RUN_SERIAL TRUE)
    endif()
    if(T_FIXTURES)
        list(APPEND props FIXTURES_REQUIRED ${T_FIXTURES})
    endif()
    gtest_discover_tests(${T_NAME}
        DISCOVERY_MODE PRE_TEST
        DISCOVERY_TIMEOUT 60
        PROPERTIES ${props})
endfunction()
