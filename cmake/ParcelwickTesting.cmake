# parcelwick_add_test(NAME <name> SOURCES <files...> [LIBS <targets...>] [XVFB] [DBUS]
#                     [LABELS <labels...>])
#
# One test program, one CTest test. Widget tests run with the offscreen platform;
# XVFB runs the program under a real X server (xvfb-run) instead; DBUS gives it a
# private session bus of its own (dbus-run-session).
function(parcelwick_add_test)
    cmake_parse_arguments(T "XVFB;DBUS" "NAME;TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
    add_executable(${T_NAME} ${T_SOURCES})
    target_link_libraries(${T_NAME} PRIVATE Qt6::Test ${T_LIBS})
    # Windows test programs are run under Wine by tests/windows/run-under-wine.sh.
    if(WIN32)
        return()
    endif()
    set(bus)
    if(T_DBUS)
        set(bus dbus-run-session --)
    endif()
    if(T_XVFB)
        add_test(NAME ${T_NAME}
            COMMAND xvfb-run -a -s "-screen 0 1280x1024x24 -dpi 96" ${bus} $<TARGET_FILE:${T_NAME}>)
        set_tests_properties(${T_NAME} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=xcb")
        parcelwick_hold_x_server(${T_NAME})
    else()
        add_test(NAME ${T_NAME} COMMAND ${bus} $<TARGET_FILE:${T_NAME}>)
        set_tests_properties(${T_NAME} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
    endif()
    set_property(TEST ${T_NAME} APPEND PROPERTY ENVIRONMENT
        "PARCELWICK_APP_DIR=${PARCELWICK_APP_DIR}"
        "PARCELWICK_SOURCE_DIR=${CMAKE_SOURCE_DIR}")
    if(PARCELWICK_SANITIZE)
        set_property(TEST ${T_NAME} APPEND PROPERTY ENVIRONMENT
            "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/cmake/lsan.supp"
            "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")
    endif()
    if(T_TIMEOUT)
        set_tests_properties(${T_NAME} PROPERTIES TIMEOUT ${T_TIMEOUT})
    endif()
    if(T_LABELS)
        set_tests_properties(${T_NAME} PROPERTIES LABELS "${T_LABELS}")
    endif()
endfunction()

# Two `xvfb-run -a` started at the same moment can pick the same display number, so
# tests that start an X server never run side by side under `ctest -j`.
function(parcelwick_hold_x_server test)
    set_property(TEST ${test} APPEND PROPERTY RESOURCE_LOCK x_server)
endfunction()
